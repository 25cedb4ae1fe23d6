#include "video/renderer/null_video_renderer.h"

#include "frame/gst_ptr.h"
#include "video/renderer/null_video_sink.h"
#include "video/renderer/pad_video_info.h"

namespace nerla {

bool INullVideoRenderer::AttachToGraph(RendererSite& channel, GstPad* upstream) {
    // An extra window's sink takes a generated name.
    GstElement* sink = makeNullVideoSink();
    return sink && branch_.attachUniquelyNamed(channel.GetGraph(), sink, upstream);
}

// An unconnected sink leaves the pipeline at once.
bool INullVideoRenderer::VerifyConnection(RendererSite& /*channel*/) {
    return branch_.keepIfLinked();
}

bool INullVideoRenderer::QueryVideoInfo(NerlaChannelInfo& info) {
    GstElement* sink = branch_.element();
    if (!sink) {
        return false;
    }
    GstPtr<GstPad> pad(gst_element_get_static_pad(sink, "sink"));
    return videoInfoFromPad(pad.get(), info);
}

}  // namespace nerla
