// The GL driver loaded ahead of the first film: afterwards its libraries
// are in the process, and nothing the load opened stays open.
#include <QDir>
#include <QTest>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/GlDriverLoad.h"

namespace {

int openFiles() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size());
}

bool driverMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = maps.readAll();
    return text.contains("libEGL_mesa") &&
           (text.contains("libgallium") || text.contains("_dri.so"));
}

}  // namespace

class GlDriverTest : public QObject {
    Q_OBJECT
  private slots:
    void loadsTheDriverAndLeavesNothingOpen();
};

void GlDriverTest::loadsTheDriverAndLeavesNothingOpen() {
    QVERIFY(!driverMapped());
    const int files = openFiles();
    corvane::LoadGlDriver();
    QVERIFY(driverMapped());
    QCOMPARE(openFiles(), files);
    // Once more: nothing piles up.
    corvane::LoadGlDriver();
    QCOMPARE(openFiles(), files);
}

QTEST_GUILESS_MAIN(GlDriverTest)
#include "gl_driver_test.moc"
