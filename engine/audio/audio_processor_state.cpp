/*
 * Holds one channel's stream format, segment, history ring and lazily made effect chain, and sends
 * each buffer through the chain and then into the ring. The format, segment and ring sit behind
 * `lock_`. The chain pointer is published through an atomic, so process() and flush() reach the
 * chain without taking `chainLock_`. setFormat resets the effects and rebuilds an existing ring
 * only when a known format changes stream.
 */
#include "audio/audio_processor_state.h"

#include "frame/library.h"

namespace nerla {

void AudioProcessorState::setFormat(const WaveFormat& format) {
    std::lock_guard guard(lock_);
    // The first format (format_ still empty) is not a change, so nothing is reset; the same stream
    // again leaves the effects and ring alone too.
    const bool changed = !format_.empty() && !format_.sameStream(format);
    format_ = format;
    if (!changed) {
        return;
    }
    if (AudioEffectChain* chain = chain_.load()) {
        chain->resetEffects(format);
    }
    // Only an existing ring is replaced, so old history is not kept under the new format; a
    // missing ring is left for process() to create.
    if (ring_) {
        ring_ = std::make_unique<HistoryRing>(format);
    }
}

WaveFormat AudioProcessorState::format() const {
    std::lock_guard guard(lock_);
    return format_;
}

uint32_t AudioProcessorState::process(uint8_t* data, uint32_t length, uint32_t capacity,
                                      GstClockTime start) {
    // The format is copied under the lock and the chain then runs without it, so effects never run
    // while `lock_` is held.
    WaveFormat current = format();
    if (AudioEffectChain* chain = chain_.load(std::memory_order_acquire)) {
        length = chain->run(data, length, capacity, current);
    }
    // Nanoseconds become 100 ns units, e.g. 1,000,000 ns gives 10,000; an invalid time is written
    // as 0.
    const int64_t start100ns =
        GST_CLOCK_TIME_IS_VALID(start) ? static_cast<int64_t>(start / 100) : 0;
    std::lock_guard guard(lock_);
    if (!ring_) {
        ring_ = std::make_unique<HistoryRing>(format_);
    }
    ring_->write(data, length, start100ns);
    return length;
}

void AudioProcessorState::flush() {
    if (AudioEffectChain* chain = chain_.load(std::memory_order_acquire)) {
        chain->flushEffects();
    }
    std::lock_guard guard(lock_);
    // The ring is dropped, not cleared; the next process() makes a fresh one with whatever format
    // is current then.
    ring_.reset();
}

void AudioProcessorState::setSegment(const GstSegment& segment) {
    std::lock_guard guard(lock_);
    gst_segment_copy_into(&segment, &segment_);
    haveSegment_ = true;
}

std::optional<GstClockTime> AudioProcessorState::runningTimeOf(GstClockTime position) const {
    std::lock_guard guard(lock_);
    // Only TIME segments convert; before setSegment, or for another format, there is no answer.
    if (!haveSegment_ || segment_.format != GST_FORMAT_TIME) {
        return std::nullopt;
    }
    const GstClockTime running = gst_segment_to_running_time(&segment_, GST_FORMAT_TIME, position);
    if (!GST_CLOCK_TIME_IS_VALID(running)) {
        return std::nullopt;
    }
    return running;
}

AudioEffectChain* AudioProcessorState::chain(bool create) {
    std::lock_guard guard(chainLock_);
    // The chain is made once and kept; `chainLock_` serialises creation, and the release store
    // pairs with the acquire loads in process() and flush(), so they see a fully built chain.
    if (!ownedChain_ && create) {
        ownedChain_ = std::make_unique<AudioEffectChain>(format(), Library::instance().floatDsp());
        chain_.store(ownedChain_.get(), std::memory_order_release);
    }
    return ownedChain_.get();
}

}  // namespace nerla
