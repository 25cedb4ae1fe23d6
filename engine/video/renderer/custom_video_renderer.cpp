#include "video/renderer/custom_video_renderer.h"

#include "frame/gst_ptr.h"
#include "video/renderer/own_video_sink.h"

namespace nerla {

bool ICustomVideoRenderer::AttachToGraph(RendererSite& channel, GstPad* upstream) {
    GstElement* sink = makeOwnVideoSink(renderer_);
    if (!sink) {
        return false;
    }
    // Names are unique in a pipeline.
    GstPtr<GstElement> named(gst_bin_get_by_name(GST_BIN(channel.GetGraph()), kOwnVideoSinkName));
    if (named) {
        gst_object_set_name(GST_OBJECT(sink), nullptr);
    }
    return branch_.attach(channel.GetGraph(), sink, upstream);
}

// An unconnected sink leaves the pipeline at once.
bool ICustomVideoRenderer::VerifyConnection(RendererSite& /*channel*/) {
    if (branch_.linked()) {
        return true;
    }
    branch_.detach();
    return false;
}

void ICustomVideoRenderer::Destroy() {
    branch_.detach();
    renderer_->end();
}

bool ICustomVideoRenderer::QueryVideoInfo(NerlaChannelInfo& info) {
    const int32_t width = renderer_->width();
    const int32_t height = renderer_->height();
    if (width == 0 || height == 0) {
        return false;
    }
    info.videoWidth = width;
    info.videoHeight = height < 0 ? -height : height;
    info.framesPerSecond = static_cast<float>(renderer_->frameRate());
    return true;
}

}  // namespace nerla
