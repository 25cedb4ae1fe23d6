// What a capture device offers: its caps expanded into one capability per
// fixed picture size and frame rate (video) or sample format, channel count
// and rate (audio), in the order of the caps. A list gives each of its
// values, a range its two ends.
#pragma once

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/gst_ptr.h"
#include "frame/text.h"

namespace nerla {

struct CaptureCapability {
    enum class Kind { Video, Audio, Other };
    Kind kind = Kind::Other;
    int32_t width = 0;
    int32_t height = 0;
    // 10,000,000 / the average frame time in 100-ns units; 0 without a rate.
    int32_t framesPerSecond = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    int32_t samplesPerSecond = 0;
    CapsPtr caps;  // fixed: what the device is set to for this capability
};

std::vector<CaptureCapability> captureCapabilities(const GstCaps* caps);
std::vector<CaptureCapability> deviceCapabilities(GstDevice* device);

// "640 x 480 , 30 fps " (ANSI) or "640 x 480, 30 fps" (UTF-16) for video,
// "2 chans, 16 Bit, 44100 Hz" for audio, empty for anything else.
std::string profileText(const CaptureCapability& capability, TextEncoding encoding);

// The capability a capture channel sets: the last video one that is wider
// or taller than every one before it, else `fallback`; nullopt when that
// is not there.
std::optional<size_t> chooseCapability(const std::vector<CaptureCapability>& capabilities,
                                       size_t fallback);

}  // namespace nerla
