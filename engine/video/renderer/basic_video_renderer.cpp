/*
 * Adopts the video sink the graph builder already placed rather than making one. AttachToGraph
 * takes a reference to the site's graph video sink and to its "sink" pad, and the other methods
 * work through these two references until Destroy drops them. Window binding looks for a
 * GstVideoOverlay on the sink itself, or inside it when the sink is a bin; video info comes from
 * the adopted pad and grabs come from the sink.
 */
#include "video/renderer/basic_video_renderer.h"

#include <gst/video/videooverlay.h>

#include "frame/log.h"
#include "video/renderer/frame_grab.h"
#include "video/renderer/pad_video_info.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

// Nothing is linked here because the adopted sink is already in the graph; VerifyConnection only
// checks whether its pad is linked.
bool IBasicVideoRenderer::AttachToGraph(RendererSite& channel, GstPad* /*upstream*/) {
    sink_ = refGst(channel.graphVideoSink());
    if (!sink_) {
        return false;
    }
    sinkPad_.reset(gst_element_get_static_pad(sink_.get(), "sink"));
    return sinkPad_ != nullptr;
}

bool IBasicVideoRenderer::VerifyConnection(RendererSite& /*channel*/) {
    return sinkPad_ && gst_pad_is_linked(sinkPad_.get());
}

bool IBasicVideoRenderer::QueryVideoInfo(NerlaChannelInfo& info) {
    return videoInfoFromPad(sinkPad_.get(), info);
}

int32_t IBasicVideoRenderer::BindWindow(NerlaWindow window, const NerlaRect* rect) {
    if (!sink_) {
        return 0;
    }
    // This is the sink itself when it implements the overlay interface, with a reference taken so
    // that GstPtr can release every case the same way. Otherwise it is the first element inside a
    // bin that implements it; gst_bin_get_by_interface also returns a new reference.
    GstElement* overlayElement =
        GST_IS_VIDEO_OVERLAY(sink_.get())
            ? GST_ELEMENT(gst_object_ref(sink_.get()))
            : (GST_IS_BIN(sink_.get())
                   ? gst_bin_get_by_interface(GST_BIN(sink_.get()), GST_TYPE_VIDEO_OVERLAY)
                   : nullptr);
    GstPtr<GstElement> overlay(overlayElement);
    if (!overlay) {
        GST_DEBUG("video sink shows no window; nothing to bind");
        return 0;
    }
    // A null window leaves the handle as it was, so a call with only a rectangle moves the picture
    // without rebinding.
    if (window) {
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(overlay.get()), window);
    }
    // Right and bottom are read as width and height, so a rectangle such as {0,0,0,0} leaves the
    // render area unchanged and only triggers the expose.
    if (rect && rect->right > 0 && rect->bottom > 0) {
        gst_video_overlay_set_render_rectangle(GST_VIDEO_OVERLAY(overlay.get()), rect->left,
                                               rect->top, rect->right, rect->bottom);
    }
    gst_video_overlay_expose(GST_VIDEO_OVERLAY(overlay.get()));
    return 0;
}

NerlaBitmap* IBasicVideoRenderer::GrabBitmap() {
    return grabFrame(sink_.get());
}

void IBasicVideoRenderer::Destroy() {
    sinkPad_.reset();
    sink_.reset();
}

}  // namespace nerla
