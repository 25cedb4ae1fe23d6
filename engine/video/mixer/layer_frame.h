// A mixer layer's decoded frame read into its GL planes.
#pragma once

#include <gst/video/video.h>

#include <optional>

#include "video/frame_planes.h"

namespace nerla {

// Uploads `buffer`, described by `info`, into `planes` (colour matrix and
// range from the caps); needs a current context. False for a format the
// planes cannot carry or a buffer that cannot be read.
bool uploadLayerFrame(FramePlanes& planes, const GstVideoInfo& info, GstBuffer* buffer);

}  // namespace nerla
