// The graph events of a channel as the bus messages that stand for them.
#pragma once

#include <gst/gst.h>

#include <cstdint>

#include "frame/graph_messages.h"

namespace nerla {

enum class GraphEventCode { None, Complete, Repaint, VideoSizeChanged, Paused, DeviceLost };

struct GraphEvent {
    GraphEventCode code = GraphEventCode::None;
    uintptr_t param1 = 0;  // video size: width in the low, height in the high 16 bits
};

// The event `message` of `pipeline`'s bus stands for. A completed pause is
// any settling of the pipeline in PAUSED; the channel knows whether it asked
// for one.
GraphEvent graphEventOf(GstMessage* message, GstPipeline* pipeline);

}  // namespace nerla
