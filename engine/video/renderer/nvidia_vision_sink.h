// The 3D Vision renderer's video sink: every frame to an INVidiaVision at
// the clock's pace (the preroll frame too, so a paused picture shows), in a
// bin named "Custom Video Renderer" with a converter in front for the
// formats it does not take as they come.
#pragma once

#include <gst/gst.h>

#include <memory>

#include "video/renderer/nvidia_vision.h"

namespace nerla {

// A new bin named kOwnVideoSinkName (floating reference) whose sink draws
// through `vision`; null on failure.
GstElement* makeNVidiaVisionSink(std::shared_ptr<INVidiaVision> vision);

}  // namespace nerla
