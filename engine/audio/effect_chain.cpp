/*
 * Keeps the built-in effects and the host's DSP callbacks in snapshot lists, so the streaming
 * thread walks a fixed copy while other threads add or remove entries. run() passes each buffer
 * through the effects and then the callbacks. When floatDsp is set, integer samples narrower than
 * 32 bits are converted to floats around the callbacks. Effects and callbacks draw handles from
 * separate atomic counters. Removing a callback waits, on that entry's own mutex, for a call in
 * progress on another thread.
 */
#include "audio/effect_chain.h"

#include "audio/effect_factory.h"
#include "frame/sample_convert.h"

namespace nerla {

namespace {

// The DSP entry whose callback this thread is running, if any.
thread_local const void* runningDsp = nullptr;

}  // namespace

uint32_t AudioEffectChain::addDsp(NerlaDSPProc callback, void* user) {
    // A chain made before any format was known takes no callbacks; 0 is the failure handle.
    if (!callback || format_.empty()) {
        return 0;
    }
    const uint32_t handle = nextDsp_.fetch_add(1);
    dsps_.pushFront(std::make_shared<DspEntry>(callback, user, handle));
    return handle;
}

bool AudioEffectChain::removeDsp(uint32_t handle) {
    const std::shared_ptr<DspEntry> entry =
        dsps_.find([handle](const DspEntry& e) { return e.handle == handle; });
    // The removal matches by identity rather than handle, so the wait and flag below apply to
    // exactly the object that left the list.
    if (!entry || !dsps_.remove([&entry](const DspEntry& e) { return &e == entry.get(); })) {
        return false;
    }
    // This thread already holds `calling` inside the callback, so locking it again would deadlock;
    // setting the flag is enough.
    if (runningDsp == entry.get()) {
        entry->removed = true;  // from inside its own call, which holds the lock
        return true;
    }
    // A call in progress on another thread ends before the removal returns;
    // after it, the host may free what the callback uses.
    std::lock_guard calling(entry->calling);
    entry->removed = true;
    return true;
}

uint32_t AudioEffectChain::addEffect(int32_t type, const WaveFormat& current) {
    // Both the chain's format and the stream's current one must be known, and the effect type must
    // be positive.
    if (type <= 0 || format_.empty() || current.empty()) {
        return 0;
    }
    std::shared_ptr<CBaseFX> fx = createEffect(type);
    // An effect whose Init refuses the format is discarded and 0 is returned.
    if (!fx || !fx->Init(static_cast<int32_t>(current.samplesPerSec), current.channels,
                         current.bitsPerSample, current.isFloat())) {
        return 0;
    }
    // The handle is set before pushFront makes the effect visible, so a lookup by handle finds it
    // as soon as it can be seen.
    const uint32_t handle = nextEffect_.fetch_add(1);
    fx->setHandle(handle);
    effects_.pushFront(std::move(fx));
    return handle;
}

bool AudioEffectChain::removeEffect(uint32_t handle) {
    return effects_.remove([handle](const CBaseFX& fx) { return fx.handle() == handle; });
}

std::shared_ptr<CBaseFX> AudioEffectChain::effect(uint32_t handle) const {
    return effects_.find([handle](const CBaseFX& fx) { return fx.handle() == handle; });
}

void AudioEffectChain::resetEffects(const WaveFormat& format) {
    // Working on a snapshot means effects added or removed during this pass are not seen by it.
    for (const auto& fx : *effects_.snapshot()) {
        fx->Reset(static_cast<int32_t>(format.samplesPerSec), format.channels, format.bitsPerSample,
                  format.isFloat());
    }
}

void AudioEffectChain::flushEffects() {
    for (const auto& fx : *effects_.snapshot()) {
        fx->Flush();
    }
}

void AudioEffectChain::callDsps(const std::vector<std::shared_ptr<DspEntry>>& dsps, void* buffer,
                                uint32_t length) const {
    for (const auto& dsp : dsps) {
        std::lock_guard calling(dsp->calling);
        // A snapshot taken before a removal still holds the entry; the flag, read under the lock,
        // skips it once removeDsp has returned.
        if (dsp->removed) {
            continue;
        }
        // Marks the entry so a removeDsp called from inside this callback knows not to wait on the
        // lock.
        runningDsp = dsp.get();
        dsp->callback(dsp->handle, 0, buffer, length, dsp->user);
        runningDsp = nullptr;
    }
}

// The float conversion follows the stream's current sample width, so that
// a format change never has the callbacks read one width as another.
uint32_t AudioEffectChain::run(uint8_t* buffer, uint32_t length, uint32_t capacity,
                               const WaveFormat& current) {
    const auto effects = effects_.snapshot();
    for (const auto& fx : *effects) {
        length = fx->Process(buffer, length, capacity);
    }
    const auto dsps = dsps_.snapshot();
    if (dsps->empty()) {
        return length;
    }
    // Bytes per sample: 16 bits gives 2, 24 gives 3.
    const int bytes = current.bitsPerSample / 8;
    // Streams of 32 bits, integer or float, and widths under 8 bits, reach the callbacks as raw
    // bytes.
    if (floatDsp_ && current.bitsPerSample < 32 && bytes > 0) {
        // For example, 4096 bytes of 16-bit audio give 2048 samples, and the callbacks see 8192
        // bytes of floats.
        const uint32_t count = length / static_cast<uint32_t>(bytes);
        if (scratch_.size() < count) {
            // The scratch buffer only grows, so buffers of a steady size cause no further
            // allocation.
            scratch_.resize(count);
        }
        int2Float(buffer, scratch_.data(), count, bytes);
        callDsps(*dsps, scratch_.data(), count * 4);
        float2Int(scratch_.data(), buffer, count, bytes);
    } else {
        callDsps(*dsps, buffer, length);
    }
    // Callbacks cannot change the length; only the effects can.
    return length;
}

}  // namespace nerla
