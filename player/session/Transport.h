// The transport of the current channel: the 200 ms polling cycle, play/pause,
// seeks, the playback rate and the after-playback action. It holds no
// widgets; the main window shows what it reports through ITransportView.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>

#include "nerla.h"

class IPowerControl;

enum class TProgressState { None, Indeterminate, Normal, Paused };

// Positions of the "After Playback" submenu.
enum class TAfterPlayback {
    DoNothing = 0,
    Shutdown = 1,
    Restart = 2,
    PlayNext = 3,
    LoopCurrent = 4,
    ClosePlayer = 5,
    PlaylistCaption = 6,
    PlayAllAndClose = 7,
    LoopPlaylist = 8,
};

// One reading of the channel, taken by the cycle.
struct TChannelReading {
    NerlaHandle channel = 0;
    bool hasVideo = false;
    bool device = false;  // a capture device ("Device" as its length)
    int state = NERLA_STATE_NONE;
    double position = 0;
    double length = 0;

    static TChannelReading Read(NerlaHandle channel, bool hasVideo, bool device);
};

class ITransportView {
  public:
    virtual ~ITransportView() = default;
    // No channel: background picture, zero times, play button 0, host hidden.
    virtual void ShowEmpty() = 0;
    virtual void HideVideoHost() = 0;
    // The seek bar's maximum and the length label.
    virtual void ShowLength(int64_t seconds) = 0;
    virtual void SetBarValue(int64_t seconds) = 0;   // moves the seek bar, no seek
    virtual void ShowPosition(int64_t seconds) = 0;  // Label1
    virtual void SetPlayButton(int state) = 0;
    virtual void SetProgress(TProgressState state, int64_t value, int64_t maximum) = 0;
    virtual void SetOverlay(const QString& text) = 0;
    virtual void ShowError(const QString& text) = 0;
    virtual void ClosePlayer() = 0;
};

class TTransport : public QObject {
    Q_OBJECT
  public:
    static constexpr int kCycleMs = 200;

    TTransport(ITransportView& view, IPowerControl& power, QObject* parent = nullptr);

    // The cycle's reading of the current channel (the main window's session).
    void SetReader(std::function<TChannelReading()> reader) { reader_ = std::move(reader); }
    // Plays the playlist's first entry; false when the playlist is empty.
    void SetPlaylistStarter(std::function<bool()> starter) { playFirst_ = std::move(starter); }
    // Moves through the playlist at the end of a medium for the playlist's
    // after-playback actions; run once per channel.
    void SetPlaylistStep(std::function<void(TAfterPlayback)> step) {
        playlistStep_ = std::move(step);
    }
    void Start() { timer_.start(); }
    void Stop() { timer_.stop(); }

    // One cycle on a reading (Timer1Timer runs it on the reader's reading).
    void Tick(const TChannelReading& reading);
    void Timer1Timer();

    // Play/pause of the button, Space, MPRIS and the thumbnail button.
    void PlayPause(NerlaHandle channel);
    // The seek bar's maximum (rounded length) and value, kept by the cycle.
    void SetLength(int64_t seconds);
    int64_t barValue() const { return barValue_; }
    int64_t barMaximum() const { return barMaximum_; }
    // The user released the seek bar at `seconds`: its value until the next cycle.
    void BarReleased(int64_t seconds) { barValue_ = std::clamp<int64_t>(seconds, 0, barMaximum_); }
    // Seeks to seconds, to the millisecond (a press or release on the seek
    // bar, MPRIS); false when the medium cannot go there.
    bool SeekTo(NerlaHandle channel, double seconds);
    // Stops where it is; play starts again from the beginning.
    void StopPlayback(NerlaHandle channel);
    // Seeks to the seek bar's value plus delta, kept within 0..length.
    bool SeekBy(NerlaHandle channel, int64_t delta);

    // The playback rate, in steps of a tenth within these.
    static constexpr double kMinimumRate = 0.1;
    static constexpr double kMaximumRate = 4.0;
    double Rate(NerlaHandle channel) const;
    void SetRate(NerlaHandle channel, double rate);
    void IncreaseRate(NerlaHandle channel);
    void DecreaseRate(NerlaHandle channel);
    void ResetRate(NerlaHandle channel);

    TAfterPlayback afterPlayback() const { return after_; }
    void SetAfterPlayback(TAfterPlayback action) { after_ = action; }

    QString pausedText = QStringLiteral("Paused");
    QString playingText = QStringLiteral("Playing");

  signals:
    // The play state changed through a command (MPRIS follows it).
    void stateCommanded();
    // The channel's rate after a rate command.
    void rateChanged(double rate);

  private:
    bool atEnd(const TChannelReading& reading) const;
    void EndReached(NerlaHandle channel);

    ITransportView& view_;
    IPowerControl& power_;
    QTimer timer_;
    std::function<TChannelReading()> reader_;
    std::function<bool()> playFirst_;
    std::function<void(TAfterPlayback)> playlistStep_;
    TAfterPlayback after_ = TAfterPlayback::DoNothing;
    int64_t barValue_ = 0;
    int64_t barMaximum_ = 0;
    // The channel a power request was sent for: it is sent once, not on
    // every cycle that finds the medium still at its end.
    NerlaHandle powerRequested_ = 0;
    // The channel whose end moved through the playlist (an entry asking its
    // layout runs the loop while the old channel may still be read).
    NerlaHandle playlistStepped_ = 0;
};
