/*
 * Defines a GstVideoSink subclass that holds a shared INVidiaVision. set_info stores the
 * negotiated GstVideoInfo and passes it to the vision, show_frame maps each buffer with that info
 * and hands the frame over, and finalize destroys the C++ member that init built in place. The
 * element factory is registered once per process, and makeNVidiaVisionSink sets the vision on a
 * new element before wrapping it in the converting bin. Sync is switched on, so base-sink timing
 * paces frames to the clock.
 */
#include "video/renderer/nvidia_vision_sink.h"

#include <gst/video/gstvideosink.h>

#include <mutex>
#include <new>

#include "frame/log.h"
#include "frame/pipeline_branch.h"
#include "video/renderer/own_video_sink.h"

#define GST_CAT_DEFAULT nerla_video_debug

G_BEGIN_DECLS
#define NERLA_TYPE_NVIDIA_VISION_SINK (nerla_nvidia_vision_sink_get_type())
G_DECLARE_FINAL_TYPE(NerlaNVidiaVisionSink, nerla_nvidia_vision_sink, NERLA, NVIDIA_VISION_SINK,
                     GstVideoSink)
G_END_DECLS

struct _NerlaNVidiaVisionSink {
    GstVideoSink parent;
    std::shared_ptr<nerla::INVidiaVision> vision;  // constructed in place
    // The last negotiated info; show_frame needs it to map each buffer.
    GstVideoInfo info;
};

G_DEFINE_TYPE(NerlaNVidiaVisionSink, nerla_nvidia_vision_sink, GST_TYPE_VIDEO_SINK)

// The formats drawn as they come, in system memory.
static GstStaticPadTemplate visionSinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("{ NV12, I420, YV12, YUY2, UYVY, BGRx, BGR }")));

static gboolean nerla_nvidia_vision_sink_set_info(GstVideoSink* sink, GstCaps*,
                                                  const GstVideoInfo* info) {
    auto* self = NERLA_NVIDIA_VISION_SINK(sink);
    // The info is stored even when the vision refuses the format, in which case returning FALSE
    // fails negotiation.
    self->info = *info;
    return self->vision && self->vision->setFormat(*info);
}

static GstFlowReturn nerla_nvidia_vision_sink_show_frame(GstVideoSink* sink, GstBuffer* buffer) {
    auto* self = NERLA_NVIDIA_VISION_SINK(sink);
    if (!self->vision) {
        return GST_FLOW_OK;
    }
    GstVideoFrame frame;
    if (!buffer || !gst_video_frame_map(&frame, &self->info, buffer, GST_MAP_READ)) {
        // A sample without readable data is drawn nowhere; the stream goes on.
        GST_DEBUG_OBJECT(self, "a sample without frame data");
        self->vision->render(nullptr);
        return GST_FLOW_OK;
    }
    // The DrawResult is not checked, so a failed draw never stops the stream.
    self->vision->render(&frame);
    gst_video_frame_unmap(&frame);
    return GST_FLOW_OK;
}

static void nerla_nvidia_vision_sink_finalize(GObject* object) {
    auto* self = NERLA_NVIDIA_VISION_SINK(object);
    // GObject frees instance memory without running C++ destructors, so the shared_ptr is
    // destroyed by hand here, dropping this sink's share of the vision before the parent
    // finalizes.
    self->vision.~shared_ptr();
    G_OBJECT_CLASS(nerla_nvidia_vision_sink_parent_class)->finalize(object);
}

static void nerla_nvidia_vision_sink_class_init(NerlaNVidiaVisionSinkClass* klass) {
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "NVIDIA 3D Vision Renderer", "Sink/Video",
                                          "Shows decoded frames with the stereo signature record",
                                          "Nerla");
    gst_element_class_add_static_pad_template(elementClass, &visionSinkTemplate);
    G_OBJECT_CLASS(klass)->finalize = nerla_nvidia_vision_sink_finalize;
    GST_VIDEO_SINK_CLASS(klass)->set_info = nerla_nvidia_vision_sink_set_info;
    GST_VIDEO_SINK_CLASS(klass)->show_frame = nerla_nvidia_vision_sink_show_frame;
}

static void nerla_nvidia_vision_sink_init(NerlaNVidiaVisionSink* self) {
    // Instance memory arrives as zeroed raw storage; placement new gives the shared_ptr a valid
    // empty state before anything assigns to it.
    new (&self->vision) std::shared_ptr<nerla::INVidiaVision>();
    gst_video_info_init(&self->info);
    gst_base_sink_set_sync(GST_BASE_SINK(self), TRUE);
}

namespace nerla {
namespace {

constexpr const char* kVisionSinkFactory = "nerlanvidiavision";

bool registerVisionSink() {
    static std::once_flag once;
    static bool registered = false;
    // call_once makes concurrent first calls register only once, and the outcome, including a
    // failure, is remembered and never retried.
    std::call_once(once, [] {
        registered = gst_element_register(nullptr, kVisionSinkFactory, GST_RANK_NONE,
                                          NERLA_TYPE_NVIDIA_VISION_SINK);
    });
    return registered;
}

}  // namespace

GstElement* makeNVidiaVisionSink(std::shared_ptr<INVidiaVision> vision) {
    if (!vision || !registerVisionSink()) {
        return nullptr;
    }
    GstElement* sink = gst_element_factory_make(kVisionSinkFactory, nullptr);
    if (sink) {
        // The vision is set after the element is constructed, so until then set_info and
        // show_frame treat a null vision as having nothing to draw.
        NERLA_NVIDIA_VISION_SINK(sink)->vision = std::move(vision);
    }
    // The converter in front lets formats outside the template's list reach the sink already
    // converted.
    return makeConvertingBin(kOwnVideoSinkName, sink);
}

}  // namespace nerla
