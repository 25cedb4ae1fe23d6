// Records a channel's processed sound through a DSP callback, which runs
// after the channel's effects, and measures it against the fixtures' tone
// (audio.wav: 440 Hz at 0.8 of full scale, 16-bit stereo, 44.1 kHz).
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "nerla.h"

namespace sound_probe {

constexpr double kToneHz = 440.0;
constexpr double kRate = 44100.0;
constexpr double kToneAmplitude = 0.8 * 32767.0;

// What one buffer's left channel holds.
struct Tone {
    double peak = 0.0;
    // Largest |x[n+1] + x[n-1] - 2 cos(w) x[n]|: a few steps of the 16-bit
    // quantisation for a pure 440 Hz sine of any phase and amplitude.
    double residual = 0.0;
};

// The first cycle is left out: after a seek it may still carry an effect's
// memory of the sound before.
inline Tone measure(const std::vector<int16_t>& left) {
    Tone tone;
    const double k = 2.0 * std::cos(2.0 * M_PI * kToneHz / kRate);
    const size_t settle = static_cast<size_t>(kRate / kToneHz) + 1;
    for (size_t i = settle; i < left.size(); ++i) {
        tone.peak = std::max(tone.peak, std::abs(static_cast<double>(left[i])));
        if (i > settle && i + 1 < left.size()) {
            const double r = left[i + 1] + left[i - 1] - k * left[i];
            tone.residual = std::max(tone.residual, std::abs(r));
        }
    }
    return tone;
}

// The buffers of 16-bit stereo sound a channel's DSP callback saw since the
// last restart, left channel only.
class SoundProbe {
  public:
    static void NERLA_CALL record(uint32_t, NerlaHandle, void* buffer, uint32_t length,
                                  void* user) {
        auto* self = static_cast<SoundProbe*>(user);
        const uint32_t frames = length / 4;
        std::vector<int16_t> left(frames);
        const auto* samples = static_cast<const int16_t*>(buffer);
        for (uint32_t i = 0; i < frames; ++i) {
            std::memcpy(&left[i], samples + 2 * i, sizeof left[i]);
        }
        {
            std::lock_guard guard(self->lock_);
            self->buffers_.push_back(std::move(left));
        }
        self->changed_.notify_all();
    }

    void restart() {
        std::lock_guard guard(lock_);
        buffers_.clear();
    }

    // Waits for a buffer of at least `frames` frames (a few cycles of the
    // tone) and answers the first; empty when none came in time.
    std::vector<int16_t> firstBuffer(size_t frames = 500,
                                     std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::unique_lock guard(lock_);
        std::vector<int16_t> found;
        changed_.wait_for(guard, limit, [&] {
            for (const auto& b : buffers_) {
                if (b.size() >= frames) {
                    found = b;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::vector<int16_t>> buffers_;
};

// Prerolls the paused channel at `ms` again and measures the first long
// enough buffer that passed its effects on the way.
inline Tone toneAfterSeek(SoundProbe& probe, NerlaHandle channel, double ms) {
    probe.restart();
    if (Nerla_ChannelSetPosition(channel, ms, NERLA_UNIT_MILLISECONDS) != 1) {
        return Tone{-1.0, -1.0};
    }
    const std::vector<int16_t> left = probe.firstBuffer();
    if (left.empty()) {
        return Tone{-1.0, -1.0};
    }
    return measure(left);
}

}  // namespace sound_probe
