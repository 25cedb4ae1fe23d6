/*
 * A QTimer fires every 200 ms; each tick takes a TChannelReading from the reader and updates the
 * view, and a reading at the end runs EndReached for the after-playback choice. Commands call the
 * engine directly. barValue_ and barMaximum_ are shared between commands and the cycle, and
 * SetLength must give the medium's length before positions can rise above 0 or the end can be
 * detected.
 */
#include "Transport.h"

#include <algorithm>
#include <cmath>

#include "PowerControl.h"

TChannelReading TChannelReading::Read(NerlaHandle channel, bool hasVideo, bool device) {
    TChannelReading reading;
    reading.channel = channel;
    // Without a channel, the reading keeps its defaults, which Tick treats as "no channel".
    if (channel == 0) {
        return reading;
    }
    reading.hasVideo = hasVideo;
    reading.device = device;
    reading.state = Nerla_ChannelGetState(channel);
    // Milliseconds are divided by 1000.0 so the seconds keep their fraction.
    reading.position = Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) / 1000.0;
    reading.length = Nerla_ChannelGetLength(channel, NERLA_UNIT_MILLISECONDS) / 1000.0;
    return reading;
}

TTransport::TTransport(ITransportView& view, IPowerControl& power, QObject* parent)
    : QObject(parent), view_(view), power_(power) {
    timer_.setInterval(kCycleMs);
    // The timer runs only after Start().
    connect(&timer_, &QTimer::timeout, this, &TTransport::Timer1Timer);
}

void TTransport::Timer1Timer() {
    // With no reader set, the cycle does nothing.
    if (reader_) {
        Tick(reader_());
    }
}

namespace {

int64_t rounded(double seconds) {
    // NaN, infinity and values of 0 or less give 0; 2.5 rounds to 3.
    return std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
}

}  // namespace

void TTransport::Tick(const TChannelReading& reading) {
    if (reading.channel == 0) {
        // Clearing this lets the next channel send its power request.
        powerRequested_ = 0;
        view_.ShowEmpty();
        view_.SetPlayButton(0);
        view_.HideVideoHost();
        view_.SetProgress(TProgressState::None, 0, 0);
        return;
    }
    if (!reading.hasVideo) {
        view_.HideVideoHost();
    }
    const int64_t length = rounded(reading.length);
    // Tick never sets barMaximum_, so this length is shown again on each cycle until SetLength is
    // called.
    if (barMaximum_ == 0 && length > 0 && !reading.device) {
        // A length the open did not know yet (some streams learn it while playing).
        view_.ShowLength(length);
    }
    if (reading.state == NERLA_STATE_PAUSED || reading.state == NERLA_STATE_STOPPED) {
        if (reading.device) {
            view_.SetProgress(TProgressState::None, 0, 0);
            return;
        }
        // Clamping to barMaximum_ keeps the bar at 0 while no length is set.
        barValue_ = std::min(rounded(reading.position), barMaximum_);
        view_.SetBarValue(barValue_);
        view_.ShowPosition(barValue_);
        view_.SetProgress(TProgressState::Paused, barValue_, length);
        // The engine stops at the end; between two cycles the cycle may
        // never have seen the last second played.
        if (reading.state == NERLA_STATE_STOPPED && atEnd(reading)) {
            EndReached(reading.channel);
        }
    } else if (reading.state == NERLA_STATE_PLAYING) {
        // A capture device shows only its position: no bar and no end detection.
        if (reading.device) {
            view_.ShowPosition(rounded(reading.position));
            view_.SetProgress(TProgressState::Indeterminate, 0, 0);
            return;
        }
        barValue_ = std::min(rounded(reading.position), barMaximum_);
        view_.SetBarValue(barValue_);
        // The end is tested before the position is shown; LoopCurrent resets barValue_ to 0, so 0
        // is then shown.
        if (atEnd(reading)) {
            EndReached(reading.channel);
        }
        view_.ShowPosition(barValue_);
        view_.SetProgress(TProgressState::Normal, barValue_, length);
    }
}

bool TTransport::atEnd(const TChannelReading& reading) const {
    // At the end once within a second of the length: a length of 120.4 with a bar value of 120
    // gives 120 >= 119.4. A bar maximum of 0 never counts as the end.
    return barMaximum_ > 0 && static_cast<double>(barValue_) >= reading.length - 1;
}

void TTransport::EndReached(NerlaHandle channel) {
    switch (after_) {
        case TAfterPlayback::DoNothing:
            view_.SetPlayButton(0);
            break;
        case TAfterPlayback::Shutdown:
        case TAfterPlayback::Restart: {
            // The request is sent once per channel, although the end is seen on every cycle after
            // it.
            if (powerRequested_ == channel) {
                break;
            }
            powerRequested_ = channel;
            const QString error =
                after_ == TAfterPlayback::Shutdown ? power_.PowerOff() : power_.Reboot();
            if (!error.isEmpty()) {
                view_.ShowError(error);
            }
            break;
        }
        case TAfterPlayback::LoopCurrent:
            barValue_ = 0;
            view_.SetBarValue(0);
            Nerla_ChannelSetPosition(channel, 0, NERLA_UNIT_SECONDS);
            Nerla_ChannelPlay(channel);
            break;
        case TAfterPlayback::ClosePlayer:
            view_.ClosePlayer();
            break;
        // This choice does nothing at the end of a medium.
        case TAfterPlayback::PlaylistCaption:
            break;
        case TAfterPlayback::PlayNext:
        case TAfterPlayback::PlayAllAndClose:
        case TAfterPlayback::LoopPlaylist:
            // This runs once per channel, and only when a step callback was set.
            if (playlistStepped_ == channel || !playlistStep_) {
                break;
            }
            playlistStepped_ = channel;
            playlistStep_(after_);
            break;
    }
}

void TTransport::PlayPause(NerlaHandle channel) {
    // Without a channel, the starter's result is ignored and no stateCommanded is emitted.
    if (channel == 0) {
        if (playFirst_) {
            playFirst_();
        }
        return;
    }
    const int state = Nerla_ChannelGetState(channel);
    // Any state other than playing (paused, stopped or none) starts playback.
    if (state == NERLA_STATE_PLAYING) {
        Nerla_ChannelPause(channel);
        view_.SetPlayButton(0);
        view_.SetOverlay(pausedText);
    } else {
        if (state == NERLA_STATE_STOPPED) {
            // Stopped at the end (or by a stop): the film plays again from
            // its start.
            barValue_ = 0;
            view_.SetBarValue(0);
            Nerla_ChannelSetPosition(channel, 0, NERLA_UNIT_SECONDS);
        }
        Nerla_ChannelPlay(channel);
        view_.SetPlayButton(2);
        view_.SetOverlay(playingText);
    }
    emit stateCommanded();
}

void TTransport::SetLength(int64_t seconds) {
    // A negative length becomes 0, and the bar value starts again from 0.
    barMaximum_ = std::max<int64_t>(seconds, 0);
    barValue_ = 0;
}

bool TTransport::SeekTo(NerlaHandle channel, double seconds) {
    // Negative seconds become 0, and 12.3456 seconds gives 12346 ms.
    const double milliseconds = std::round(std::max(seconds, 0.0) * 1000.0);
    return Nerla_ChannelSetPosition(channel, milliseconds, NERLA_UNIT_MILLISECONDS) != 0;
}

void TTransport::StopPlayback(NerlaHandle channel) {
    // The view changes and the signal fires only when the engine accepts the stop.
    if (Nerla_ChannelStop(channel)) {
        view_.SetPlayButton(0);
        emit stateCommanded();
    }
}

bool TTransport::SeekBy(NerlaHandle channel, int64_t delta) {
    // With a bar value of 10, a delta of -30 seeks to 0, and a bar maximum of 0 always seeks to 0.
    return SeekTo(channel,
                  static_cast<double>(std::clamp<int64_t>(barValue_ + delta, 0, barMaximum_)));
}

double TTransport::Rate(NerlaHandle channel) const {
    // Without a channel, the rate reads as normal speed.
    return channel != 0 ? Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_RATE) : 1.0;
}

void TTransport::SetRate(NerlaHandle channel, double rate) {
    if (channel == 0 || !std::isfinite(rate)) {
        return;
    }
    // Tenths, as the keys step it.
    const double stepped = std::clamp(std::round(rate * 10.0) / 10.0, kMinimumRate, kMaximumRate);
    Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_RATE, static_cast<float>(stepped));
    emit rateChanged(Rate(channel));
}

void TTransport::IncreaseRate(NerlaHandle channel) {
    // The step starts from the engine's current rate, not from a stored value.
    SetRate(channel, Rate(channel) + 0.1);
}

void TTransport::DecreaseRate(NerlaHandle channel) {
    SetRate(channel, Rate(channel) - 0.1);
}

void TTransport::ResetRate(NerlaHandle channel) {
    SetRate(channel, 1.0);
}
