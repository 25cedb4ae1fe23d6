// DVDs in the main window with the real engine, on the xcb platform inside
// the test session: "Open DVD" and its release before the dialog, the "DVD"
// menus and their titles, the menu keys and a click on a menu button.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include "TaskbarRecorder.h"
#include "TestPlayerWindow.h"
#include "forms/Form6.h"
#include "forms/FormPlayer.h"
#include "forms/FormVideoWindow.h"
#include "forms/PlayerMenus.h"
#include "nerla.h"
#include "session/MediaSession.h"
#include "session/OpenFlags.h"
#include "session/unitLanguage.h"
#include "session/unitSettings.h"
#include "widgets/DvdMenus.h"

using namespace corvane;

namespace {

const QString kDisc = QStringLiteral(NERLA_FIXTURES "/dvd");

using Player = TestPlayerWindow;

// The item captioned `text` in `menu` or its submenus.
QAction* menuItem(QWidget* menu, const QString& text) {
    QList<QAction*> pending = menu->actions();
    while (!pending.isEmpty()) {
        QAction* action = pending.takeFirst();
        if (action->text() == text) {
            return action;
        }
        if (action->menu()) {
            pending << action->menu()->actions();
        }
    }
    return nullptr;
}

enum class Shade { None, Grey, Red, Blue };

// What the channel's picture shows at the middle of its left quarter
// (the menu's grey lies above the buttons there).
Shade shadeOf(NerlaHandle channel) {
    NerlaBitmap* bitmap = Nerla_ChannelGetBitmap(channel, 0);
    if (!bitmap) {
        return Shade::None;
    }
    const uint8_t* p = bitmap->pixels +
                       static_cast<size_t>(bitmap->height * 3 / 10) * bitmap->stride +
                       (bitmap->width / 4) * 4;
    const int b = p[0];
    const int r = p[2];
    Nerla_FreeMem(bitmap);
    if (r > 150 && b < 90) {
        return Shade::Red;
    }
    if (b > 150 && r < 90) {
        return Shade::Blue;
    }
    if (r > 100 && r < 160 && b > 100 && b < 160) {
        return Shade::Grey;
    }
    return Shade::None;
}

}  // namespace

class DvdPlayerTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void openDvdReleasesFirstAndEnablesBothDvdMenus();
    void cancellingTheDialogLeavesNothingOpen();
    void notADiscIsTriedAsAFile();
    void menuItemsActOnTheDisc();
    void keysAndAClickPressTheMenuButtons();

  private:
    // "Open DVD" through `menu`, the dialog answered with `path` (null: cancelled).
    void openDvd(QWidget* menu, const std::optional<QString>& path);

    TLanguage language_;
    TaskbarRecorder taskbar_;
    std::unique_ptr<Player> player_;
    QTemporaryDir config_;
    NerlaHandle channelAtDialog_ = 0;
};

void DvdPlayerTest::init() {
    player_ = std::make_unique<Player>(language_, taskbar_);
    player_->show();
    QVERIFY(QTest::qWaitForWindowExposed(player_.get()));
}

void DvdPlayerTest::cleanup() {
    TSettings settings(config_.filePath(QStringLiteral("cleanup.ini")));
    player_->Shutdown(settings);
    player_.reset();
}

void DvdPlayerTest::openDvd(QWidget* menu, const std::optional<QString>& path) {
    channelAtDialog_ = ~0u;
    QTimer::singleShot(0, this, [this, path] {
        auto* dialog = qobject_cast<TForm6*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        channelAtDialog_ = player_->session().channel();
        QCOMPARE(dialog->Edit1()->text(), QDir::homePath());
        if (!path) {
            dialog->reject();
            return;
        }
        dialog->Edit1()->setText(*path);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Open")) {
                button->click();
            }
        }
    });
    QAction* open = menuItem(menu, QStringLiteral("Open DVD"));
    QVERIFY(open);
    open->trigger();
}

void DvdPlayerTest::openDvdReleasesFirstAndEnablesBothDvdMenus() {
    TDvdMenus* dvd = player_->findChild<TDvdMenus*>();
    QVERIFY(dvd);
    QCOMPARE(dvd->menus().size(), 2);
    for (QMenu* menu : dvd->menus()) {
        QVERIFY(!menu->isEnabled());
    }
    QVERIFY(player_->OpenFile(QStringLiteral(NERLA_FIXTURES "/2d.mp4"), kLayout2D));
    const NerlaHandle film = player_->session().channel();
    openDvd(player_->menuBar(), kDisc + QStringLiteral("/"));
    QCOMPARE(channelAtDialog_, 0u);
    QCOMPARE(Nerla_ChannelGetState(film), 0);
    const NerlaHandle disc = player_->session().channel();
    QVERIFY(disc != 0);
    QCOMPARE(player_->cannotPlay, 0);
    QCOMPARE(Nerla_DVDGetProperty(disc, 0x10020, 0), 2);
    QVERIFY(player_->dvdEnabled());
    for (QMenu* menu : dvd->menus()) {
        QVERIFY(menu->isEnabled());
    }
    QCOMPARE(dvd->titleActions().size(), 2);
    QCOMPARE(dvd->titleActions()[1]->text(), QStringLiteral("Title 2"));
    QTRY_COMPARE_WITH_TIMEOUT(Nerla_ChannelGetState(disc), NERLA_STATE_PLAYING, 10000);

    // The context menu's twin; a film afterwards closes the DVD menus.
    openDvd(player_->PopupMenu1(), kDisc);
    QCOMPARE(channelAtDialog_, 0u);
    QVERIFY(player_->session().channel() != 0);
    QVERIFY(player_->OpenFile(QStringLiteral(NERLA_FIXTURES "/2d.mp4"), kLayout2D));
    for (QMenu* menu : dvd->menus()) {
        QVERIFY(!menu->isEnabled());
    }
}

void DvdPlayerTest::cancellingTheDialogLeavesNothingOpen() {
    QVERIFY(player_->OpenFile(QStringLiteral(NERLA_FIXTURES "/2d.mp4"), kLayout2D));
    openDvd(player_->menuBar(), std::nullopt);
    QCOMPARE(channelAtDialog_, 0u);
    QCOMPARE(player_->session().channel(), 0u);
    QCOMPARE(player_->cannotPlay, 0);
}

void DvdPlayerTest::notADiscIsTriedAsAFile() {
    // A film named instead of a disc plays as a file; the DVD menus stay shut.
    openDvd(player_->menuBar(), QStringLiteral(NERLA_FIXTURES "/2d.mp4"));
    QVERIFY(player_->session().channel() != 0);
    QVERIFY(!player_->dvdEnabled());
    // Neither: the cannot-play message.
    openDvd(player_->menuBar(), QStringLiteral(NERLA_FIXTURES "/missing"));
    QCOMPARE(player_->session().channel(), 0u);
    QCOMPARE(player_->cannotPlay, 1);
    QCOMPARE(player_->lastName, QStringLiteral(NERLA_FIXTURES "/missing"));
}

void DvdPlayerTest::menuItemsActOnTheDisc() {
    openDvd(player_->menuBar(), kDisc);
    const NerlaHandle disc = player_->session().channel();
    QVERIFY(disc != 0);
    TDvdMenus* dvd = player_->findChild<TDvdMenus*>();
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Grey, 20000);
    // Enter: the highlighted first button, title 1; then the titles' items.
    QTest::keyRelease(player_.get(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Red, 20000);
    dvd->titleActions()[1]->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Blue, 20000);
    menuItem(player_->menuBar(), QStringLiteral("Go to Root"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Grey, 20000);
    QTest::keyRelease(player_.get(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Red, 20000);
    // The context menu's "DVD" holds the same items.
    QMenu* contextDvd = dvd->menus().last();
    QVERIFY(contextDvd->actions().contains(dvd->GoToRootAction()));
    // The chapter items reach the navigator (the title plays on).
    QVERIFY(dvd->NextChapterAction()->isEnabled());
    QVERIFY(dvd->PreviousChapterAction()->isEnabled());
    dvd->NextChapterAction()->trigger();
    dvd->PreviousChapterAction()->trigger();
    QCOMPARE(shadeOf(disc), Shade::Red);
    dvd->GoToRootAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Grey, 20000);
}

void DvdPlayerTest::keysAndAClickPressTheMenuButtons() {
    openDvd(player_->menuBar(), kDisc);
    const NerlaHandle disc = player_->session().channel();
    QVERIFY(disc != 0);
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Grey, 20000);
    // Right then Enter: the second button, title 2.
    QTest::keyRelease(player_.get(), Qt::Key_Right);
    QTest::keyRelease(player_.get(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Blue, 20000);

    menuItem(player_->menuBar(), QStringLiteral("Go to Root"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Grey, 20000);
    // A press on the picture of the first button (80..300, 360..480 of the
    // 720x576 frame), the picture 4:3 in the middle of the host.
    auto* host = player_->Panel1()->findChild<TFormVideoWindow*>();
    QVERIFY(host && host->isVisible());
    const QSize area = host->size();
    const int width = std::min(area.width(), area.height() * 4 / 3);
    const int height = width * 3 / 4;
    const QPoint origin((area.width() - width) / 2, (area.height() - height) / 2);
    const QPoint button = origin + QPoint(width * 190 / 720, height * 420 / 576);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, button);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, button);
    QTRY_COMPARE_WITH_TIMEOUT(shadeOf(disc), Shade::Red, 20000);
}

QTEST_MAIN(DvdPlayerTest)
#include "dvd_player_test.moc"
