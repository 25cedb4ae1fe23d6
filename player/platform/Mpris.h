// The player on the session D-Bus: MPRIS 2 as "org.mpris.MediaPlayer2.corvane"
// (play/pause, seeks, position, volume, metadata), run as the player core's
// commands. Without a session bus nothing is registered and every operation
// does nothing.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>

class QWidget;
class TPlayerCore;

// Keeps references to the core and the window, which must outlive it, plus the last values
// published, so that Refresh sends only differences.
class TMpris : public QObject {
    Q_OBJECT
  public:
    // Requested at construction and released by the destructor when registered.
    static constexpr const char* kService = "org.mpris.MediaPlayer2.corvane";
    // The single object path that all three adaptors share.
    static constexpr const char* kPath = "/org/mpris/MediaPlayer2";

    // `window` is the one Raise and Quit act on.
    TMpris(TPlayerCore& core, QWidget& window, QObject* parent = nullptr);
    ~TMpris() override;

    bool registered() const { return registered_; }
    TPlayerCore& core() { return core_; }
    QWidget& window() { return window_; }

    QString PlaybackStatus() const;
    int64_t PositionMicroseconds() const;
    QVariantMap Metadata() const;

    // Re-sends the properties that changed since the last call.
    void Refresh();

  private:
    void EmitChanged(const QString& interface, const QVariantMap& changed);

    TPlayerCore& core_;
    QWidget& window_;
    // True only when both the path and the name registered; it gates EmitChanged and the
    // destructor's cleanup.
    bool registered_ = false;
    QString lastStatus_;
    QVariantMap lastMetadata_;
    // These -1 values differ from any value the first Refresh is likely to read, so that call
    // publishes the property.
    double lastVolume_ = -1;
    double lastRate_ = -1;
    // Holds the mask from Refresh: bit 0 for next, bit 1 for previous.
    int lastMoves_ = -1;
    // An int rather than a bool, so that -1 can mean never sent.
    int lastCanSeek_ = -1;
};

// The root MPRIS interface: fixed capability answers, with Raise and Quit acting on the window
// held by TMpris.
class TMprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
  public:
    // Keeps a reference to the parent; the parent owns the adaptor and outlives it.
    explicit TMprisRoot(TMpris* parent);
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Tavvo-Video Player"); }
    QString DesktopEntry() const { return QStringLiteral("corvane"); }
    QStringList SupportedUriSchemes() const {
        return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    }
    // An empty list advertises no MIME types.
    QStringList SupportedMimeTypes() const { return {}; }

  public slots:
    void Raise();
    void Quit();

  private:
    TMpris& mpris_;
};

// The MPRIS Player interface. Reads go through TMpris; writes and commands forward to the core and
// mostly end in Refresh.
class TMprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPlay)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
  public:
    explicit TMprisPlayer(TMpris* parent);
    QString PlaybackStatus() const { return mpris_.PlaybackStatus(); }
    double Rate() const;
    void SetRate(double rate);
    double MinimumRate() const;
    double MaximumRate() const;
    QVariantMap Metadata() const { return mpris_.Metadata(); }
    double Volume() const;
    void SetVolume(double volume);
    // Microseconds, 0 when the position is unknown or not positive.
    qlonglong Position() const { return mpris_.PositionMicroseconds(); }
    // Moving through the playlist.
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    bool CanPlay() const;
    bool CanSeek() const;
    bool CanControl() const { return true; }

  public slots:
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& track, qlonglong position);
    void OpenUri(const QString& uri);

  signals:
    // Emitted by Seek and SetPosition with the position read right after the seek.
    void Seeked(qlonglong position);

  private:
    TMpris& mpris_;
};

// The player's own interface: a second start hands its medium over.
class TCorvaneAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.corvane.Player")
  public:
    // Parented to TMpris, so Qt exports it at the same path as the MPRIS adaptors.
    explicit TCorvaneAdaptor(TMpris* parent);

  public slots:
    // Opens a file with a layout code as the command line would.
    void OpenFile(const QString& path, uint layout);

  private:
    TMpris& mpris_;
};
