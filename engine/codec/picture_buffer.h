// A decoded libav picture handed downstream: its own planes, wrapped (for a
// peer that reads plane offsets and strides from the buffer's video meta),
// or copied into a buffer of the negotiated layout.
#pragma once

#include <gst/video/video.h>

#include "codec/libav.h"

namespace nerla {

// A buffer whose memories are the picture's planes, kept alive by
// references to its libav buffers. Null when a plane lies outside them.
GstBuffer* wrapPicture(const AVFrame& picture, const GstVideoInfo& info);

// Copies the picture's planes, row by row, into a mapped frame of the same
// format and size.
void copyPicture(const AVFrame& picture, GstVideoFrame& into);

}  // namespace nerla
