// The taskbar manager on a recorder (what reaches the taskbar, and when),
// and the desktop's taskbar on the session bus of the test session: the
// launcher entry's Update signal and Query answer, the overlay over the
// window's icon.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "TaskbarRecorder.h"
#include "platform/DesktopTaskbar.h"
#include "platform/TaskbarMgr.h"
#include "platform/TaskbarTabMgr.h"

using State = TfspTaskbarProgressState;

namespace {

// A 48-pixel square of one colour, so a pixel read at any point tells which icon was drawn.
QIcon solidIcon(QColor colour) {
    QPixmap pixmap(48, 48);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Three buttons as the player has them: ids 0, 1, 2 with images 42, 40, 43.
void addPlayerButtons(TfspTaskbarMgr& manager) {
    manager.SetImages(
        {{40, solidIcon(Qt::green)}, {42, solidIcon(Qt::red)}, {43, solidIcon(Qt::blue)}});
    const int images[] = {42, 40, 43};
    for (int id = 0; id < 3; ++id) {
        TfspTaskbarThumbButton* button = manager.AddThumbButton();
        button->SetId(id);
        button->SetImageIndex(images[id]);
    }
}

// The launcher entry's Update signals, as a dock on its own connection sees them.
class Dock : public QObject {
    Q_OBJECT
  public:
    // An empty service matches any sender, so Update signals sent from the test's default
    // session-bus connection reach this second connection like any other listener.
    explicit Dock(QDBusConnection bus) : bus_(bus) {
        bus_.connect(QString(), QString::fromLatin1(TDesktopTaskbarList::kPath),
                     QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                     this, SLOT(Update(QString, QVariantMap)));
    }
    QList<QVariantMap> updates;
    QString application;

  public slots:
    // Only the last application id is kept; every property map is appended in arrival order.
    void Update(const QString& app, const QVariantMap& properties) {
        application = app;
        updates << properties;
    }

  private:
    QDBusConnection bus_;
};

}  // namespace

class TaskbarTest : public QObject {
    Q_OBJECT
  private slots:
    void activationSendsButtonsStateAndOverlay_data();
    void activationSendsButtonsStateAndOverlay();
    void progressReachesTheTaskbarOnlyWhileActive();
    void thumbButtonRules();
    void clicksRunTheButtonsAction();
    void withoutTaskbarNothingIsCalled();
    void tabManagerHandsOverTheMainWindow();
    void launcherEntryOnTheSessionBus();
    void overlayDrawnOverTheWindowIcon();
};

// Each row lists what one activation sends, in order: the three buttons, then the progress state
// as its number (indeterminate 1, normal 2, error 4, paused 8), then the value as position over
// maximum, then the overlay. No progress sends neither state nor value; indeterminate sends a
// state without a value.
void TaskbarTest::activationSendsButtonsStateAndOverlay_data() {
    QTest::addColumn<State>("state");
    QTest::addColumn<QStringList>("calls");
    const QString add = QStringLiteral("add 3"), overlay = QStringLiteral("overlay");
    QTest::newRow("no progress") << State::fstpsNoProgress << QStringList{add, overlay};
    QTest::newRow("indeterminate: no value")
        << State::fstpsIndeterminate << QStringList{add, QStringLiteral("state 1"), overlay};
    QTest::newRow("normal") << State::fstpsNormal
                            << QStringList{add, QStringLiteral("state 2"),
                                           QStringLiteral("value 30/120"), overlay};
    QTest::newRow("error") << State::fstpsError
                           << QStringList{add, QStringLiteral("state 4"),
                                          QStringLiteral("value 30/120"), overlay};
    QTest::newRow("paused") << State::fstpsPaused
                            << QStringList{add, QStringLiteral("state 8"),
                                           QStringLiteral("value 30/120"), overlay};
}

// Everything is set up before activation, so the whole expected sequence has to come from the
// single SetActive(true).
void TaskbarTest::activationSendsButtonsStateAndOverlay() {
    QFETCH(State, state);
    QFETCH(QStringList, calls);
    TaskbarRecorder taskbar;
    TfspTaskbarMgr manager(taskbar);
    addPlayerButtons(manager);
    manager.SetOverlayIcon(solidIcon(Qt::yellow));
    manager.SetProgressState(state);
    manager.SetProgressValue(30);
    manager.SetProgressValueMax(120);
    // While inactive the manager only stores settings; the recorder stays empty.
    QVERIFY(taskbar.calls.isEmpty());
    manager.SetActive(true);
    QCOMPARE(taskbar.calls, calls);
    // The pictures come from the image list by index.
    QCOMPARE(taskbar.buttons.size(), 3);
    // Button 1 has id 1 and image 40, which addPlayerButtons maps to green. The list was given as
    // 40, 42, 43, so the green pixel shows the lookup went by image index, not by the button's
    // position.
    QCOMPARE(taskbar.buttons[1].id, 1);
    QCOMPARE(taskbar.buttons[1].imageIndex, 40);
    QCOMPARE(taskbar.buttons[1].icon.pixmap(48).toImage().pixelColor(5, 5), QColor(Qt::green));

    // Deactivation takes the overlay away and the bar when there was one.
    taskbar.calls.clear();
    // The overlay is always taken away; "state 0" follows only for rows that had a progress state
    // to clear.
    manager.SetActive(false);
    QStringList off{QStringLiteral("no overlay")};
    if (state != State::fstpsNoProgress) {
        off << QStringLiteral("state 0");
    }
    QCOMPARE(taskbar.calls, off);

    // A restarted taskbar gets the toolbar and the state again.
    manager.SetActive(true);
    // Calls are cleared after reactivation, so only what TaskbarButtonCreated sends is compared:
    // the same sequence as the first activation.
    taskbar.calls.clear();
    manager.TaskbarButtonCreated();
    QCOMPARE(taskbar.calls, calls);
}

// Progress set while inactive is stored, not sent; once active, each setter sends at once.
void TaskbarTest::progressReachesTheTaskbarOnlyWhileActive() {
    TaskbarRecorder taskbar;
    TfspTaskbarMgr manager(taskbar);
    manager.SetProgressState(State::fstpsPaused);
    manager.SetProgressValue(5);
    QVERIFY(taskbar.calls.isEmpty());
    manager.SetActive(true);
    // The activation's own calls are dropped, so only the three setters below are compared.
    taskbar.calls.clear();
    manager.SetProgressState(State::fstpsNormal);
    manager.SetProgressValue(6);
    manager.SetProgressValueMax(200);
    // The value goes out as 6/100 because the maximum is still its default of 100 at that point;
    // the next setter resends it as 6/200.
    QCOMPARE(taskbar.calls, (QStringList{QStringLiteral("state 2"), QStringLiteral("value 6/100"),
                                         QStringLiteral("value 6/200")}));
    QCOMPARE(manager.ProgressValue(), 6u);
    QCOMPARE(manager.ProgressValueMax(), 200u);
}

void TaskbarTest::thumbButtonRules() {
    TaskbarRecorder taskbar;
    TfspTaskbarMgr manager(taskbar);
    // kMaxThumbButtons buttons fit; the one after them throws ETaskbarError with the message
    // compared below.
    for (int i = 0; i < TfspTaskbarMgr::kMaxThumbButtons; ++i) {
        manager.AddThumbButton()->SetId(i);
    }
    try {
        manager.AddThumbButton();
        QFAIL("an eighth button was added");
    } catch (const ETaskbarError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Maximum thumb buttons exceeded"));
    }
    // Removing button 6 leaves six of the seven, so removal still works before the toolbar is
    // created.
    manager.RemoveThumbButton(manager.ThumbButton(6));
    QCOMPARE(manager.ThumbButtons().size(), 6);
    // Activation creates the toolbar. From then on the set of buttons is fixed: both adding and
    // removing throw, and the count stays at six.
    manager.SetActive(true);
    QVERIFY(manager.thumbButtonsCreated());
    for (const auto& change : std::initializer_list<std::function<void()>>{
             [&] { manager.AddThumbButton(); },
             [&] { manager.RemoveThumbButton(manager.ThumbButton(0)); }}) {
        try {
            change();
            QFAIL("the toolbar changed its buttons after creation");
        } catch (const ETaskbarError& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("You cannot add or remove thumb buttons after creation"));
        }
    }
    QCOMPARE(manager.ThumbButtons().size(), 6);

    // Changes after creation update the toolbar; between begin and end, once.
    taskbar.calls.clear();
    // Any change to a created button sends one "update" carrying the whole toolbar of six.
    TfspTaskbarThumbButton* button = manager.ThumbButton(2);
    button->SetHint(QString(300, QLatin1Char('h')));
    QCOMPARE(taskbar.calls, QStringList{QStringLiteral("update 6")});
    // The hint is stored, but the tip stays empty while SetShowHint has not been turned on.
    QVERIFY(taskbar.buttons[2].tip.isEmpty());  // not shown
    // Between ThumbsBeginUpdate and ThumbsEndUpdate the two changes send nothing; the end sends
    // both in a single update.
    manager.ThumbsBeginUpdate();
    button->SetShowHint(true);
    button->SetFlags(THBF_DISMISSONCLICK | THBF_NOBACKGROUND);
    QCOMPARE(taskbar.calls.size(), 1);
    manager.ThumbsEndUpdate();
    QCOMPARE(taskbar.calls.size(), 2);
    // The 300-character hint reaches the taskbar cut to 260 characters.
    QCOMPARE(taskbar.buttons[2].tip.size(), 260);
    QCOMPARE(taskbar.buttons[2].flags, uint32_t(THBF_DISMISSONCLICK | THBF_NOBACKGROUND));
    // Setting what is already there sends nothing.
    button->SetShowHint(true);
    QCOMPARE(taskbar.calls.size(), 2);
}

void TaskbarTest::clicksRunTheButtonsAction() {
    TaskbarRecorder taskbar;
    TfspTaskbarMgr manager(taskbar);
    addPlayerButtons(manager);
    QSignalSpy clicks(&manager, &TfspTaskbarMgr::OnThumbButtonClick);
    // A click counts only once the toolbar exists, and only for an id that is present: 5 is not
    // one of 0, 1, 2.
    QVERIFY(!manager.ThumbButtonClicked(1));  // not created yet
    manager.SetActive(true);
    QVERIFY(manager.ThumbButtonClicked(2));
    QVERIFY(!manager.ThumbButtonClicked(5));
    // The button's action is the command: triggering it is the same click.
    manager.ThumbButton(0)->action()->trigger();
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks[0][0].value<QObject*>(), &manager);
    QCOMPARE(clicks[0][1].toInt(), 2);
    QCOMPARE(clicks[1][1].toInt(), 0);
    // Each of these flags alone makes button 1 refuse clicks; QVERIFY2 prints the number of the
    // flag that failed.
    for (const uint32_t flag :
         {uint32_t(THBF_DISABLED), uint32_t(THBF_HIDDEN), uint32_t(THBF_NONINTERACTIVE)}) {
        manager.ThumbButton(1)->SetFlags(flag);
        QVERIFY2(!manager.ThumbButtonClicked(1), qPrintable(QString::number(flag)));
    }
    // The flag left set is THBF_NONINTERACTIVE, so triggering the action is refused too and the
    // count stays at two.
    manager.ThumbButton(1)->action()->trigger();  // not interactive
    QCOMPARE(clicks.size(), 2);
    // THBF_ENABLED replaces the flags, and the click counts again, as the third.
    manager.ThumbButton(1)->SetFlags(THBF_ENABLED);
    QVERIFY(manager.ThumbButtonClicked(1));
    QCOMPARE(clicks.size(), 3);
}

// With present false the recorder plays a desktop without a taskbar: activation, progress, a
// recreated taskbar and deactivation must send nothing, and no click may count.
void TaskbarTest::withoutTaskbarNothingIsCalled() {
    TaskbarRecorder taskbar;
    taskbar.present = false;
    TfspTaskbarMgr manager(taskbar);
    addPlayerButtons(manager);
    manager.SetOverlayIcon(solidIcon(Qt::yellow));
    manager.SetActive(true);
    manager.SetProgressState(State::fstpsNormal);
    manager.SetProgressValue(3);
    manager.TaskbarButtonCreated();
    QVERIFY(!manager.ThumbButtonClicked(1));
    manager.SetActive(false);
    QVERIFY(taskbar.calls.isEmpty());
}

void TaskbarTest::tabManagerHandsOverTheMainWindow() {
    TaskbarRecorder taskbar;
    TfspTaskbarMgr manager(taskbar);
    QWidget main;
    {
        // The tab manager lives in this block so that its destructor runs before the checks after
        // it.
        TfspTaskbarTabMgr tabs(main, manager);
        tabs.SetActive(true);
        QCOMPARE(manager.TaskbarWindow(), &main);
        QCOMPARE(tabs.TaskbarWindow(), &main);
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("corvane"));
    }
    // Destroyed: deactivated.
    QCOMPARE(manager.TaskbarWindow(), nullptr);
    QVERIFY(QGuiApplication::desktopFileName().isEmpty());
}

// Signals travel through the bus, so each check of the dock waits with a QTRY macro until the
// update has arrived.
void TaskbarTest::launcherEntryOnTheSessionBus() {
    if (!QDBusConnection::sessionBus().isConnected()) {
        QSKIP("no session bus (run inside scripts/test-session)");
    }
    QDBusConnection dockBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"));
    QVERIFY(dockBus.isConnected());
    Dock dock(dockBus);
    TDesktopTaskbarList desktop;
    TfspTaskbarMgr manager(desktop);
    QVERIFY(manager.available());
    manager.SetActive(true);
    manager.SetProgressState(State::fstpsPaused);
    manager.SetProgressValue(30);
    manager.SetProgressValueMax(120);
    // Paused at 30 of 120 gives progress 30 / 120 = 0.25, with the bar visible and not urgent.
    QTRY_VERIFY(!dock.updates.isEmpty() &&
                dock.updates.last().value(QStringLiteral("progress")).toDouble() == 0.25);
    QCOMPARE(dock.application, QStringLiteral("application://corvane.desktop"));
    QCOMPARE(dock.updates.last().value(QStringLiteral("progress-visible")).toBool(), true);
    QCOMPARE(dock.updates.last().value(QStringLiteral("urgent")).toBool(), false);

    // The same progress again sends nothing; the error state is urgent.
    const qsizetype sent = dock.updates.size();
    // Resending 30 must add no update, so after the error state exactly one more arrives and it is
    // marked urgent.
    manager.SetProgressValue(30);
    manager.SetProgressState(State::fstpsError);
    QTRY_COMPARE(dock.updates.size(), sent + 1);
    QCOMPARE(dock.updates.last().value(QStringLiteral("urgent")).toBool(), true);

    // A dock that comes later asks.
    QDBusMessage query = QDBusMessage::createMethodCall(
        QDBusConnection::sessionBus().baseService(),
        QString::fromLatin1(TDesktopTaskbarList::kPath),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Query"));
    // Asynchronous: the answer comes from this thread's loop.
    QDBusPendingCall pending = dockBus.asyncCall(query, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 10000);
    const QDBusMessage answer = pending.reply();
    QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(answer.arguments().value(0).toString(),
             QStringLiteral("application://corvane.desktop"));
    // The properties arrive as a QDBusArgument holding the dictionary, so qdbus_cast unpacks them
    // into a QVariantMap.
    const QVariantMap queried =
        qdbus_cast<QVariantMap>(answer.arguments().value(1).value<QDBusArgument>());
    QCOMPARE(queried.value(QStringLiteral("progress")).toDouble(), 0.25);
    QCOMPARE(queried.value(QStringLiteral("urgent")).toBool(), true);

    // A launcher that comes up on the bus gets the state again.
    connect(&desktop, &TDesktopTaskbarList::taskbarCreated, &manager,
            &TfspTaskbarMgr::TaskbarButtonCreated);
    const qsizetype before = dock.updates.size();
    QVERIFY(dockBus.registerService(QString::fromLatin1(TDesktopTaskbarList::kLauncherService)));
    QTRY_COMPARE(dock.updates.size(), before + 1);
    QCOMPARE(dock.updates.last().value(QStringLiteral("progress")).toDouble(), 0.25);
    // Released again, so no launcher name is left on the bus.
    dockBus.unregisterService(QString::fromLatin1(TDesktopTaskbarList::kLauncherService));

    // Indeterminate has no bar on a launcher; deactivation clears it.
    manager.SetProgressState(State::fstpsIndeterminate);
    QTRY_VERIFY(!dock.updates.last().value(QStringLiteral("progress-visible")).toBool());
    manager.SetProgressState(State::fstpsNormal);
    QTRY_VERIFY(dock.updates.last().value(QStringLiteral("progress-visible")).toBool());
    manager.SetActive(false);
    QTRY_VERIFY(!dock.updates.last().value(QStringLiteral("progress-visible")).toBool());
    QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
}

// The window icon itself is the output: while active it is the red icon with the blue overlay
// drawn in its bottom-right quarter.
void TaskbarTest::overlayDrawnOverTheWindowIcon() {
    TDesktopTaskbarList desktop;
    TfspTaskbarMgr manager(desktop);
    QWidget main;
    main.setWindowIcon(solidIcon(Qt::red));
    manager.SetTaskbarWindow(&main);
    manager.SetOverlayIcon(solidIcon(Qt::blue));
    manager.SetActive(true);
    // Without a session bus nothing is drawn over the icon, so the pixel checks below cannot hold.
    if (!manager.available()) {
        QSKIP("no session bus: the taskbar does nothing");
    }
    QImage icon = main.windowIcon().pixmap(48).toImage();
    QCOMPARE(icon.pixelColor(4, 4), QColor(Qt::red));
    // On the 48-pixel icon, (44, 44) lies in the bottom-right quarter and (20, 44) lies left of
    // it, so the overlay covers a corner, not a band along the bottom.
    QCOMPARE(icon.pixelColor(44, 44), QColor(Qt::blue));
    QCOMPARE(icon.pixelColor(20, 44), QColor(Qt::red));  // a quarter, not the bottom row
    // Deactivation puts back the plain icon, and the corner is red again.
    manager.SetActive(false);
    icon = main.windowIcon().pixmap(48).toImage();
    QCOMPARE(icon.pixelColor(44, 44), QColor(Qt::red));
}

QTEST_MAIN(TaskbarTest)
#include "taskbar_test.moc"
