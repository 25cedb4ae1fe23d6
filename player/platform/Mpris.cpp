/*
 * Puts the player core on D-Bus. TMpris creates three adaptors, which Qt exports at kPath. It
 * reads the core's session for status, position and metadata, and Refresh pushes PropertiesChanged
 * for whatever differs from the values it last sent. Most adaptor commands forward to the core
 * through TMpris and then call Refresh. Commands that may open a message box or change the layout
 * run from a zero-delay timer, so the D-Bus reply goes out first.
 */
#include "Mpris.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include <QWidget>

#include "session/OpenFlags.h"
#include "session/PlayerCore.h"

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The track id comes from the channel handle, so every new channel gets a new id, and SetPosition
// rejects ids from an older one.
QDBusObjectPath trackPath(NerlaHandle channel) {
    return QDBusObjectPath(QStringLiteral("/org/corvane/track/%1").arg(channel));
}

}  // namespace

TMpris::TMpris(TPlayerCore& core, QWidget& window, QObject* parent)
    : QObject(parent), core_(core), window_(window) {
    // The adaptors are children of this object and must exist before registerObject, because
    // ExportAdaptors publishes only the adaptors present at that point.
    new TMprisRoot(this);
    new TMprisPlayer(this);
    new TCorvaneAdaptor(this);
    // CanGoNext and CanGoPrevious follow the playlist.
    const TPlaylist* playlist = &core_.playlist();
    // The playlist signals re-run Refresh, so CanGoNext and CanGoPrevious reach clients when the
    // list changes.
    connect(playlist, &TPlaylist::playingChanged, this, &TMpris::Refresh);
    connect(playlist, &TPlaylist::rowsInserted, this, &TMpris::Refresh);
    connect(playlist, &TPlaylist::rowsRemoved, this, &TMpris::Refresh);
    connect(playlist, &TPlaylist::modelReset, this, &TMpris::Refresh);
    // The connections above are made even without a bus; Refresh still runs, but EmitChanged drops
    // its signal.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Both the object and the name must register. If the name cannot be taken, the object is
    // removed again so that nothing stays half-published.
    registered_ =
        bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAdaptors) &&
        bus.registerService(QString::fromLatin1(kService));
    if (!registered_) {
        bus.unregisterObject(QString::fromLatin1(kPath));
    }
}

TMpris::~TMpris() {
    if (registered_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(kService));
        bus.unregisterObject(QString::fromLatin1(kPath));
    }
}

QString TMpris::PlaybackStatus() const {
    switch (core_.session().State()) {
        case NERLA_STATE_PLAYING:
            return QStringLiteral("Playing");
        case NERLA_STATE_PAUSED:
            return QStringLiteral("Paused");
        // Every other state, including having no channel, is reported as Stopped.
        default:
            return QStringLiteral("Stopped");
    }
}

int64_t TMpris::PositionMicroseconds() const {
    const double seconds = core_.session().PositionSeconds();
    // NaN, infinity, zero and negative values give 0; 12.3456789 s gives 12345679 µs.
    return std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 1e6) : 0;
}

QVariantMap TMpris::Metadata() const {
    const NerlaHandle ch = core_.session().channel();
    // With no channel the map is empty, and clients then see empty Metadata.
    if (ch == 0) {
        return {};
    }
    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackPath(ch)));
    const double length = core_.session().LengthSeconds();
    // The length is sent only when it is known and positive; 90.5 s becomes 90500000 µs.
    if (std::isfinite(length) && length > 0) {
        metadata.insert(QStringLiteral("mpris:length"),
                        QVariant::fromValue<qlonglong>(std::llround(length * 1e6)));
    }
    const QString name = core_.session().currentName();
    if (!name.isEmpty() && core_.session().isDevice()) {
        // A capture device: its name, and no address.
        metadata.insert(QStringLiteral("xesam:title"), name);
    } else if (!name.isEmpty()) {
        metadata.insert(QStringLiteral("xesam:title"), QFileInfo(name).fileName());
        // Percent-encoded, as MPRIS clients expect a URL.
        const QUrl url = name.contains(QLatin1String("://"))
                             ? QUrl(name)
                             : QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath());
        // toEncoded yields ASCII, so fromLatin1 loses nothing.
        metadata.insert(QStringLiteral("xesam:url"), QString::fromLatin1(url.toEncoded()));
    }
    return metadata;
}

void TMpris::EmitChanged(const QString& interface, const QVariantMap& changed) {
    // Nothing is sent while unregistered or when no property differs.
    if (!registered_ || changed.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The invalidated list stays empty because every changed value travels in the map.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// Each value is compared with the one last sent. The -1 starting values make the first call send
// Volume, Rate, CanSeek and both move flags. Metadata goes out only once it is not empty.
void TMpris::Refresh() {
    QVariantMap changed;
    const QString status = PlaybackStatus();
    if (status != lastStatus_) {
        lastStatus_ = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    }
    const QVariantMap metadata = Metadata();
    if (metadata != lastMetadata_) {
        lastMetadata_ = metadata;
        changed.insert(QStringLiteral("Metadata"), metadata);
    }
    // The core's volume is divided by 100, so 75 is sent as 0.75.
    const double volume = core_.session().volume() / 100.0;
    if (volume != lastVolume_) {
        lastVolume_ = volume;
        changed.insert(QStringLiteral("Volume"), volume);
    }
    const double rate = core_.Rate();
    if (rate != lastRate_) {
        lastRate_ = rate;
        changed.insert(QStringLiteral("Rate"), rate);
    }
    const bool canSeek = core_.session().channel() != 0 && core_.canSeek();
    if (int(canSeek) != lastCanSeek_) {
        lastCanSeek_ = int(canSeek);
        changed.insert(QStringLiteral("CanSeek"), canSeek);
    }
    // A bit mask: next is 1 and previous is 2, so both allowed gives 3. If either bit changes,
    // both flags are sent again.
    const int moves = (core_.CanGoNext() ? 1 : 0) | (core_.CanGoPrevious() ? 2 : 0);
    if (moves != lastMoves_) {
        lastMoves_ = moves;
        changed.insert(QStringLiteral("CanGoNext"), (moves & 1) != 0);
        changed.insert(QStringLiteral("CanGoPrevious"), (moves & 2) != 0);
    }
    EmitChanged(kPlayerInterface, changed);
}

bool TMprisPlayer::CanGoNext() const {
    return mpris_.core().CanGoNext();
}

bool TMprisPlayer::CanGoPrevious() const {
    return mpris_.core().CanGoPrevious();
}

// After the reply, as an entry may ask its layout.
void TMprisPlayer::Next() {
    // With mpris_ as the timer's context, the step is dropped if TMpris is destroyed before the
    // timer fires.
    QTimer::singleShot(0, &mpris_, [mpris = &mpris_] {
        mpris->core().Next();
        mpris->Refresh();
    });
}

void TMprisPlayer::Previous() {
    QTimer::singleShot(0, &mpris_, [mpris = &mpris_] {
        mpris->core().Previous();
        mpris->Refresh();
    });
}

TMprisRoot::TMprisRoot(TMpris* parent) : QDBusAbstractAdaptor(parent), mpris_(*parent) {}

void TMprisRoot::Raise() {
    mpris_.window().showNormal();
    mpris_.window().raise();
    mpris_.window().activateWindow();
}

void TMprisRoot::Quit() {
    mpris_.window().close();
}

TMprisPlayer::TMprisPlayer(TMpris* parent) : QDBusAbstractAdaptor(parent), mpris_(*parent) {}

double TMprisPlayer::Volume() const {
    return mpris_.core().session().volume() / 100.0;
}

void TMprisPlayer::SetVolume(double volume) {
    if (std::isfinite(volume)) {
        // An input of 0.333 sets 33; NaN and infinity are ignored.
        mpris_.core().session().SetVolume(static_cast<int>(std::lround(volume * 100)));
        mpris_.Refresh();
    }
}

bool TMprisPlayer::CanPlay() const {
    // This also answers CanPause, through the property table in the header.
    return mpris_.core().session().channel() != 0;
}

bool TMprisPlayer::CanSeek() const {
    return CanPlay() && mpris_.core().canSeek();
}

double TMprisPlayer::Rate() const {
    return mpris_.core().Rate();
}

void TMprisPlayer::SetRate(double rate) {
    // A rate of 0 is a pause for MPRIS.
    if (rate == 0.0) {
        // Pause is used instead of passing 0 to the core.
        Pause();
        return;
    }
    mpris_.core().SetRate(rate);
    mpris_.Refresh();
}

double TMprisPlayer::MinimumRate() const {
    return TTransport::kMinimumRate;
}

double TMprisPlayer::MaximumRate() const {
    return TTransport::kMaximumRate;
}

void TMprisPlayer::PlayPause() {
    mpris_.core().PlayPause();
    mpris_.Refresh();
}

void TMprisPlayer::Play() {
    mpris_.core().Play();
    mpris_.Refresh();
}

void TMprisPlayer::Pause() {
    mpris_.core().Pause();
    mpris_.Refresh();
}

void TMprisPlayer::Stop() {
    mpris_.core().Stop();
    mpris_.Refresh();
}

void TMprisPlayer::Seek(qlonglong offset) {
    // The offset arrives in microseconds and is converted to seconds, so -5000000 moves 5 s back.
    // No Refresh follows; Seeked carries the new position.
    mpris_.core().SeekByExactly(offset / 1e6);
    emit Seeked(mpris_.PositionMicroseconds());
}

void TMprisPlayer::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    TMediaSession& session = mpris_.core().session();
    const NerlaHandle ch = session.channel();
    // Only for the current track, and only within it.
    if (ch == 0 || track != trackPath(ch) || position < 0 ||
        position > std::llround(session.LengthSeconds() * 1e6)) {
        return;
    }
    // With a 60 s track, positions 0 to 60000000 are accepted; 30000000 seeks to 30 s.
    mpris_.core().SeekTo(position / 1e6);
    emit Seeked(mpris_.PositionMicroseconds());
}

void TMprisPlayer::OpenUri(const QString& uri) {
    // A file or an address opens as a 2D film, after the reply (the open
    // may show a message that waits for the user).
    const QUrl url(uri);
    const QString scheme = url.scheme();
    // Any other scheme is ignored without a D-Bus error.
    if (!url.isLocalFile() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return;
    }
    QTimer::singleShot(0, &mpris_, [mpris = &mpris_, url] {
        if (url.isLocalFile()) {
            mpris->core().OpenFile(url.toLocalFile(), corvane::kLayout2D);
        } else {
            mpris->core().OpenURL(url.toString(), corvane::kLayout2D);
        }
        mpris->Refresh();
    });
}

TCorvaneAdaptor::TCorvaneAdaptor(TMpris* parent) : QDBusAbstractAdaptor(parent), mpris_(*parent) {}

void TCorvaneAdaptor::OpenFile(const QString& path, uint layout) {
    // After the reply: the second start ends at once, whatever the open
    // shows (a message box waits for the user).
    QTimer::singleShot(0, &mpris_, [mpris = &mpris_, path, layout] {
        // The window is raised before the open, so any message box shows above it.
        QWidget& window = mpris->window();
        window.showNormal();
        window.raise();
        window.activateWindow();
        mpris->core().OpenFile(path, layout);
        mpris->Refresh();
    });
}
