/*
 * Owns the one engine channel the player plays and drives the view through IPlayerView. OpenFile
 * and OpenDevice release any current channel before creating a new one. Each successful open ends
 * in FollowUp, which shows the length, binds the video window, starts playback, reapplies the
 * volume, the view mode and the user's 3D values, and emits followedUp. A failed open is reported
 * through the view, with a reason built from the engine's error code. channel_ is 0 whenever no
 * medium is open, and the state, position, length and layout queries answer neutral values then.
 */
#include "MediaSession.h"

#include <algorithm>
#include <cmath>

#include "OpenFailure.h"
#include "OpenFlags.h"
#include "PreferencesState.h"
#include "StartupMarks.h"
#include "ViewControl.h"

namespace {

// Passes the text as UTF-16; the pointer stays valid only while the QString lives, which here is
// the length of each engine call.
const void* wide(const QString& text) {
    return text.utf16();
}

}  // namespace

TMediaSession::TMediaSession(IPlayerView& view, TViewControl& viewControl, QObject* parent)
    : QObject(parent), view_(view), viewControl_(viewControl) {
    // View changes made in TViewControl reach the channel as they happen.
    connect(&viewControl_, &TViewControl::viewValue, this, &TMediaSession::SendViewValue);
    connect(&viewControl_, &TViewControl::subtitleDisparity, this,
            &TMediaSession::SendSubtitleDisparity);
}

TMediaSession::~TMediaSession() = default;

void TMediaSession::SetVolume(int level) {
    const int previous = volume_;
    // The level is clamped to 0..100, so 150 is sent as 100; the signal's second argument says
    // whether the stored level changed.
    volume_ = std::clamp(level, 0, 100);
    Nerla_ChannelSetAttribute(channel_, NERLA_ATTRIB_VOLUME, static_cast<float>(volume_));
    emit volumeChanged(volume_, volume_ != previous);
}

uint32_t TMediaSession::FlagsFor(uint32_t layout) const {
    return corvane::openFlags(layout, viewControl_.state().nvidia);
}

bool TMediaSession::FreeChannel() {
    if (channel_ == 0) {
        return false;
    }
    // The state is reset after freeing, so a later open starts with no device flag and no name.
    Nerla_StreamFree(channel_);
    channel_ = 0;
    device_ = false;
    currentName_.clear();
    view_.ShowLength(0);
    view_.SetStreamsEnabled(false);
    return true;
}

void TMediaSession::Release(bool disableViewMode) {
    // Nothing is emitted when no channel was open.
    if (!FreeChannel()) {
        return;
    }
    view_.SetDvdEnabled(false);
    if (disableViewMode) {
        view_.SetViewModeEnabled(false);
    }
    emit channelChanged(0);
}

void TMediaSession::CloseCurrentMedia() {
    if (!FreeChannel()) {
        return;
    }
    view_.ShowPlaying(false);
    emit channelChanged(0);
}

bool TMediaSession::OpenFile(const QString& fileName, uint32_t layout) {
    Release();
    // Set before creation so that a failure can name the file.
    currentName_ = fileName;
    const NerlaHandle created =
        Nerla_StreamCreateFile(wide(fileName), 0, view_.VideoHostWindow(), FlagsFor(layout));
    corvane::markStartupStep("Nerla_StreamCreateFile");
    return Opened(created);
}

bool TMediaSession::OpenDevice(int number, const QString& name) {
    Release();
    const NerlaHandle created = Nerla_CaptureCreate(-1, number, 0, 0, view_.VideoHostWindow(),
                                                    FlagsFor(corvane::kLayout2D));
    if (created == 0) {
        // Device failures get their own reason, built from the device number and the error code.
        view_.ShowCannotPlay(name, corvane::deviceFailureReason(number, Nerla_ErrorGetCode()));
        return false;
    }
    channel_ = created;
    device_ = true;
    currentName_ = name;
    emit channelChanged(channel_);
    FollowUp(Opening::Device);
    return true;
}

bool TMediaSession::LoadSubtitle(const QString& fileName) {
    return channel_ != 0 && !fileName.isEmpty() &&
           Nerla_ChannelLoadSubtitle(channel_, wide(fileName), NERLA_FLAG_UNICODE) != 0;
}

bool TMediaSession::OpenURL(const QString& url, uint32_t layout) {
    currentName_ = url;
    return Opened(Nerla_StreamCreateURL(wide(url), 0, view_.VideoHostWindow(), FlagsFor(layout)));
}

bool TMediaSession::OpenDVD(const QString& path, uint32_t layout) {
    currentName_ = path;
    const uint32_t flags = FlagsFor(layout);
    const NerlaHandle disc = Nerla_StreamCreateDVD(wide(path), 0, view_.VideoHostWindow(), flags);
    // A path the DVD navigator refuses is tried once more as an ordinary file.
    if (disc != 0) {
        return Opened(disc, true);
    }
    return Opened(Nerla_StreamCreateFile(wide(path), 0, view_.VideoHostWindow(), flags));
}

bool TMediaSession::Opened(NerlaHandle created, bool dvd) {
    if (created == 0) {
        // The name is copied before clearing so that the message still shows it.
        const QString name = currentName_;
        currentName_.clear();
        view_.ShowCannotPlay(name, corvane::openFailureReason(name, Nerla_ErrorGetCode()));
        return false;
    }
    channel_ = created;
    emit channelChanged(channel_);
    FollowUp(dvd ? Opening::Dvd : Opening::File);
    if (dvd) {
        view_.SetDvdEnabled(true);
    }
    return true;
}

void TMediaSession::FollowUp(Opening opening) {
    if (opening == Opening::Device) {
        view_.ShowDeviceLength();
    } else {
        const double length = Nerla_ChannelGetLength(channel_, NERLA_UNIT_SECONDS);
        // Zero or negative lengths show 0; 5400.6 s rounds to 5401.
        view_.ShowLength(static_cast<int64_t>(std::llround(length > 0 ? length : 0.0)));
    }
    Nerla_ChannelSetWindow(channel_, 0, view_.VideoHostWindow());
    view_.PlaceVideoHost();
    view_.SetStreamsEnabled(true);
    view_.SetViewModeEnabled(true);
    // Sends the kept level to the new channel.
    SetVolume(volume_);
    Nerla_ChannelPlay(channel_);
    view_.ShowPlaying(true);
    if (HasVideo()) {
        // Re-applies the chosen mode; this also clears the NVIDIA choice,
        // which reaches exactly one open.
        viewControl_.SelectMode(viewControl_.state().mode);
        view_.SetViewModeEnabled(true);
        // Without preferences, the default full-screen choice applies.
        if (prefs_ ? prefs_->FullScreenMode : TPreferencesState{}.FullScreenMode) {
            view_.EnterFullScreen();
        }
    } else {
        // Media without a picture shrink the window and disable the view modes.
        view_.ShrinkToMinimum();
        view_.SetViewModeEnabled(false);
    }
    // The eye swap and separation and the subtitles' depth the user chose
    // hold for every film, not for a device; a DVD reads its colour ranges
    // first.
    if (opening == Opening::Dvd) {
        emit followedUp(channel_);
    }
    if (opening != Opening::Device) {
        SendViewValue(viewControl_.state().swapValue());
        SendViewValue(viewControl_.state().eyeSeparation);
        SendSubtitleDisparity(viewControl_.state().subtitleDisparity());
    }
    if (opening != Opening::Dvd) {
        // Files and devices emit only at the end, after the 3D values (which devices do not get).
        emit followedUp(channel_);
    }
}

void TMediaSession::SendViewValue(int value) {
    Nerla_ChannelSetAttribute(channel_, NERLA_ATTRIB_VIEW, static_cast<float>(value));
}

void TMediaSession::SendSubtitleDisparity(int pixels) {
    if (channel_ != 0) {
        Nerla_ChannelSetSubtitleDepth(channel_, pixels);
    }
}

void TMediaSession::Repaint() {
    RepaintUnlessPlaying(view_.VideoHostWindow());
}

bool TMediaSession::HasVideo() const {
    // The record is filled also when the call answers 0 (a medium without sound).
    NerlaChannelInfo info{};
    // The record is read even without a channel; the channel_ test decides the answer.
    Nerla_ChannelGetInfo(channel_, &info);
    return channel_ != 0 && info.videoWidth != 0 && info.videoHeight != 0;
}

corvane::LayoutFound TMediaSession::LayoutFound() const {
    corvane::LayoutFound found;
    if (channel_ != 0) {
        found.layout = Nerla_ChannelGetLayout(channel_, &found.origin);
    }
    return found;
}

void TMediaSession::BindWindow(NerlaWindow window) {
    Nerla_ChannelSetWindow(channel_, 0, window);
}

void TMediaSession::ResizeVideo(int width, int height) {
    Nerla_ChannelResizeWindow(channel_, 0, 0, 0, width, height);
}

void TMediaSession::RepaintUnlessPlaying(NerlaWindow window) {
    // Only a channel that is not playing is repainted on request.
    if (channel_ != 0 && State() != NERLA_STATE_PLAYING) {
        Nerla_ChannelRepaint(channel_, 0, window, 0);
    }
}

int TMediaSession::State() const {
    return channel_ != 0 ? Nerla_ChannelGetState(channel_) : NERLA_STATE_NONE;
}

double TMediaSession::PositionSeconds() const {
    // The position is read in milliseconds and divided, so 1500 ms gives 1.5 s.
    return channel_ != 0 ? Nerla_ChannelGetPosition(channel_, NERLA_UNIT_MILLISECONDS) / 1000.0
                         : 0.0;
}

double TMediaSession::LengthSeconds() const {
    return channel_ != 0 ? Nerla_ChannelGetLength(channel_, NERLA_UNIT_MILLISECONDS) / 1000.0 : 0.0;
}
