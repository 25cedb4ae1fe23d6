// Window snapping rules over rectangles.
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "session/MagnetRules.h"
#include "widgets/FormMagnet.h"

using namespace corvane;

// Checks the free snapping functions on fixed rectangles, then TFormMagnet on real widgets placed
// within the primary screen's available area.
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
    void windowsSnapAndGlueWhileDragged();
};

namespace {
// Right and bottom edges are taken as x + width and y + height here, so 1920 and 1040; for
// example, a 640-wide window snapped to the right edge ends at x 1280.
const QRect kWorkArea(0, 0, 1920, 1040);
}

// The area distance in use is 15, so a gap of 14 snaps and a gap of 15 does not. A window lying
// partly outside the area is pulled back in as well: at y -10 it moves to y 0. In "corner" the
// bottom is 1033, 7 short of 1040, and the left is 7, so both axes move at once and the window
// ends at 0,640.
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

// A window of the list snaps when its edge is fewer than 20 pixels from the main window's edge;
// the out flag says whether it moved.
void MagnetTest::snapsToWindows_data() {
    // The main window at 100,100 sized 640x400: right edge 740, bottom 500.
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("snapped");
    QTest::addColumn<bool>("moved");
    // 759 is 19 past main's right edge of 740, so it snaps; 760 is 20 past and stays.
    QTest::newRow("left 19 right of main")
        << QRect(759, 150, 300, 400) << QRect(740, 150, 300, 400) << true;
    QTest::newRow("left 20 right of main")
        << QRect(760, 150, 300, 400) << QRect(760, 150, 300, 400) << false;
    // An overlap of 10 is pushed out to the edge as well, from 730 to 740.
    QTest::newRow("left 10 over main")
        << QRect(730, 150, 300, 400) << QRect(740, 150, 300, 400) << true;
    // The right edge -195 + 300 = 105 lies 5 past main's left edge of 100, so x becomes 100 - 300
    // = -200.
    QTest::newRow("right near main's left")
        << QRect(-195, 200, 300, 100) << QRect(-200, 200, 300, 100) << true;
    // Top 520 lies below main's bottom of 500, so there is no vertical overlap and no snap,
    // although 745 is only 5 from 740.
    QTest::newRow("no vertical overlap")
        << QRect(745, 520, 300, 400) << QRect(745, 520, 300, 400) << false;
    QTest::newRow("top under main's bottom")
        << QRect(200, 512, 300, 100) << QRect(200, 500, 300, 100) << true;
    // The bottom is -5 + 100 = 95, 5 short of main's top of 100, so y goes to 0.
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

// Glued means an edge exactly on one of main's edges. "aligned far below" is still glued without
// any vertical overlap, and "above it" has its bottom at 100 with no horizontal overlap; a 1-pixel
// gap or an overlap is not glued.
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
    // gluedWindows returns the glued rectangles of the list, so the count is 1 or 0 for the single
    // one given.
    QCOMPARE(gluedWindows(QRect(100, 100, 640, 400), {other}).size(), glued ? 1 : 0);
}

void MagnetTest::dragStepFollowsThePointer() {
    // dragStep places the window at pointer minus grab offset and then snaps it. In the first call
    // 405 - 50 = 355 and 300 - 20 = 280; the right edge 995 lies 5 short of 1000, so x becomes
    // 360.
    const QRect main(100, 100, 640, 400);
    // The second call gives 200,280, whose right edge 840 is 160 from the other window, so no
    // snap. The third gives top 8, under the area distance 15, so y becomes 0.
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

// Works in the primary screen's available area, so all positions are offsets from its top-left.
void MagnetTest::windowsSnapAndGlueWhileDragged() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    QWidget playlist;
    main.setGeometry(area.x() + 100, area.y() + 100, 300, 200);
    playlist.setGeometry(area.x() + 500, area.y() + 150, 150, 200);
    auto* mainMagnet = new TFormMagnet(&main, true);
    auto* playlistMagnet = new TFormMagnet(&playlist, false);
    main.show();
    playlist.show();
    // Frame geometry and global mapping are read only after the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&playlist));

    // Frame rectangles: a window manager's frame counts.
    const auto frame = [](const QWidget& w) { return w.frameGeometry(); };
    const QRect mainAt = frame(main);
    const int mainRight = mainAt.x() + mainAt.width();

    // The playlist, pressed at an empty spot, dragged so that its left edge
    // is 19 pixels right of the main window's right edge: it snaps there.
    const QPoint spot(10, 10);
    // The grab offset is measured from the frame's top-left, so DragTo(target + grab) puts the
    // frame's top-left at target before any snapping.
    const QPoint grab = playlist.mapToGlobal(spot) - frame(playlist).topLeft();
    QTest::mousePress(&playlist, Qt::LeftButton, {}, spot);
    QVERIFY(playlistMagnet->dragging());
    // The left edge lands 19 past mainRight, under the window distance, so it snaps to mainRight.
    playlistMagnet->DragTo(QPoint(mainRight + 19, mainAt.y() + 60) + grab);
    QCOMPARE(frame(playlist).topLeft(), QPoint(mainRight, mainAt.y() + 60));
    playlistMagnet->EndDrag();
    QVERIFY(!playlistMagnet->dragging());

    // The main window dragged 40 pixels right and 30 down carries it along.
    mainMagnet->BeginDrag(mainAt.topLeft() + QPoint(50, 50));
    // From +50,50 to +90,80 is a move of 40,30, which the main window takes and the playlist glued
    // to its right edge follows.
    mainMagnet->DragTo(mainAt.topLeft() + QPoint(90, 80));
    mainMagnet->EndDrag();
    QCOMPARE(frame(main).topLeft(), mainAt.topLeft() + QPoint(40, 30));
    QCOMPARE(frame(playlist).topLeft(), QPoint(mainRight + 40, mainAt.y() + 90));

    // Dragged to 10 pixels below the work area's top, it goes to the top.
    const QRect before = frame(main);
    mainMagnet->BeginDrag(before.topLeft());
    // area.y() + 10 lies under the area distance of 15, so main snaps to the area's top; the
    // playlist keeps its 60-pixel offset below main's top.
    mainMagnet->DragTo(QPoint(before.x(), area.y() + 10));
    mainMagnet->EndDrag();
    QCOMPARE(frame(main).top(), area.y());
    QCOMPARE(frame(playlist).top(), area.y() + 60);
}

QTEST_MAIN(MagnetTest)
#include "magnet_test.moc"
