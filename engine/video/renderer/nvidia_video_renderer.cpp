/*
 * Puts the 3D Vision sink into the pipeline for one INVidiaVision that it shares with that sink,
 * and forwards window, repaint and query calls to that vision. The vision is made at construction
 * with the eye layout derived from the flags. Attaching is refused when the drawing device did not
 * start or a branch is already attached, so one renderer holds at most one sink.
 */
#include "video/renderer/nvidia_video_renderer.h"

#include "frame/stream_flags.h"
#include "video/renderer/nvidia_vision_sink.h"
#include "video/renderer/pad_video_info.h"

namespace nerla {

INVidiaVideoRenderer::INVidiaVideoRenderer(uint32_t flags,
                                           const std::optional<CustomRendererData>& data)
    : vision_(std::make_shared<INVidiaVision>(sourceLayout(flags), data)) {}

bool INVidiaVideoRenderer::AttachToGraph(RendererSite& channel, GstPad* upstream) {
    if (!vision_->device() || branch_.element()) {
        return false;
    }
    GstElement* sink = makeNVidiaVisionSink(vision_);
    return sink && branch_.attachUniquelyNamed(channel.GetGraph(), sink, upstream);
}

bool INVidiaVideoRenderer::readyToRender() {
    return vision_->device() && vision_->device()->ready();
}

// An unconnected sink leaves the pipeline at once.
bool INVidiaVideoRenderer::VerifyConnection(RendererSite& /*channel*/) {
    return branch_.keepIfLinked();
}

// end() returns at once when it has already run, so the destructor calling Destroy a second time
// adds no second end callback.
void INVidiaVideoRenderer::Destroy() {
    branch_.detach();
    vision_->end();
}

bool INVidiaVideoRenderer::QueryVideoInfo(NerlaChannelInfo& info) {
    return videoInfoFromRecord(vision_->width(), vision_->height(), vision_->frameRate(), info);
}

int32_t INVidiaVideoRenderer::BindWindow(NerlaWindow window, const NerlaRect* rect) {
    return vision_->bindWindow(window, rect);
}

// The 0/1/-1 result of repaint is dropped, and 0 is returned either way.
int32_t INVidiaVideoRenderer::RepaintFrame(NerlaWindow /*window*/, uintptr_t /*deviceContext*/) {
    vision_->repaint();
    return 0;
}

}  // namespace nerla
