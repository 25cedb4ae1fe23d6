// The player's equaliser and amplifier and the DSP hook that runs them on
// the current channel's audio. The hook runs on the engine's streaming
// thread; the settings come from the user-interface thread; one lock keeps
// them apart.
#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "dspAmplify.h"
#include "dspEqualizer.h"
#include "nerla.h"

class TEqualizerHook {
  public:
    static constexpr int kBands = 10;
    // Band i covers the FFT bins bound[i] .. bound[i + 1] - 1.
    static constexpr std::array<int, kBands + 1> kBounds = {0,   3,   9,   16,  29,  48,
                                                            100, 141, 280, 559, 1024};

    TEqualizerHook();
    TEqualizerHook(const TEqualizerHook&) = delete;
    TEqualizerHook& operator=(const TEqualizerHook&) = delete;

    // A slider position (-100 at the top .. 100) in fifths of a decibel, and
    // as the whole decibels its label shows.
    static int BandAmp(int position) { return (-position * 12) / 20; }
    static int BandDecibels(int position) { return ((-position) / 5) * 12 / 20; }

    // The ten slider positions give every bin of their band its gain.
    void SetBands(const std::array<int, kBands>& positions);
    int Band(int bin) const;
    // The preamp slider (500 .. 3000, 2000 is unity).
    void SetPreamp(int position);
    int Volume() const;

    // Installs the hook on `channel` (removing the one installed before) or
    // removes it; the equaliser's tails are flushed either way.
    void EnableEq(NerlaHandle channel, bool enable);
    bool EqEnabled() const { return dsp_ != 0; }
    // Buffers the hook has run over (for tests and diagnostics).
    uint64_t buffersProcessed() const { return processed_.load(); }
    // The sound format the hook processes, as read when it was installed.
    NerlaChannelInfo format() const {
        std::lock_guard lock(mutex_);
        return info_;
    }

  private:
    static void NERLA_CALL Hook(uint32_t dsp, NerlaHandle channel, void* buffer, uint32_t length,
                                void* user);

    mutable std::mutex mutex_;
    corvane::dsp::TDCEqualizer equalizer_;
    corvane::dsp::TDCAmplify amplify_;
    NerlaChannelInfo info_{};
    uint32_t dsp_ = 0;
    std::atomic<uint64_t> processed_{0};
};
