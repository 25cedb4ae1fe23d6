// The element messages renderers post on their channel's bus; the channel
// turns them into graph events.
#pragma once

#include <gst/gst.h>

namespace nerla {

inline constexpr const char* kRepaintMessage = "nerla-repaint";
inline constexpr const char* kVideoSizeMessage = "nerla-video-size";  // "width", "height"

GstMessage* newRepaintMessage(GstObject* source);
GstMessage* newVideoSizeMessage(GstObject* source, int width, int height);

}  // namespace nerla
