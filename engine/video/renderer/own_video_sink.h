// "Custom Video Renderer": a video sink handing every frame to a
// COwnVideoRenderer at the clock's pace, with a converter in front for the
// formats the host has no code for.
#pragma once

#include <gst/gst.h>

#include <memory>

#include "video/renderer/own_video_renderer.h"

namespace nerla {

inline constexpr const char* kOwnVideoSinkName = "Custom Video Renderer";

// A new bin named kOwnVideoSinkName (floating reference) whose sink calls
// `renderer`; null on failure.
GstElement* makeOwnVideoSink(std::shared_ptr<COwnVideoRenderer> renderer);

}  // namespace nerla
