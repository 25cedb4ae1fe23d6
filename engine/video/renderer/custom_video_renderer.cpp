/*
 * Wires the host-callback renderer into the pipeline. AttachToGraph builds the engine's own sink
 * around the shared COwnVideoRenderer and adds it under a unique name, linked from upstream. Size
 * and rate come from what that renderer recorded at negotiation, and Destroy takes the branch out
 * before ending the renderer.
 */
#include "video/renderer/custom_video_renderer.h"

#include "video/renderer/own_video_sink.h"
#include "video/renderer/pad_video_info.h"

namespace nerla {

bool ICustomVideoRenderer::AttachToGraph(RendererSite& channel, GstPad* upstream) {
    GstElement* sink = makeOwnVideoSink(renderer_);
    return sink && branch_.attachUniquelyNamed(channel.GetGraph(), sink, upstream);
}

// An unconnected sink leaves the pipeline at once.
bool ICustomVideoRenderer::VerifyConnection(RendererSite& /*channel*/) {
    return branch_.keepIfLinked();
}

void ICustomVideoRenderer::Destroy() {
    branch_.detach();
    renderer_->end();
}

bool ICustomVideoRenderer::QueryVideoInfo(NerlaChannelInfo& info) {
    return videoInfoFromRecord(renderer_->width(), renderer_->height(), renderer_->frameRate(),
                               info);
}

}  // namespace nerla
