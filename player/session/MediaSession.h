// The current channel and every way of opening a medium: release of the
// current channel, the open sequence and the open follow-up.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "LayoutReport.h"
#include "nerla.h"

class TViewControl;
struct TPreferencesState;

// What the open paths change on the main window.
class IPlayerView {
  public:
    virtual ~IPlayerView() = default;
    // X11 id of the video host window.
    virtual NerlaWindow VideoHostWindow() = 0;
    // Seek bar maximum (and value 0) and the length label, in whole seconds.
    virtual void ShowLength(int64_t seconds) = 0;
    // A live source: seek bar maximum 0, the length label "Device".
    virtual void ShowDeviceLength() { ShowLength(0); }
    virtual void SetStreamsEnabled(bool enabled) = 0;
    virtual void SetDvdEnabled(bool enabled) = 0;
    virtual void SetViewModeEnabled(bool enabled) = 0;
    // Puts the video host into the full-screen window when that is visible,
    // else into the video panel, and shows it.
    virtual void PlaceVideoHost() = 0;
    virtual void ShowPlaying(bool playing) = 0;
    // Sound only: the window takes its minimum size.
    virtual void ShrinkToMinimum() = 0;
    virtual void EnterFullScreen() = 0;
    // The cannot-play message for `name`, with the reason in words.
    virtual void ShowCannotPlay(const QString& name, const QString& reason) = 0;
};

class TMediaSession : public QObject {
    Q_OBJECT
  public:
    TMediaSession(IPlayerView& view, TViewControl& viewControl, QObject* parent = nullptr);
    ~TMediaSession() override;

    NerlaHandle channel() const { return channel_; }
    // The file or URL of the current channel, or the capture device's name.
    const QString& currentName() const { return currentName_; }
    // The preferences the follow-up reads ("Start files in fullscreen");
    // their first-start values until set.
    void SetPreferences(const TPreferencesState* prefs) { prefs_ = prefs; }
    const TPreferencesState* prefs() const { return prefs_; }
    // The volume level 0..100, applied to every channel opened; the one
    // place the player bounds it.
    int volume() const { return volume_; }
    void SetVolume(int level);
    // The wheel in full screen: 3 per notch, up louder.
    void WheelVolume(int notches) { SetVolume(volume_ + 3 * notches); }

    // The open flag word for a layout code, with the NVIDIA bit when checked.
    uint32_t FlagsFor(uint32_t layout) const;

    // Frees the current channel and resets the transport; the URL path also
    // disables "View Mode".
    void Release(bool disableViewMode = false);
    // "Close Current Media".
    void CloseCurrentMedia();
    // The open sequence for a file (also Blu-ray, dropped files, the command
    // line). False when nothing could be opened (the message was shown).
    bool OpenFile(const QString& fileName, uint32_t layout);
    // The URL path; the channel was released before the dialog.
    bool OpenURL(const QString& url, uint32_t layout);

    // Video capture device `number` (from 1; 0 when none was listed), named
    // `name`, without sound. False when it could not be opened (the message
    // was shown).
    bool OpenDevice(int number, const QString& name);
    // The current channel is a capture device's.
    bool isDevice() const { return device_; }
    // The DVD path, the channel released before the dialog: the disc at
    // `path`, else `path` as a file. The "DVD" menus open for a DVD channel.
    bool OpenDVD(const QString& path, uint32_t layout);

    // Hands a subtitle file to the current channel's subtitle filter; false
    // without a channel or when it was not loaded.
    bool LoadSubtitle(const QString& fileName);

    // Attribute 5 for the current channel (channel 0 ignores it).
    void SendViewValue(int value);
    // The subtitles' disparity for the current channel's subtitle filter.
    void SendSubtitleDisparity(int pixels);
    // The picture is redrawn into the host (an expose).
    void Repaint();
    bool HasVideo() const;
    // The current channel's layout and how it was found (File Info).
    corvane::LayoutFound LayoutFound() const;

    // The video window: the channel draws into `window` (the host, in the
    // panel or in full screen), at the given size, and is redrawn there
    // while it does not play.
    void BindWindow(NerlaWindow window);
    void ResizeVideo(int width, int height);
    void RepaintUnlessPlaying(NerlaWindow window);
    // NERLA_STATE_* of the current channel (NONE without one).
    int State() const;
    double PositionSeconds() const;
    double LengthSeconds() const;

  signals:
    void channelChanged(NerlaHandle channel);
    // The open follow-up ran for a new channel (the colour ranges come next).
    void followedUp(NerlaHandle channel);
    // The volume level was set; `differs` when it is not the previous one.
    void volumeChanged(int level, bool differs);

  private:
    // Frees the current channel, its name, length and streams; false when
    // there was none.
    bool FreeChannel();
    enum class Opening { File, Dvd, Device };
    bool Opened(NerlaHandle created, bool dvd = false);
    // A device has no length and takes no eye values; a DVD reads its
    // colour ranges before them.
    void FollowUp(Opening opening);

    IPlayerView& view_;
    TViewControl& viewControl_;
    const TPreferencesState* prefs_ = nullptr;
    NerlaHandle channel_ = 0;
    QString currentName_;
    int volume_ = 100;
    bool device_ = false;
};
