/*
 * Registers the embedded resources once and reads the skin images and the style sheet from them.
 */
#include "StyleSheet.h"

#include <QApplication>
#include <QFile>
#include <QImage>

// The resources of a static library are registered by hand.
static void initResources() {
    Q_INIT_RESOURCE(corvane);
}

namespace corvane {

void InitResources() {
    // A function-local static runs the registration on the first call only, even with concurrent
    // callers.
    static const bool done = [] {
        initResources();
        return true;
    }();
    (void)done;
}

QImage skin(const char* name) {
    InitResources();
    return QImage(QStringLiteral(":/skin/%1.png").arg(QLatin1String(name)));
}

bool ApplyRorurize(QApplication& application) {
    InitResources();
    QFile file(QStringLiteral(":/styles/Rorurize.qss"));
    // An unreadable resource leaves the application's style sheet as it was.
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    application.setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

}  // namespace corvane
