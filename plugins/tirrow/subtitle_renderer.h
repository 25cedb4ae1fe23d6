// "Tirrow Subtitle Renderer": draws subtitles into decoded video, those of
// the medium's subtitle stream (its "subtitle_sink" pad) and those of files
// loaded through the engine's subtitle-loading interface. In a side-by-side
// or top/bottom picture each eye view gets its copy of the text, moved apart
// by the "disparity" property to set its depth.
#pragma once

#include <gst/gst.h>

namespace tirrow {

inline constexpr const char* kRendererFactory = "tirrowsubtitlerenderer";

// Registers the element factory once; false when GStreamer cannot start.
bool registerSubtitleRenderer();

}  // namespace tirrow
