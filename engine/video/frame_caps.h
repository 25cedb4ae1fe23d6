// What a decoded frame's caps tell its GL planes: their format, colour
// matrix and the picture's displayed shape.
#pragma once

#include <gst/video/video.h>

#include <optional>

#include "video/frame_planes.h"

namespace nerla {

// The planes' format for frames of `format`; nullopt for one they cannot carry.
std::optional<FrameFormat> frameFormatOf(GstVideoFormat format);

// Sources without a matrix of their own are drawn as BT.709.
ColorMatrix colorMatrixOf(GstVideoColorMatrix matrix);

// Width / height of the frame as displayed, its pixel aspect included; 0
// when the caps give no shape.
double displayAspectOf(const GstVideoInfo& info);

}  // namespace nerla
