// "Nerla Mixer Layer": a video sink handing each frame of a channel to its
// stream of the multi-layer mixer at the clock's pace, behind a converter for
// the formats the mixer has no program for.
#pragma once

#include <gst/gst.h>

#include <memory>

#include "video/mixer/mix_status.h"

namespace nerla {

class CMultiVMR9Wizard;

inline constexpr const char* kMixLayerSinkName = "Nerla Mixer Layer";

// A new bin named kMixLayerSinkName (floating reference) with a "sink" pad,
// feeding stream `id` of `wizard`; null when an element cannot be made.
GstElement* makeMixLayerSink(std::shared_ptr<CMultiVMR9Wizard> wizard, MixStreamId id);

}  // namespace nerla
