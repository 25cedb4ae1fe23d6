#include "video/renderer/nvidia_video_renderer.h"

#include <cstdlib>

#include "frame/gst_ptr.h"
#include "frame/stream_flags.h"
#include "video/renderer/nvidia_vision_sink.h"
#include "video/renderer/own_video_sink.h"

namespace nerla {

INVidiaVideoRenderer::INVidiaVideoRenderer(uint32_t flags,
                                           const std::optional<CustomRendererData>& data)
    : vision_(std::make_shared<INVidiaVision>(sourceLayout(flags), data)) {}

bool INVidiaVideoRenderer::AttachToGraph(RendererSite& channel, GstPad* upstream) {
    if (!vision_->device() || branch_.element()) {
        return false;
    }
    GstElement* sink = makeNVidiaVisionSink(vision_);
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

bool INVidiaVideoRenderer::readyToRender() {
    return vision_->device() && vision_->device()->ready();
}

// An unconnected sink leaves the pipeline at once.
bool INVidiaVideoRenderer::VerifyConnection(RendererSite& /*channel*/) {
    if (branch_.linked()) {
        return true;
    }
    branch_.detach();
    return false;
}

void INVidiaVideoRenderer::Destroy() {
    branch_.detach();
    vision_->end();
}

bool INVidiaVideoRenderer::QueryVideoInfo(NerlaChannelInfo& info) {
    const int32_t width = vision_->width();
    const int32_t height = vision_->height();
    if (width == 0 || height == 0) {
        return false;
    }
    info.videoWidth = width;
    info.videoHeight = std::abs(height);
    info.framesPerSecond = static_cast<float>(vision_->frameRate());
    return true;
}

int32_t INVidiaVideoRenderer::BindWindow(NerlaWindow window, const NerlaRect* rect) {
    return vision_->bindWindow(window, rect);
}

int32_t INVidiaVideoRenderer::RepaintFrame(NerlaWindow /*window*/, uintptr_t /*deviceContext*/) {
    vision_->repaint();
    return 0;
}

}  // namespace nerla
