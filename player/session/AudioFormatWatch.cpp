/*
 * Polls a channel's format every 50 ms after Start and emits changed once it differs, giving up
 * after 5 seconds.
 */
#include "AudioFormatWatch.h"

namespace {

// Only the four sound fields are compared; other fields of the info are ignored.
bool sameSound(const NerlaChannelInfo& a, const NerlaChannelInfo& b) {
    return a.audioChannels == b.audioChannels && a.audioSampleRate == b.audioSampleRate &&
           a.audioBitsPerSample == b.audioBitsPerSample && a.audioFloat == b.audioFloat;
}

}  // namespace

TAudioFormatWatch::TAudioFormatWatch(QObject* parent) : QObject(parent) {
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, &TAudioFormatWatch::Poll);
}

// Restarting resets the baseline and the wait, so each new switch gets its full 100 polls.
void TAudioFormatWatch::Start(NerlaHandle channel) {
    channel_ = channel;
    start_ = NerlaChannelInfo{};
    Nerla_ChannelGetInfo(channel, &start_);
    waited_ = 0;
    timer_.start();
}

void TAudioFormatWatch::Poll() {
    waited_ += kPollMs;
    NerlaChannelInfo now{};
    Nerla_ChannelGetInfo(channel_, &now);
    if (!sameSound(now, start_)) {
        timer_.stop();
        emit changed();
    } else if (waited_ >= kGiveUpMs) {
        timer_.stop();  // the same format: nothing to read anew
    }
}
