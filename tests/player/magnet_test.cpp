// Window snapping rules over rectangles.
#include <QTest>

#include "session/MagnetRules.h"

using namespace corvane;

class MagnetTest : public QObject {
    Q_OBJECT
  private slots:
    void snapsToTheArea_data();
    void snapsToTheArea();
    void snapsToWindows_data();
    void snapsToWindows();
    void gluesAlignedEdges_data();
    void gluesAlignedEdges();
    void dragStepFollowsThePointer();
};

namespace {
const QRect kWorkArea(0, 0, 1920, 1040);
}

void MagnetTest::snapsToTheArea_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("snapped");
    QTest::newRow("top 10 below") << QRect(300, 10, 640, 400) << QRect(300, 0, 640, 400);
    QTest::newRow("top 14 below") << QRect(300, 14, 640, 400) << QRect(300, 0, 640, 400);
    QTest::newRow("top 15 below stays") << QRect(300, 15, 640, 400) << QRect(300, 15, 640, 400);
    QTest::newRow("top 10 above") << QRect(300, -10, 640, 400) << QRect(300, 0, 640, 400);
    QTest::newRow("bottom 5 short") << QRect(300, 635, 640, 400) << QRect(300, 640, 640, 400);
    QTest::newRow("left") << QRect(12, 300, 640, 400) << QRect(0, 300, 640, 400);
    QTest::newRow("right 3 over") << QRect(1283, 300, 640, 400) << QRect(1280, 300, 640, 400);
    QTest::newRow("corner") << QRect(7, 1030 - 400 + 3, 640, 400) << QRect(0, 640, 640, 400);
    QTest::newRow("middle") << QRect(600, 300, 640, 400) << QRect(600, 300, 640, 400);
}

void MagnetTest::snapsToTheArea() {
    QFETCH(QRect, window);
    QFETCH(QRect, snapped);
    QCOMPARE(snapToArea(window, kWorkArea, 15), snapped);
}

void MagnetTest::snapsToWindows_data() {
    // The main window at 100,100 sized 640x400: right edge 740, bottom 500.
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("snapped");
    QTest::addColumn<bool>("moved");
    QTest::newRow("left 19 right of main")
        << QRect(759, 150, 300, 400) << QRect(740, 150, 300, 400) << true;
    QTest::newRow("left 20 right of main")
        << QRect(760, 150, 300, 400) << QRect(760, 150, 300, 400) << false;
    QTest::newRow("left 10 over main")
        << QRect(730, 150, 300, 400) << QRect(740, 150, 300, 400) << true;
    QTest::newRow("right near main's left")
        << QRect(-195, 200, 300, 100) << QRect(-200, 200, 300, 100) << true;
    QTest::newRow("no vertical overlap")
        << QRect(745, 520, 300, 400) << QRect(745, 520, 300, 400) << false;
    QTest::newRow("top under main's bottom")
        << QRect(200, 512, 300, 100) << QRect(200, 500, 300, 100) << true;
    QTest::newRow("bottom over main's top")
        << QRect(200, -5, 300, 100) << QRect(200, 0, 300, 100) << true;
}

void MagnetTest::snapsToWindows() {
    QFETCH(QRect, window);
    QFETCH(QRect, snapped);
    QFETCH(bool, moved);
    bool snappedFlag = false;
    QCOMPARE(snapToWindows(window, {QRect(100, 100, 640, 400)}, 20, &snappedFlag), snapped);
    QCOMPARE(snappedFlag, moved);
}

void MagnetTest::gluesAlignedEdges_data() {
    QTest::addColumn<QRect>("other");
    QTest::addColumn<bool>("glued");
    // The main window at 100,100 sized 640x400.
    QTest::newRow("right against it") << QRect(740, 100, 300, 400) << true;
    QTest::newRow("aligned far below") << QRect(740, 3000, 300, 400) << true;
    QTest::newRow("below it") << QRect(100, 500, 640, 100) << true;
    QTest::newRow("left of it") << QRect(-200, 100, 300, 400) << true;
    QTest::newRow("above it") << QRect(0, 0, 50, 100) << true;
    QTest::newRow("one pixel off") << QRect(741, 100, 300, 400) << false;
    QTest::newRow("overlapping") << QRect(700, 120, 300, 400) << false;
}

void MagnetTest::gluesAlignedEdges() {
    QFETCH(QRect, other);
    QFETCH(bool, glued);
    QCOMPARE(gluedWindows(QRect(100, 100, 640, 400), {other}).size(), glued ? 1 : 0);
}

void MagnetTest::dragStepFollowsThePointer() {
    const QRect main(100, 100, 640, 400);
    const QList<QRect> others{QRect(1000, 100, 300, 400)};
    // Grabbed 50,20 inside; the pointer puts the window's right edge 5 short
    // of the other's left edge: it snaps there, not to the area.
    QCOMPARE(dragStep(main, QPoint(405, 300), QPoint(50, 20), others, kWorkArea, 20, 15, false),
             QRect(360, 280, 640, 400));
    // Far from everything: where the pointer puts it.
    QCOMPARE(dragStep(main, QPoint(250, 300), QPoint(50, 20), others, kWorkArea, 20, 15, false),
             QRect(200, 280, 640, 400));
    // Near the work area's top only.
    QCOMPARE(dragStep(main, QPoint(250, 28), QPoint(50, 20), others, kWorkArea, 20, 15, false),
             QRect(200, 0, 640, 400));
}

QTEST_MAIN(MagnetTest)
#include "magnet_test.moc"
