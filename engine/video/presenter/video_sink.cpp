/*
 * Defines a GStreamer video sink element that hands frames to a shared CAllocator, exposing it
 * through properties, a grab signal and the video overlay interface. Each instance holds a
 * heap-allocated shared_ptr. init creates it empty, makeVideoSink fills it and finalize deletes
 * it, and every callback reaches the presenter through presenterOf, which yields null until it is
 * filled. Caps go to InitializeDevice, frames to PresentImage or PrerollImage, and overlay calls
 * to window, position and repaint calls. makeVideoSinkBin puts videoconvert in front so other
 * formats arrive as one of the sink's caps.
 */
#include "video/presenter/video_sink.h"

#include <gst/video/gstvideosink.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <mutex>
#include <utility>

#include "frame/graph_messages.h"
#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "nerla.h"
#include "video/presenter/allocator.h"

#define GST_CAT_DEFAULT nerla_video_debug

// The formats the frame planes carry as they come.
#define NERLA_VIDEO_SINK_CAPS GST_VIDEO_CAPS_MAKE("{ I420, YV12, NV12, RGBx, RGBA, BGRx, BGRA }")

namespace {

// Property IDs start after PROP_0 because GObject reserves ID 0.
enum { PROP_0, PROP_VIEW_VALUE, PROP_FRAMES, PROP_SHOWN };

// clang-format off
constexpr char kViewValueBlurb[] =
    "Stereoscopic view value: mode " G_STRINGIFY(NERLA_VIEW_ORIGINAL) ".."
    G_STRINGIFY(NERLA_VIEW_GREEN_MAGENTA_DUBOIS) ", eye swap on " G_STRINGIFY(NERLA_VIEW_SWAP_ON)
    " or off " G_STRINGIFY(NERLA_VIEW_SWAP_OFF) ", eye factor x "
    G_STRINGIFY(NERLA_VIEW_EYE_FACTOR_SCALE) " from " G_STRINGIFY(NERLA_VIEW_EYE_FACTOR_BASE)
    "; reads the view mode";
// clang-format on

}  // namespace

G_BEGIN_DECLS
#define NERLA_TYPE_VIDEO_SINK (nerla_video_sink_get_type())
G_DECLARE_FINAL_TYPE(NerlaVideoSink, nerla_video_sink, NERLA, VIDEO_SINK, GstVideoSink)
G_END_DECLS

struct _NerlaVideoSink {
    GstVideoSink parent;
    std::shared_ptr<nerla::CAllocator>* presenter;
};

static void nerla_video_sink_overlay_init(GstVideoOverlayInterface* iface);

G_DEFINE_TYPE_WITH_CODE(NerlaVideoSink, nerla_video_sink, GST_TYPE_VIDEO_SINK,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_VIDEO_OVERLAY,
                                              nerla_video_sink_overlay_init))

static GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(NERLA_VIDEO_SINK_CAPS));

// Null until makeVideoSink sets a presenter, so every caller treats null as having no presenter.
static nerla::CAllocator* presenterOf(gpointer object) {
    auto* sink = NERLA_VIDEO_SINK(object);
    return sink->presenter && *sink->presenter ? sink->presenter->get() : nullptr;
}

static void nerla_video_sink_set_property(GObject* object, guint id, const GValue* value,
                                          GParamSpec* pspec) {
    nerla::CAllocator* presenter = presenterOf(object);
    switch (id) {
        case PROP_VIEW_VALUE:
            if (presenter) {
                presenter->SelectView(g_value_get_int(value));
            }
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
}

static void nerla_video_sink_get_property(GObject* object, guint id, GValue* value,
                                          GParamSpec* pspec) {
    nerla::CAllocator* presenter = presenterOf(object);
    switch (id) {
        case PROP_VIEW_VALUE:
            // Reads back only the view mode, not the whole value that was written.
            g_value_set_int(value, presenter ? presenter->view().mode : NERLA_VIEW_ORIGINAL);
            break;
        case PROP_FRAMES:
            g_value_set_uint64(value, presenter ? presenter->framesPresented() : 0);
            break;
        case PROP_SHOWN:
            g_value_set_uint64(value, presenter ? presenter->picturesShown() : 0);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
}

static gboolean nerla_video_sink_set_caps(GstBaseSink* base, GstCaps* caps) {
    GstVideoInfo info;
    nerla::CAllocator* presenter = presenterOf(base);
    if (!presenter || !gst_video_info_from_caps(&info, caps)) {
        return FALSE;
    }
    // Stored in the GstVideoSink fields, which the base class reads for the picture size.
    GST_VIDEO_SINK_WIDTH(base) = GST_VIDEO_INFO_WIDTH(&info);
    GST_VIDEO_SINK_HEIGHT(base) = GST_VIDEO_INFO_HEIGHT(&info);
    return presenter->InitializeDevice(info) ? TRUE : FALSE;
}

// A frame to show now, or (`held`) the one a paused pipeline holds: kept,
// and drawn once it is shown.
static GstFlowReturn handToPresenter(GstBaseSink* base, GstBuffer* buffer, bool held) {
    nerla::CAllocator* presenter = presenterOf(base);
    if (!presenter) {
        return GST_FLOW_ERROR;
    }
    // A frame that cannot be read only raises a warning. GST_FLOW_OK is still returned, so the
    // pipeline keeps running.
    const bool readable = held ? presenter->PrerollImage(buffer) : presenter->PresentImage(buffer);
    if (!readable) {
        GST_ELEMENT_WARNING(base, STREAM, DECODE, ("frame cannot be read"), (nullptr));
    }
    return GST_FLOW_OK;
}

static GstFlowReturn nerla_video_sink_show_frame(GstVideoSink* base, GstBuffer* buffer) {
    return handToPresenter(GST_BASE_SINK(base), buffer, false);
}

static GstFlowReturn nerla_video_sink_preroll(GstBaseSink* base, GstBuffer* buffer) {
    gboolean show = TRUE;
    // Follows the base sink's show-preroll-frame property. When it is off, the preroll buffer is
    // not handed on.
    g_object_get(base, "show-preroll-frame", &show, nullptr);
    return show ? handToPresenter(base, buffer, true) : GST_FLOW_OK;
}

// A random-access GL upload wants no buffer pool of ours: system memory.
static gboolean nerla_video_sink_propose_allocation(GstBaseSink*, GstQuery* query) {
    // Declaring video meta lets upstream send buffers with their own strides and plane offsets.
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    return TRUE;
}

// The presented picture drawn again offscreen at the target's size, or null.
static GstSample* nerla_video_sink_grab(NerlaVideoSink* sink) {
    nerla::CAllocator* presenter = presenterOf(sink);
    std::optional<nerla::CAllocator::Picture> picture =
        presenter ? presenter->GrabPresented() : std::nullopt;
    if (!picture) {
        return nullptr;
    }
    // The picture bytes are copied into a new buffer. gst_sample_new takes its own references, so
    // the smart pointers dropping theirs at return leaves the sample holding both; framerate 0/1
    // marks a single still picture.
    nerla::BufferPtr buffer(gst_buffer_new_memdup(picture->rgba.data(), picture->rgba.size()));
    nerla::CapsPtr caps(gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT, picture->width,
        "height", G_TYPE_INT, picture->height, "framerate", GST_TYPE_FRACTION, 0, 1, nullptr));
    return gst_sample_new(buffer.get(), caps.get(), nullptr, nullptr);
}

static void nerla_video_sink_finalize(GObject* object) {
    auto* sink = NERLA_VIDEO_SINK(object);
    // The expose handler holds this element's raw pointer, and the shared presenter can outlive
    // the element, so the handler is cleared first.
    if (*sink->presenter) {
        (*sink->presenter)->setExposeHandler({});
    }
    delete sink->presenter;  // the C object's C++ member
    sink->presenter = nullptr;
    G_OBJECT_CLASS(nerla_video_sink_parent_class)->finalize(object);
}

static void nerla_video_sink_class_init(NerlaVideoSinkClass* klass) {
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    GstBaseSinkClass* baseClass = GST_BASE_SINK_CLASS(klass);
    GstVideoSinkClass* videoClass = GST_VIDEO_SINK_CLASS(klass);

    objectClass->set_property = nerla_video_sink_set_property;
    objectClass->get_property = nerla_video_sink_get_property;
    objectClass->finalize = nerla_video_sink_finalize;
    // The range takes any non-negative value. SelectView decides what it means.
    g_object_class_install_property(
        objectClass, PROP_VIEW_VALUE,
        g_param_spec_int("view-value", "View value", kViewValueBlurb, 0, G_MAXINT,
                         NERLA_VIEW_ORIGINAL,
                         static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        objectClass, PROP_FRAMES,
        g_param_spec_uint64("frames-presented", "Frames presented",
                            "Frames presented (one held while paused counts before it is drawn)", 0,
                            G_MAXUINT64, 0,
                            static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        objectClass, PROP_SHOWN,
        g_param_spec_uint64("pictures-shown", "Pictures shown",
                            "Pictures put into a window on screen: frames and repaints", 0,
                            G_MAXUINT64, 0,
                            static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
    // The presented picture drawn again offscreen at the target's size (RGBA).
    g_signal_new_class_handler("grab-presented", G_TYPE_FROM_CLASS(klass),
                               static_cast<GSignalFlags>(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION),
                               G_CALLBACK(nerla_video_sink_grab), nullptr, nullptr, nullptr,
                               GST_TYPE_SAMPLE, 0);

    gst_element_class_set_static_metadata(elementClass, nerla::kVideoSinkName, "Sink/Video",
                                          "Presents frames through the stereoscopic scene",
                                          "Nerla");
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
    baseClass->set_caps = nerla_video_sink_set_caps;
    baseClass->propose_allocation = nerla_video_sink_propose_allocation;
    // Overriding the base sink's preroll hook sends preroll buffers through handToPresenter as
    // held, not through show_frame.
    baseClass->preroll = nerla_video_sink_preroll;
    videoClass->show_frame = nerla_video_sink_show_frame;
}

static void nerla_video_sink_init(NerlaVideoSink* sink) {
    // GObject instances are zero-filled C memory, so the C++ shared_ptr is constructed here
    // separately and starts empty.
    sink->presenter = new std::shared_ptr<nerla::CAllocator>();
}

static void nerla_video_sink_set_window_handle(GstVideoOverlay* overlay, guintptr handle) {
    // A handle of 0 is ignored, and the current window stays in use.
    if (nerla::CAllocator* presenter = presenterOf(overlay); presenter && handle) {
        presenter->SetVideoClippingWindow(handle);
    }
}

static void nerla_video_sink_set_render_rectangle(GstVideoOverlay* overlay, gint x, gint y,
                                                  gint width, gint height) {
    // Width and height become right and bottom edges: 10, 20, 640 x 480 gives {10, 20, 650, 500}.
    // A width or height of zero or less leaves the position unchanged.
    if (nerla::CAllocator* presenter = presenterOf(overlay); presenter && width > 0 && height > 0) {
        presenter->SetDevicePosition(NerlaRect{x, y, x + width, y + height});
    }
}

static void nerla_video_sink_expose(GstVideoOverlay* overlay) {
    if (nerla::CAllocator* presenter = presenterOf(overlay)) {
        presenter->RepaintVideo();
    }
}

static void nerla_video_sink_overlay_init(GstVideoOverlayInterface* iface) {
    iface->set_window_handle = nerla_video_sink_set_window_handle;
    iface->set_render_rectangle = nerla_video_sink_set_render_rectangle;
    iface->expose = nerla_video_sink_expose;
}

namespace nerla {

bool registerVideoSink() {
    static std::once_flag once;
    static bool registered = false;
    // call_once registers the type once across threads. Its result, success or failure, is
    // returned to every later caller.
    std::call_once(once, [] {
        // Registered without a plugin and at rank NONE, so autoplugging does not pick it. It is
        // made only by factory name.
        registered =
            ensureGstreamer() &&
            gst_element_register(nullptr, kVideoSinkFactory, GST_RANK_NONE, NERLA_TYPE_VIDEO_SINK);
    });
    return registered;
}

GstElement* makeVideoSink(std::shared_ptr<CAllocator> presenter, const char* name) {
    if (!presenter || !registerVideoSink()) {
        return nullptr;
    }
    GstElement* element = gst_element_factory_make(kVideoSinkFactory, name);
    if (!element) {
        return nullptr;
    }
    // The presenter becomes shared with the caller. The handler set next captures the raw element
    // pointer, which finalize clears again.
    auto* sink = NERLA_VIDEO_SINK(element);
    *sink->presenter = presenter;
    // An expose of the target asks the host for a repaint.
    presenter->setExposeHandler(
        [element] { gst_element_post_message(element, newRepaintMessage(GST_OBJECT(element))); });
    return element;
}

GstElement* makeVideoSinkBin(std::shared_ptr<CAllocator> presenter, const char* name,
                             const char* sinkName) {
    GstElement* bin = gst_bin_new(name);
    GstElement* convert = gst_element_factory_make("videoconvert", "Nerla Video Convert");
    GstElement* sink = makeVideoSink(std::move(presenter), sinkName);
    // On any failure, each element that was made gets ref_sink then unref, which frees a floating
    // new element too.
    if (!bin || !convert || !sink) {
        for (GstElement* element : {bin, convert, sink}) {
            if (element) {
                gst_object_unref(gst_object_ref_sink(element));
            }
        }
        return nullptr;
    }
    // The bin takes over the floating references of both children.
    gst_bin_add_many(GST_BIN(bin), convert, sink, nullptr);
    gst_element_link(convert, sink);
    // The ghost pad makes convert's sink the bin's sink. convertPad's own reference is dropped at
    // return, and the ghost pad keeps what it needs.
    GstPtr<GstPad> convertPad(gst_element_get_static_pad(convert, "sink"));
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", convertPad.get()));
    return bin;
}

}  // namespace nerla
