// What a channel hands its renderer objects: the pipeline they join and the
// video sink the graph builder may have inserted itself. A renderer knows
// nothing else of the channel that owns it.
#pragma once

#include <gst/gst.h>

namespace nerla {

class RendererSite {
  public:
    // The channel's pipeline (borrowed).
    virtual GstPipeline* GetGraph() const = 0;
    // The video sink the graph builder inserted itself (borrowed), or null.
    virtual GstElement* graphVideoSink() const = 0;

  protected:
    ~RendererSite() = default;
};

}  // namespace nerla
