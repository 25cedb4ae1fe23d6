// "nerlaoutputlevel": the volume and balance stage in front of an audio
// sink. Its properties, in hundredths of a decibel as the renderer's
// interface gives them, may be set from any thread while audio flows:
//   "volume"  attenuation of the whole signal, -10000 (silence) .. 0;
//   "balance" positive values attenuate the left side by that much, negative
//             ones the right side, -10000 .. 10000.
#pragma once

#include <gst/gst.h>

namespace nerla {

inline constexpr const char* kOutputLevelFactory = "nerlaoutputlevel";
inline constexpr const char* kOutputLevelVolume = "volume";
inline constexpr const char* kOutputLevelBalance = "balance";

bool registerOutputLevel();

}  // namespace nerla
