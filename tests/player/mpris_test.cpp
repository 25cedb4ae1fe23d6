// The MPRIS object on the test session's bus, driven and read from a second
// connection as a desktop's media controls would: PlaybackStatus and the
// PropertiesChanged signal for nothing open, opening, pause, play and stop.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <cmath>
#include <functional>

#include "platform/Mpris.h"
#include "session/MediaSession.h"
#include "session/PlayerCore.h"
#include "session/PowerControl.h"
#include "session/Transport.h"
#include "wav_writer.h"

namespace {

// The interface that methods are called on and that PropertiesChanged must name; kProperties is
// the standard properties interface used for Get and for the signal.
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Upper bound in milliseconds for each wait on a call, a reply or a signal.
constexpr int kLimitMs = 20000;

// The main window's part, which this test does not look at.
struct NoPlayerView : IPlayerView {
    NerlaWindow VideoHostWindow() override { return 0; }
    void ShowLength(int64_t) override {}
    void SetStreamsEnabled(bool) override {}
    void SetDvdEnabled(bool) override {}
    void SetViewModeEnabled(bool) override {}
    void PlaceVideoHost() override {}
    void ShowPlaying(bool) override {}
    void ShrinkToMinimum() override {}
    void EnterFullScreen() override {}
    void ShowCannotPlay(const QString&, const QString&) override { cannotPlay = true; }
    bool cannotPlay = false;
};

struct NoTransportView : ITransportView {
    void ShowEmpty() override {}
    void HideVideoHost() override {}
    void ShowLength(int64_t) override {}
    void SetBarValue(int64_t) override {}
    void ShowPosition(int64_t) override {}
    void SetPlayButton(int) override {}
    void SetProgress(TProgressState, int64_t, int64_t) override {}
    void SetOverlay(const QString&) override {}
    void ShowError(const QString&) override {}
    void ClosePlayer() override {}
};

struct NoPower : IPowerControl {
    QString PowerOff() override { return {}; }
    QString Reboot() override { return {}; }
};

// The three arguments of one PropertiesChanged signal.
struct Change {
    QString interface;
    QVariantMap changed;
    QStringList invalidated;
};

// Builds "key=value" pairs for a failure message, so a failed merge shows what did arrive.
QString describe(const QVariantMap& changed) {
    QStringList parts;
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        parts << it.key() + QLatin1Char('=') + it.value().toString();
    }
    return QStringLiteral("changes so far: {%1}").arg(parts.join(QStringLiteral(", ")));
}

}  // namespace

class MprisTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void statusAndItsSignalFollowEachCommand();

  public slots:
    // Public because remote_ connects to it by its string signature; the parameter types must stay
    // QString, QVariantMap, QStringList.
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

  private:
    // Calls `method` on the player interface from the other connection and
    // waits for the answer.
    bool call(const QString& method, const QVariantList& arguments = {});
    QString status();
    // The next PropertiesChanged signal, waited for.
    bool nextChange(Change& change);
    // Merges the player's changes into `merged` until `done` holds of it;
    // false at a signal for another interface or with invalidated names.
    bool mergeChanges(QVariantMap& merged, const std::function<bool(const QVariantMap&)>& done);

    // Holds the engine's directory and the generated WAV.
    QTemporaryDir dir_;
    NoPlayerView playerView_;
    NoTransportView transportView_;
    NoPower power_;
    QWidget window_;
    TPlayerCore* core_ = nullptr;
    TMpris* mpris_ = nullptr;
    // Default-constructed with an empty name and replaced in initTestCase by the "remote"
    // connection.
    QDBusConnection remote_{QString()};
    // A queue of received signals: propertiesChanged appends and nextChange takes from the front.
    QList<Change> changes_;
};

void MprisTest::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated) {
    changes_.append({interface, changed, invalidated});
}

void MprisTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // Order matters: the engine is started before TMpris is built over the core, and registered()
    // is checked before any call.
    core_ = new TPlayerCore(playerView_, transportView_, power_, this);
    core_->StartEngine(0, dir_.path());
    mpris_ = new TMpris(*core_, window_, this);
    QVERIFY(mpris_->registered());
    // As the main window wires it.
    connect(&core_->transport(), &TTransport::stateCommanded, mpris_, &TMpris::Refresh);
    connect(&core_->session(), &TMediaSession::channelChanged, mpris_, &TMpris::Refresh);

    // A second named connection, so calls and signals travel over the bus as they would from
    // another program; it is closed by the same name in cleanupTestCase.
    remote_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("remote"));
    QVERIFY(remote_.isConnected());
    // Subscribes only to PropertiesChanged from the player's service and path.
    QVERIFY(remote_.connect(QString::fromLatin1(TMpris::kService),
                            QString::fromLatin1(TMpris::kPath), kProperties,
                            QStringLiteral("PropertiesChanged"), this,
                            SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
}

// TMpris is deleted before the engine stops.
void MprisTest::cleanupTestCase() {
    delete mpris_;
    mpris_ = nullptr;
    if (core_) {
        core_->StopEngine();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("remote"));
}

// The service answers from this same thread, so the wait has to spin the event loop; qWaitFor does
// that. Returns false on timeout or on a D-Bus error reply.
bool MprisTest::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(TMpris::kService), QString::fromLatin1(TMpris::kPath), kPlayer, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = remote_.asyncCall(message, kLimitMs);
    return QTest::qWaitFor([&] { return pending.isFinished(); }, kLimitMs) && !pending.isError();
}

// Get returns the value inside a QDBusVariant, which is unwrapped to a string. On failure "(no
// answer)" is returned, a value no status check matches, so the comparison fails and shows it.
QString MprisTest::status() {
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(TMpris::kService),
                                                      QString::fromLatin1(TMpris::kPath),
                                                      kProperties, QStringLiteral("Get"));
    get << kPlayer << QStringLiteral("PlaybackStatus");
    QDBusPendingCall pending = remote_.asyncCall(get, kLimitMs);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kLimitMs) || pending.isError()) {
        return QStringLiteral("(no answer)");
    }
    return pending.reply().arguments().value(0).value<QDBusVariant>().variant().toString();
}

bool MprisTest::nextChange(Change& change) {
    // Signals arrive only while qWaitFor runs the event loop; the oldest one is taken.
    if (!QTest::qWaitFor([&] { return !changes_.isEmpty(); }, kLimitMs)) {
        return false;
    }
    change = changes_.takeFirst();
    return true;
}

// Status and metadata may arrive in one signal or in several, so they are merged; a later value
// for a key replaces an earlier one. Returns true at once if `done` already holds.
bool MprisTest::mergeChanges(QVariantMap& merged,
                             const std::function<bool(const QVariantMap&)>& done) {
    while (!done(merged)) {
        Change change;
        if (!nextChange(change) || change.interface != kPlayer || !change.invalidated.isEmpty()) {
            return false;
        }
        merged.insert(change.changed);
    }
    return true;
}

void MprisTest::statusAndItsSignalFollowEachCommand() {
    const QString path = dir_.filePath(QStringLiteral("tone.wav"));
    // A 30 s, 440 Hz stereo tone at amplitude 0.1, long enough to keep playing through every step
    // below.
    QVERIFY(!testwav::write(path.toStdString(), 2, 44100, 30.0, [](uint32_t i) {
                 return 0.1 * std::sin(2 * M_PI * 440.0 * i / 44100.0);
             }).empty());

    // Before anything is opened, the status is already Stopped.
    QCOMPARE(status(), QStringLiteral("Stopped"));

    // Opening plays, and says what it plays.
    QVERIFY(call(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(path).toString()}));
    QVERIFY(!playerView_.cannotPlay);
    QCOMPARE(status(), QStringLiteral("Playing"));
    QVariantMap opened;
    QVERIFY2(mergeChanges(opened,
                          [](const QVariantMap& m) {
                              return m.value(QStringLiteral("PlaybackStatus")) ==
                                         QStringLiteral("Playing") &&
                                     m.contains(QStringLiteral("Metadata"));
                          }),
             qPrintable(describe(opened)));
    // Metadata arrives as a D-Bus a{sv} argument, so it has to be cast into a map.
    const QVariantMap metadata = qdbus_cast<QVariantMap>(opened.value(QStringLiteral("Metadata")));
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")), QVariant(QStringLiteral("tone.wav")));
    QVERIFY(metadata.contains(QStringLiteral("mpris:trackid")));
    // Any leftover signals from opening are dropped, so each step below reads only its own signal.
    changes_.clear();

    // Pause and play: the status alone changes.
    struct Step {
        const char* method;
        const char* status;
    };
    // PlayPause toggles, so from Playing it gives Paused and then Playing again.
    for (Step step : {Step{"Pause", "Paused"}, Step{"Play", "Playing"}, Step{"PlayPause", "Paused"},
                      Step{"PlayPause", "Playing"}}) {
        const QString expected = QString::fromLatin1(step.status);
        QVERIFY(call(QString::fromLatin1(step.method)));
        QCOMPARE(status(), expected);
        Change change;
        QVERIFY2(nextChange(change), step.method);
        QCOMPARE(change.interface, kPlayer);
        // The signal must carry PlaybackStatus alone, with no other key.
        QCOMPARE(change.changed, QVariantMap({{QStringLiteral("PlaybackStatus"), expected}}));
        QCOMPARE(change.invalidated, QStringList());
    }

    // A pause already in place sends nothing.
    QVERIFY(call(QStringLiteral("Pause")));
    // If this second Pause sent a signal, the change read after Play would be a second Paused and
    // the check for Playing would fail.
    QVERIFY(call(QStringLiteral("Pause")));
    Change paused;
    QVERIFY(nextChange(paused));
    QCOMPARE(paused.changed,
             QVariantMap({{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}}));
    QVERIFY(call(QStringLiteral("Play")));
    Change resumed;
    QVERIFY(nextChange(resumed));
    QCOMPARE(resumed.changed.value(QStringLiteral("PlaybackStatus")),
             QVariant(QStringLiteral("Playing")));

    // Stop: no longer playing.
    QVERIFY(call(QStringLiteral("Stop")));
    // Either Paused or Stopped is accepted after Stop, but the signal must carry the same value
    // Get returned.
    const QString stopped = status();
    QVERIFY2(stopped == QStringLiteral("Paused") || stopped == QStringLiteral("Stopped"),
             qPrintable(stopped));
    Change stop;
    QVERIFY(nextChange(stop));
    QCOMPARE(stop.interface, kPlayer);
    QCOMPARE(stop.changed.value(QStringLiteral("PlaybackStatus")), QVariant(stopped));

    // Nothing open: stopped, with empty metadata; play does nothing.
    changes_.clear();
    core_->CloseCurrentMedia();
    QCOMPARE(status(), QStringLiteral("Stopped"));
    QVariantMap closed;
    QVERIFY2(
        mergeChanges(closed,
                     [](const QVariantMap& m) { return m.contains(QStringLiteral("Metadata")); }),
        qPrintable(describe(closed)));
    QVERIFY(qdbus_cast<QVariantMap>(closed.value(QStringLiteral("Metadata"))).isEmpty());
    // PlaybackStatus defaults to Stopped here, so the check also passes when closing sent no
    // status change.
    QCOMPARE(closed.value(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")),
             QVariant(QStringLiteral("Stopped")));
    // The call itself succeeds, but with nothing open the status stays Stopped.
    QVERIFY(call(QStringLiteral("Play")));
    QCOMPARE(status(), QStringLiteral("Stopped"));
}

QTEST_MAIN(MprisTest)
#include "mpris_test.moc"
