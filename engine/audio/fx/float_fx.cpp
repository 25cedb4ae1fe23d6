/*
 * Adapts CBaseFX to effects that work on floats. start() checks the format against SampleBlock,
 * then sizes and clears the effect through prepare() and refresh(true), and marks it active.
 * Process loads each buffer as floats, lets apply() work in place and stores the result back,
 * never changing the length. Reset and Flush catch allocation failure and leave the effect
 * inactive, so later buffers pass unchanged.
 */
#include "audio/fx/float_fx.h"

#include <new>

#include "audio/fx/denormal_guard.h"
#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_audio_debug

namespace nerla {

bool CFloatFX::start(int32_t samplesPerSec, int32_t channels, int32_t bitsPerSample, bool isFloat) {
    // A refused format also deactivates the effect, so after a failed Reset, Process passes
    // buffers through.
    if (samplesPerSec <= 0 || !SampleBlock::supported(channels, bitsPerSample, isFloat)) {
        active_ = false;
        return false;
    }
    block_.configure(channels, bitsPerSample, isFloat, static_cast<uint32_t>(samplesPerSec));
    stream_ = {samplesPerSec, channels};
    // The rate is also kept atomically, so parameter calls on other threads can read it through
    // sampleRate().
    rate_.store(samplesPerSec, std::memory_order_relaxed);
    prepare();
    refresh(true);
    // Set only after prepare and refresh succeed; if either throws, active_ keeps its earlier
    // value.
    active_ = true;
    return true;
}

bool CFloatFX::Init(int32_t samplesPerSec, int32_t channels, int32_t bitsPerSample, bool isFloat) {
    return start(samplesPerSec, channels, bitsPerSample, isFloat);
}

// On the streaming thread: nothing may be thrown from here.
void CFloatFX::Reset(int32_t samplesPerSec, int32_t channels, int32_t bitsPerSample, bool isFloat) {
    try {
        if (!start(samplesPerSec, channels, bitsPerSample, isFloat)) {
            GST_INFO("effect %u: %d channels of %d bits not supported, passing through", handle(),
                     channels, bitsPerSample);
        }
    } catch (const std::bad_alloc&) {
        active_ = false;
        GST_WARNING("effect %u: out of memory for the new format, passing through", handle());
    }
}

// The effect's state is sized already: prepare() only clears it.
void CFloatFX::Flush() {
    // An inactive effect may have no sized state, so there is nothing to clear.
    if (!active_) {
        return;
    }
    try {
        prepare();
        refresh(true);
    } catch (const std::bad_alloc&) {
        active_ = false;
        GST_WARNING("effect %u: out of memory, passing through", handle());
    }
}

uint32_t CFloatFX::Process(uint8_t* buffer, uint32_t length, uint32_t /*capacity*/) {
    if (!active_ || !buffer || length == 0) {
        return length;
    }
    DenormalGuard guard;
    // New parameters are picked up before the samples are read, so they apply from this buffer on.
    refresh(false);
    uint32_t frames = 0;
    float* samples = nullptr;
    try {
        samples = block_.load(buffer, length, frames);
    } catch (const std::bad_alloc&) {
        return length;  // longer than any scratch space to be had: passes as it is
    }
    // A buffer shorter than one frame yields no frames and is left untouched.
    if (frames > 0) {
        apply(samples, frames);
        block_.store(buffer, frames);
    }
    // The length never changes, which is why capacity goes unused.
    return length;
}

void logRefusedParameters(const char* effect, uint32_t handle) {
    GST_INFO("%s %u: parameter record out of range, nothing changed", effect, handle);
}

}  // namespace nerla
