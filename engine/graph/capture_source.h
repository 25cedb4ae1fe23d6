// A capture device in a channel's pipeline: its element, named "Video
// Capture Device" or "Audio Capture Device", held to one capability, and
// the pad its stream leaves by (video decoded where the device sends it
// compressed, and converted).
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "frame/gst_ptr.h"
#include "frame/system_devices.h"

namespace nerla {

struct CaptureSource {
    GstPtr<GstPad> output;
    std::string node;  // the V4L2 device node behind a camera, or empty
};

// Adds device `number` of `deviceClass` to `pipeline`, set to the capability
// chooseCapability picks with `fallback`; nullopt when there is no such
// device. The elements follow the pipeline's state.
std::optional<CaptureSource> addCaptureSource(GstPipeline* pipeline, DeviceClass deviceClass,
                                              int32_t number, size_t fallback);

// True once `pad` has caps, waiting up to `limit` for them to arrive.
bool waitForCaps(GstPad* pad, std::chrono::milliseconds limit);

}  // namespace nerla
