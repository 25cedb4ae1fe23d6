// Capture devices in the player, with the real engine and the test plug-in's
// devices inside the test session: the "Open Video Device" menus built at
// start, opening a device ("Device" as its length, a running position, an
// indeterminate taskbar progress), and a device that cannot be opened.
#include <gst/gst.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "TaskbarRecorder.h"
#include "TestPlayerWindow.h"
#include "forms/FormPlayer.h"
#include "forms/FormVideoWindow.h"
#include "nerla.h"
#include "session/unitLanguage.h"
#include "widgets/DeviceMenus.h"
#include "widgets/PngSlider.h"

namespace {

using Player = TestPlayerWindow;

// The "Open Video Device" submenu among `menu`'s items.
QMenu* devicesIn(QMenu* menu) {
    // Only an item that carries a submenu matches, so a plain "Open Video Device" item, as built
    // when no device exists, is passed over and the caller gets null.
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == QStringLiteral("Open Video Device")) {
            return action->menu();
        }
    }
    // Callers QVERIFY the result, so a missing submenu fails the test instead of being
    // dereferenced.
    return nullptr;
}

// Texts come back in menu order, so an index into this list is also an index into the same menu's
// actions().
QStringList textsOf(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* action : actions) {
        texts << action->text();
    }
    return texts;
}

}  // namespace

// Each slot gets a new shown player from init() and loses it in cleanup(). The language, the
// taskbar recorder and the settings folder outlive every player that borrows them.
class PlayerCaptureTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deviceMenusNumberTheDevicesFromOne();
    void aDeviceShowsDeviceAndARunningPosition();
    void aDeviceThatCannotBeOpened();
    void withoutDevicesTheItemOpensDeviceZero();

  private:
    TLanguage language_;
    // Records each taskbar call as a string such as "state 1". init() clears it, so a test sees
    // only its own player's calls.
    TaskbarRecorder taskbar_;
    std::unique_ptr<Player> player_;
    // Temporary folder for the settings the player writes when it shuts down, so no test touches a
    // real settings file.
    QTemporaryDir config_;
};

// Runs once before any init(). GStreamer must be initialised before the test plug-in can be
// loaded, and its devices must already be there when a player builds its device menus at start.
void PlayerCaptureTest::initTestCase() {
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(TEST_DEVICES_PLUGIN, &error);
    // When loading fails without setting an error, the failure message falls back to "?".
    QVERIFY2(plugin, error ? error->message : "?");
    gst_object_unref(plugin);
}

void PlayerCaptureTest::init() {
    taskbar_.calls.clear();
    player_ = std::make_unique<Player>(language_, taskbar_);
    player_->show();
    // Waits until the window is mapped, so the menus and labels checked below belong to a visible
    // player.
    QVERIFY(QTest::qWaitForWindowExposed(player_.get()));
}

void PlayerCaptureTest::cleanup() {
    TSettings settings(config_.filePath(QStringLiteral("cleanup.ini")));
    // Shutdown runs while the player still exists, and it writes its settings into the temporary
    // folder. Only after that is the player destroyed.
    player_->Shutdown(settings);
    player_.reset();
}

void PlayerCaptureTest::deviceMenusNumberTheDevicesFromOne() {
    // The File menu is the menu bar's first entry.
    QMenu* file = player_->menuBar()->actions().first()->menu();
    QVERIFY(file);
    QMenu* main = devicesIn(file);
    QMenu* context = devicesIn(player_->PopupMenu1());
    QVERIFY(main && context);
    // One action per device, shown in both menus, in the engine's order.
    QCOMPARE(context->actions(), main->actions());
    const QStringList names = textsOf(main->actions());
    // indexOf gives -1 when the camera is absent, so adding 1 turns that into 0, which the next
    // check rejects. Otherwise the value is the camera's number counted from 1, for example index
    // 0 gives device 1.
    const int camera = static_cast<int>(names.indexOf(QStringLiteral("Nerla Test Camera"))) + 1;
    QVERIFY2(camera > 0, qPrintable(names.join(QLatin1Char(','))));
    // Because camera is counted from 1, names.value(camera) is the name one place after the
    // camera, so the strip camera must be listed directly after it.
    QCOMPARE(names.value(camera), QStringLiteral("Nerla Test Strip Camera"));
    // The object name carries the number counted from 1: a camera at index 0 is "VideoDevice1".
    QCOMPARE(main->actions()[camera - 1]->objectName(),
             QStringLiteral("VideoDevice%1").arg(camera));
    // Asking the engine with no buffer gives the device count, which must equal the number of menu
    // items.
    QCOMPARE(names.size(),
             Nerla_CaptureGetDevices(NERLA_DEVICE_VIDEO_CAPTURE, nullptr, 0, nullptr));
    // Among the open commands: right before "Load Subtitle".
    const QList<QAction*> items = file->actions();
    const auto at = items.indexOf(main->menuAction());
    // The submenu must be in the File menu and must have an item after it.
    QVERIFY(at >= 0 && at + 1 < items.size());
    QCOMPARE(items[at + 1]->text(), QStringLiteral("Load Subtitle"));
}

void PlayerCaptureTest::aDeviceShowsDeviceAndARunningPosition() {
    QMenu* devices = devicesIn(player_->menuBar()->actions().first()->menu());
    QVERIFY(devices);
    QAction* camera = nullptr;
    // With duplicate names the loop keeps the last match.
    for (QAction* action : devices->actions()) {
        if (action->text() == QStringLiteral("Nerla Test Camera")) {
            camera = action;
        }
    }
    QVERIFY(camera);
    // The checks that follow do not wait, so the device is expected to be playing once the trigger
    // returns.
    camera->trigger();
    const NerlaHandle channel = player_->session().channel();
    QVERIFY(channel != 0);
    QCOMPARE(player_->cannotPlay, 0);
    QVERIFY(player_->session().isDevice());
    QCOMPARE(Nerla_ChannelGetState(channel), NERLA_STATE_PLAYING);
    QCOMPARE(player_->Label2()->text(), QStringLiteral("Device"));
    // A maximum of 0 leaves the position bar without a length for a device.
    QCOMPARE(player_->Bar()->Maximum(), 0);
    // A picture: the view modes apply.
    QVERIFY(player_->ViewModeMenu()->isEnabled());
    NerlaChannelInfo info{};
    Nerla_ChannelGetInfo(channel, &info);
    QCOMPARE(info.videoWidth, 1280);

    // The cycle keeps "Device", runs the position and shows an endless
    // progress on the taskbar.
    taskbar_.calls.clear();
    // Waits up to 20 s for the player's own timer cycle to move the position label to two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(player_->Label1()->text(), QStringLiteral(" 0:00:02"), 20000);
    QCOMPARE(player_->Label2()->text(), QStringLiteral("Device"));
    QVERIFY2(taskbar_.calls.contains(QStringLiteral("state 1")),
             qPrintable(taskbar_.calls.join(QLatin1Char(','))));
    QVERIFY(!taskbar_.calls.contains(QStringLiteral("state 2")));

    // Paused: no progress; closed: back to the empty player.
    player_->core().PlayPause();
    taskbar_.calls.clear();
    // One timer tick is run directly, so the last taskbar call is the one made while paused.
    player_->transport().Timer1Timer();
    QCOMPARE(taskbar_.calls.last(), QStringLiteral("state 0"));
    player_->CloseCurrentMedia1Click();
    QVERIFY(!player_->session().isDevice());
    QCOMPARE(player_->Label2()->text(), QStringLiteral(" 0:00:00"));
}

void PlayerCaptureTest::aDeviceThatCannotBeOpened() {
    // Devices are numbered from 1, so count + 1 is one past the last device.
    const int count = Nerla_CaptureGetDevices(NERLA_DEVICE_VIDEO_CAPTURE, nullptr, 0, nullptr);
    struct Case {
        int number;
        QString name;
        QString said;  // the message's name and the start of its reason
    };
    const Case cases[] = {
        {count + 1, QStringLiteral("Gone Camera"), QStringLiteral("Gone Camera|The device ")},
        // The menu item itself, when no device was found.
        {0, QStringLiteral("Open Video Device"),
         QStringLiteral("Open Video Device|No video capture device was found.")},
    };
    // Each failed open must add exactly one cannot-play message. The counter is raised once per
    // case, for example 1 and then 2.
    int messages = 0;
    for (const Case& c : cases) {
        QVERIFY(!player_->core().OpenDevice(c.number, c.name));
        QCOMPARE(player_->cannotPlay, ++messages);
        // The message is recorded as "name|reason", so each expected prefix holds the name
        // followed by the start of the reason.
        QVERIFY2(player_->lastCannotPlay.startsWith(c.said), qPrintable(player_->lastCannotPlay));
        QCOMPARE(player_->session().channel(), 0u);
        QVERIFY(!player_->session().isDevice());
        QCOMPARE(player_->Label2()->text(), QStringLiteral(" 0:00:00"));
    }
}

void PlayerCaptureTest::withoutDevicesTheItemOpensDeviceZero() {
    QList<int> opened;
    // An empty device list; the callback only records which number each trigger would open.
    TDeviceMenus menus({}, [&](int number, const QString&) { opened << number; });
    QMenu file, context;
    menus.fillMenu(&file, nullptr);
    // Both menus are filled from one TDeviceMenus, so they must show the same action objects.
    menus.fillMenu(&context, nullptr);
    QCOMPARE(menus.actions().size(), 1);
    QCOMPARE(file.actions(), context.actions());
    QCOMPARE(file.actions().first()->text(), QStringLiteral("Open Video Device"));
    // With no devices the item is a plain action rather than a submenu, so devicesIn() would not
    // find it.
    QVERIFY(!file.actions().first()->menu());
    file.actions().first()->trigger();
    QCOMPARE(opened, QList<int>{0});
}

QTEST_MAIN(PlayerCaptureTest)
#include "player_capture_test.moc"
