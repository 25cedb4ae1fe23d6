// The engine's one volume curve: a renderer's volume percent as an
// attenuation in hundredths of a decibel, and an attenuation as the linear
// gain that the output level stage applies.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nerla {

// Hundredths of a decibel: silence, and the most a side can be attenuated.
inline constexpr int32_t kSilenceHundredthsDb = -10000;

struct VolumeLevel {
    int32_t percent;       // as kept and read back: 1..100
    int32_t hundredthsDb;  // attenuation: kSilenceHundredthsDb..0
};

// The volume a renderer keeps and applies for `percent`: above 100 as 100;
// below 1 silent, kept as 1. 100 gives 0 (full level), 50 gives -752, 10
// gives -2500, 1 gives -5000.
inline VolumeLevel volumeLevel(int32_t percent) {
    const int32_t kept = std::clamp(percent, 1, 100);
    if (percent < 1) {
        return {kept, kSilenceHundredthsDb};
    }
    return {kept, static_cast<int32_t>(std::log(kept * 100.0) * 1085.73 - 10000.0)};
}

// Linear gain of an attenuation; kSilenceHundredthsDb and below give 0.
inline float gainOf(int32_t hundredthsDb) {
    return hundredthsDb <= kSilenceHundredthsDb
               ? 0.0f
               : std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

}  // namespace nerla
