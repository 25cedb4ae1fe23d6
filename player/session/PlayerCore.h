// The player's core: the one owner of the engine and of the current channel.
// Menus, keys, the control bar, MPRIS, the taskbar's buttons and the command
// line all run these commands; the windows show what it reports through
// IPlayerView and ITransportView.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "MediaSession.h"
#include "Playlist.h"
#include "Transport.h"
#include "ViewControl.h"
#include "unitSettings.h"

class IPowerControl;
class TDeviceLists;
class TEngineMessages;

class TPlayerCore : public QObject, public IMainSettingsTarget {
    Q_OBJECT
  public:
    TPlayerCore(IPlayerView& playerView, ITransportView& transportView, IPowerControl& power,
                QObject* parent = nullptr);
    ~TPlayerCore() override;

    TMediaSession& session() { return session_; }
    const TMediaSession& session() const { return session_; }
    TTransport& transport() { return transport_; }
    TViewControl& view() { return view_; }

    // The engine, bound to the main window, with the suite's plug-ins from
    // beside the program; the message hook reports through `engineMessage`,
    // and `devicesListed` follows once the engine has listed its devices.
    void StartEngine(NerlaWindow mainWindow, const QString& programFolder);
    // Frees the channel and stops the engine; runs once.
    void StopEngine();
    bool engineStarted() const { return engineStarted_; }

    // Transport commands on the current channel.
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    // From the seek bar's value, in whole seconds (keys, thumbnail buttons).
    void SeekBy(int64_t seconds);
    // From the position, to the millisecond (MPRIS).
    void SeekByExactly(double seconds);
    void SeekTo(double seconds);
    // False once the current medium refused a seek (a stream that cannot
    // seek); true again for the next one.
    bool canSeek() const { return canSeek_; }
    double Rate() const { return transport_.Rate(session_.channel()); }
    void SetRate(double rate);
    void IncreaseRate();
    void DecreaseRate();
    void ResetRate();
    void SetVolume(int level) { session_.SetVolume(level); }
    void WheelVolume(int notches) { session_.WheelVolume(notches); }

    bool OpenFile(const QString& fileName, uint32_t layout) {
        return session_.OpenFile(fileName, layout);
    }
    bool OpenURL(const QString& url, uint32_t layout) { return session_.OpenURL(url, layout); }
    bool OpenDVD(const QString& path, uint32_t layout) { return session_.OpenDVD(path, layout); }
    void CloseCurrentMedia() { session_.CloseCurrentMedia(); }
    // Video capture device `number` of the device menus.
    bool OpenDevice(int number, const QString& name) { return session_.OpenDevice(number, name); }

    // The playlist and moving through it (the playlist window, the
    // after-playback actions, MPRIS, the play button with nothing open).
    TPlaylist& playlist() { return playlist_; }
    // Asks the layout of an entry without one; nothing when cancelled.
    void SetLayoutAsker(TPlaylist::LayoutAsker asker) { askLayout_ = std::move(asker); }
    // Plays entry `index`: an entry without a type takes the layout asked
    // for; false when out of range, cancelled or not opened.
    bool PlayEntry(int index);
    bool CanGoNext() const { return playlist_.NextIndex().has_value(); }
    bool CanGoPrevious() const { return playlist_.PreviousIndex().has_value(); }
    bool Next();
    bool Previous();

    // IMainSettingsTarget
    void RestoreVolume(int level) override { SetVolume(level); }
    void RestoreViewMode(int tag) override { view_.SelectMode(tag); }
    void RestoreSubtitleDepth(int pixels) override { view_.SetSubtitleDepth(pixels); }

  signals:
    // An error text of the engine, on the user-interface thread.
    void engineMessage(const QString& caption, const QString& text);
    // The current medium cannot seek.
    void seekRefused();
    // The engine's capture devices and audio renderers (names, in its order).
    void devicesListed(const QStringList& captureDevices, const QStringList& audioRenderers);

  private:
    void Sought(bool done);
    void PlaylistAtEnd(TAfterPlayback action);

    TViewControl view_;
    TMediaSession session_;
    TTransport transport_;
    ITransportView& transportView_;
    TPlaylist playlist_;
    TPlaylist::LayoutAsker askLayout_;
    std::unique_ptr<TEngineMessages> messages_;
    std::unique_ptr<TDeviceLists> deviceLists_;
    bool engineStarted_ = false;
    bool canSeek_ = true;
};
