/*
 * Defines a GStreamer video sink that passes each negotiated format and frame to a shared
 * COwnVideoRenderer. makeOwnVideoSink registers the element type once, creates an instance, gives
 * it the renderer and wraps it in a converting bin. set_info stores the video info and forwards it
 * to setFormat. show_frame maps each buffer with that stored info, renders it and unmaps it. The
 * renderer is a C++ member inside a GObject struct, so init and finalize construct and destroy it
 * by hand.
 */
#include "video/renderer/own_video_sink.h"

#include <gst/video/gstvideosink.h>

#include <mutex>
#include <new>

#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "frame/pipeline_branch.h"

#define GST_CAT_DEFAULT nerla_video_debug

G_BEGIN_DECLS
#define NERLA_TYPE_OWN_VIDEO_SINK (nerla_own_video_sink_get_type())
G_DECLARE_FINAL_TYPE(NerlaOwnVideoSink, nerla_own_video_sink, NERLA, OWN_VIDEO_SINK, GstVideoSink)
G_END_DECLS

struct _NerlaOwnVideoSink {
    GstVideoSink parent;
    std::shared_ptr<nerla::COwnVideoRenderer> renderer;  // constructed in place
    GstVideoInfo info;
};

G_DEFINE_TYPE(NerlaOwnVideoSink, nerla_own_video_sink, GST_TYPE_VIDEO_SINK)

// The formats with a host code, in system memory.
static GstStaticPadTemplate ownSinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("{ I420, YV12, NV12, YUY2, UYVY, YVU9, BGRx, BGR }")));

static gboolean nerla_own_video_sink_set_info(GstVideoSink* sink, GstCaps*,
                                              const GstVideoInfo* info) {
    auto* self = NERLA_OWN_VIDEO_SINK(sink);
    self->info = *info;
    // Returning false makes caps negotiation fail. That happens when no renderer has been set, or
    // when setFormat rejects a format that has no host code.
    return self->renderer && self->renderer->setFormat(*info);
}

static GstFlowReturn nerla_own_video_sink_show_frame(GstVideoSink* sink, GstBuffer* buffer) {
    auto* self = NERLA_OWN_VIDEO_SINK(sink);
    if (!self->renderer) {
        // With no renderer, frames are dropped but reported as OK, so the pipeline keeps running.
        return GST_FLOW_OK;
    }
    GstVideoFrame frame;
    // The frame is mapped with the info recorded in set_info. A mapping failure returns an error,
    // which stops the stream.
    if (!gst_video_frame_map(&frame, &self->info, buffer, GST_MAP_READ)) {
        GST_WARNING_OBJECT(self, "cannot map a frame");
        return GST_FLOW_ERROR;
    }
    self->renderer->render(frame);
    // The mapped memory is only valid until unmap, so render has to finish with it before this
    // call.
    gst_video_frame_unmap(&frame);
    return GST_FLOW_OK;
}

static void nerla_own_video_sink_finalize(GObject* object) {
    auto* self = NERLA_OWN_VIDEO_SINK(object);
    // GObject frees the instance memory without running C++ destructors, so the sink's reference
    // to the renderer is released here.
    self->renderer.~shared_ptr();
    G_OBJECT_CLASS(nerla_own_video_sink_parent_class)->finalize(object);
}

static void nerla_own_video_sink_class_init(NerlaOwnVideoSinkClass* klass) {
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "Custom Video Renderer", "Sink/Video",
                                          "Hands decoded frames to the host's callbacks", "Nerla");
    gst_element_class_add_static_pad_template(elementClass, &ownSinkTemplate);
    G_OBJECT_CLASS(klass)->finalize = nerla_own_video_sink_finalize;
    GST_VIDEO_SINK_CLASS(klass)->set_info = nerla_own_video_sink_set_info;
    GST_VIDEO_SINK_CLASS(klass)->show_frame = nerla_own_video_sink_show_frame;
}

static void nerla_own_video_sink_init(NerlaOwnVideoSink* self) {
    // GObject allocates the instance without running constructors, so the shared_ptr is built in
    // place with placement new.
    new (&self->renderer) std::shared_ptr<nerla::COwnVideoRenderer>();
    gst_video_info_init(&self->info);
    // With sync on, the base sink holds each buffer until its clock time before show_frame is
    // called.
    gst_base_sink_set_sync(GST_BASE_SINK(self), TRUE);
    // Each frame is handed over once, when its time comes.
    g_object_set(self, "show-preroll-frame", FALSE, nullptr);
}

namespace nerla {
namespace {

constexpr const char* kOwnVideoSinkFactory = "nerlaownvideorenderer";

// call_once makes concurrent first calls register only once. The result is remembered, so a failed
// registration is never retried.
bool registerOwnVideoSink() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        // A null plugin registers the type as a static element. GST_RANK_NONE keeps autoplugging
        // from choosing it.
        registered = gst_element_register(nullptr, kOwnVideoSinkFactory, GST_RANK_NONE,
                                          NERLA_TYPE_OWN_VIDEO_SINK);
    });
    return registered;
}

}  // namespace

GstElement* makeOwnVideoSink(std::shared_ptr<COwnVideoRenderer> renderer) {
    if (!renderer || !registerOwnVideoSink()) {
        return nullptr;
    }
    GstElement* sink = gst_element_factory_make(kOwnVideoSinkFactory, nullptr);
    if (sink) {
        // The renderer is moved in after creation, since the element is made through the factory
        // by name.
        NERLA_OWN_VIDEO_SINK(sink)->renderer = std::move(renderer);
    }
    return makeConvertingBin(kOwnVideoSinkName, sink);
}

}  // namespace nerla
