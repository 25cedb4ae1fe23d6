// "nerlaaudiodec": the engine's own audio decoder element over libavcodec
// (AAC, AC-3, E-AC-3), loaded at its first use. Ranked above gst-libav's
// decoders so that the graph's decodebin picks it.
#pragma once

#include <gst/gst.h>

namespace nerla {

inline constexpr const char* kAudioDecoderFactory = "nerlaaudiodec";

// Registers the element with GStreamer (once; in-process, no plugin file).
bool registerAudioDecoder();

}  // namespace nerla
