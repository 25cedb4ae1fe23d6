/*
 * Defines a GStreamer video sink whose set_info and show_frame hand each negotiated format and
 * each buffer to one stream of a shared mixer, named by the id stored in the element. The GObject
 * instance embeds a C++ shared_ptr, so it is constructed in place in init and destroyed by hand in
 * finalize. The element type is registered once per process on the first makeMixLayerSink call,
 * and each sink is then wrapped by makeConvertingBin.
 */
#include "video/mixer/mix_layer_sink.h"

#include <gst/video/gstvideosink.h>
#include <gst/video/video.h>

#include <mutex>
#include <new>

#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "frame/pipeline_branch.h"
#include "video/mixer/mixing_shared.h"
#include "video/mixer/multi_vmr9_wizard.h"

#define GST_CAT_DEFAULT nerla_video_debug

G_BEGIN_DECLS
#define NERLA_TYPE_MIX_LAYER_SINK (nerla_mix_layer_sink_get_type())
G_DECLARE_FINAL_TYPE(NerlaMixLayerSink, nerla_mix_layer_sink, NERLA, MIX_LAYER_SINK, GstVideoSink)
G_END_DECLS

struct _NerlaMixLayerSink {
    GstVideoSink parent;
    // GObject allocates instances without running C++ constructors, hence the placement new in
    // init and the explicit destructor in finalize.
    std::shared_ptr<nerla::CMultiVMR9Wizard> wizard;  // constructed in place
    nerla::MixStreamId id;
    GstVideoInfo info;
};

G_DEFINE_TYPE(NerlaMixLayerSink, nerla_mix_layer_sink, GST_TYPE_VIDEO_SINK)

// The formats the frame planes carry as they come, in system memory.
static GstStaticPadTemplate mixLayerTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("{ I420, YV12, NV12, RGBx, RGBA, BGRx, BGRA }")));

static gboolean nerla_mix_layer_sink_set_info(GstVideoSink* sink, GstCaps*,
                                              const GstVideoInfo* info) {
    auto* self = NERLA_MIX_LAYER_SINK(sink);
    self->info = *info;
    // The window size passed on is the client rectangle's right and bottom, or 0 x 0 when there is
    // no window.
    if (self->wizard) {
        const std::optional<NerlaRect> area = nerla::MixingShared::instance().windowRect();
        self->wizard->SetStreamFormat(self->id, *info, area ? area->right : 0,
                                      area ? area->bottom : 0);
    }
    return TRUE;
}

static GstFlowReturn nerla_mix_layer_sink_show_frame(GstVideoSink* sink, GstBuffer* buffer) {
    auto* self = NERLA_MIX_LAYER_SINK(sink);
    if (self->wizard) {
        // A stream detached meanwhile drops its frames.
        self->wizard->PresentImage(self->id, self->info, buffer);
    }
    // Returns OK even without a mixer, so the pipeline keeps running.
    return GST_FLOW_OK;
}

// Frames are read in place wherever their planes lie.
static gboolean nerla_mix_layer_sink_propose_allocation(GstBaseSink*, GstQuery* query) {
    // With video meta allowed, upstream may hand over buffers with their own plane offsets and
    // strides.
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    return TRUE;
}

static void nerla_mix_layer_sink_finalize(GObject* object) {
    auto* self = NERLA_MIX_LAYER_SINK(object);
    // Drops this element's reference to the mixer before the parent finalises.
    self->wizard.~shared_ptr();
    G_OBJECT_CLASS(nerla_mix_layer_sink_parent_class)->finalize(object);
}

static void nerla_mix_layer_sink_class_init(NerlaMixLayerSinkClass* klass) {
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, nerla::kMixLayerSinkName, "Sink/Video",
                                          "Hands frames to a layer of the multi-layer mixer",
                                          "Nerla");
    gst_element_class_add_static_pad_template(elementClass, &mixLayerTemplate);
    G_OBJECT_CLASS(klass)->finalize = nerla_mix_layer_sink_finalize;
    GST_BASE_SINK_CLASS(klass)->propose_allocation = nerla_mix_layer_sink_propose_allocation;
    GST_VIDEO_SINK_CLASS(klass)->set_info = nerla_mix_layer_sink_set_info;
    GST_VIDEO_SINK_CLASS(klass)->show_frame = nerla_mix_layer_sink_show_frame;
}

static void nerla_mix_layer_sink_init(NerlaMixLayerSink* self) {
    new (&self->wizard) std::shared_ptr<nerla::CMultiVMR9Wizard>();
    self->id = 0;
    gst_video_info_init(&self->info);
    // Frames are shown at their timestamps on the pipeline clock.
    gst_base_sink_set_sync(GST_BASE_SINK(self), TRUE);
}

namespace nerla {
namespace {

constexpr const char* kMixLayerSinkFactory = "nerlamixlayersink";

bool registerMixLayerSink() {
    static std::once_flag once;
    static bool registered = false;
    // The outcome of the single attempt is kept; a failed registration is not retried.
    std::call_once(once, [] {
        registered = gst_element_register(nullptr, kMixLayerSinkFactory, GST_RANK_NONE,
                                          NERLA_TYPE_MIX_LAYER_SINK);
    });
    return registered;
}

}  // namespace

GstElement* makeMixLayerSink(std::shared_ptr<CMultiVMR9Wizard> wizard, MixStreamId id) {
    // A null mixer or an unregistered type yields null before any element is made.
    if (!wizard || !registerMixLayerSink()) {
        return nullptr;
    }
    GstElement* sink = gst_element_factory_make(kMixLayerSinkFactory, nullptr);
    if (sink) {
        // Set right after creation, before the element can receive caps or buffers.
        NERLA_MIX_LAYER_SINK(sink)->wizard = std::move(wizard);
        NERLA_MIX_LAYER_SINK(sink)->id = id;
    }
    return makeConvertingBin(kMixLayerSinkName, sink);
}

}  // namespace nerla
