#include "StyleSheet.h"

#include <QApplication>
#include <QFile>

// The resources of a static library are registered by hand.
static void initResources() {
    Q_INIT_RESOURCE(corvane);
}

namespace corvane {

void InitResources() {
    static const bool done = [] {
        initResources();
        return true;
    }();
    (void)done;
}

bool ApplyRorurize(QApplication& application) {
    InitResources();
    QFile file(QStringLiteral(":/styles/Rorurize.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    application.setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

}  // namespace corvane
