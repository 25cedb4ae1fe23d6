/*
 * A GStreamer bin that draws subtitles into one or both eye views of stereoscopic video. Video
 * enters a ghost sink pad, passes through two chained textoverlay elements and leaves by a ghost
 * src pad. A probe on the first overlay's input reads the video caps to place the overlays, and
 * for each buffer it gives both overlays the text of the cues showing at that buffer's stream
 * time. Cues come from the subtitle_sink pad as the stream delivers them and from files loaded
 * through the loader interface, all kept in the shared State.
 */
#include "tirrow/subtitle_renderer.h"

#include <memory>
#include <mutex>
#include <string>

#include "common/gst_ptr.h"
#include "nerla_subtitle.h"
#include "tirrow/cue_file.h"
#include "tirrow/cue_list.h"
#include "tirrow/log.h"

#define GST_CAT_DEFAULT tirrow_debug

namespace tirrow {
namespace {

constexpr int32_t kOk = 0;
constexpr auto kFail = static_cast<int32_t>(0x80004005);
constexpr auto kPointer = static_cast<int32_t>(0x80004003);

enum class Layout { Mono, SideBySide, TopBottom };

// The interleaved modes use the same overlay offsets as their packed counterparts. Any other
// string, including an empty one, means a single view.
Layout layoutFrom(const std::string& mode) {
    if (mode == "side-by-side" || mode == "column-interleaved") {
        return Layout::SideBySide;
    }
    if (mode == "top-bottom" || mode == "row-interleaved") {
        return Layout::TopBottom;
    }
    return Layout::Mono;
}

// What the streaming threads and the host share.
struct State {
    std::mutex lock;
    std::mutex placing;  // one placement of the overlays at a time, the latest last
    CueList cues;
    std::string requestedMode = "mono";  // the "multiview-mode" property
    int disparity = 0;                   // the "disparity" property
    std::string capsMode;                // the video caps' multiview-mode
    // Picture size from the video caps, zero until the first caps event.
    int width = 0;
    int height = 0;
    std::string shown;       // the text the overlays carry
    GstSegment textSegment;  // of the subtitle stream
    // The subtitle stream's caps format, used for each stream cue until the next caps event
    // changes it.
    std::string textFormat = "utf8";
};

}  // namespace
}  // namespace tirrow

// Instance struct: a bin holding the two overlays and the subtitle pad it adds itself, with a
// pointer to the State allocated in init and freed in finalize.
struct TirrowSubtitleRenderer {
    GstBin parent;
    GstElement* first;   // the whole picture, or the left or top view
    GstElement* second;  // the right or bottom view
    GstPad* subtitleSink;
    tirrow::State* state;
};

struct TirrowSubtitleRendererClass {
    GstBinClass parent_class;
};

static void tirrow_subtitle_renderer_loader_init(NerlaSubtitleLoaderInterface* iface);

G_DEFINE_TYPE_WITH_CODE(TirrowSubtitleRenderer, tirrow_subtitle_renderer, GST_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(NERLA_TYPE_SUBTITLE_LOADER,
                                              tirrow_subtitle_renderer_loader_init))

namespace tirrow {
namespace {

// Numbering starts at 1 because GObject reserves property id 0.
enum Property { PropertyMultiviewMode = 1, PropertyDisparity };

// Beyond any useful depth, even in pictures 4K wide.
constexpr int kMaxDisparity = 512;

GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) { I420, YV12, NV12, NV21, UYVY, YUY2, "
                    "BGRx, RGBx, xRGB, xBGR, BGRA, RGBA, ARGB, ABGR, RGB, BGR, Y444, Y42B }"));
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));
// The two formats cueMarkup knows: utf8 text is escaped, and pango-markup is passed as it is.
GstStaticPadTemplate subtitleTemplate = GST_STATIC_PAD_TEMPLATE(
    "subtitle_sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("text/x-raw, format = (string) { utf8, pango-markup }"));

// The subtitle pad is added straight to the renderer, so its parent is the renderer itself.
TirrowSubtitleRenderer* rendererOf(GstPad* pad) {
    return reinterpret_cast<TirrowSubtitleRenderer*>(GST_PAD_PARENT(pad));
}

// Places the two overlays for the layout in force: each view gets the text
// at the same place within the view, moved apart by the disparity so that
// it floats in front of the screen (positive) or behind it (negative). The
// first view's text moves right by the larger half, the second view's left
// by the smaller, so they end up exactly `disparity` pixels apart. A single
// view has no depth: its text stays where it is.
void placeOverlays(TirrowSubtitleRenderer* self) {
    State& state = *self->state;
    // placing is held across the reads and the g_object_set calls, so a caller that read newer
    // values cannot be overwritten by an earlier one. lock is held only while the values are
    // copied.
    std::lock_guard placing(state.placing);
    Layout layout;
    int width;
    int height;
    int disparity;
    {
        std::lock_guard guard(state.lock);
        layout = layoutFrom(state.requestedMode);
        // The property decides unless it names a single view; in that case the video caps decide.
        if (layout == Layout::Mono) {
            layout = layoutFrom(state.capsMode);
        }
        width = state.width;
        height = state.height;
        disparity = layout == Layout::Mono ? 0 : state.disparity;
    }
    // Both overlays centre their text on the whole picture. Side by side, a quarter width moves it
    // to each half's centre: at 1920 wide dx is 480, so the first moves 480 left and the second
    // 480 right. Top/bottom, the first moves up half the height, to the foot of the top view, and
    // the second stays at the foot of the bottom view.
    const int dx = layout == Layout::SideBySide ? width / 4 : 0;
    const int dy = layout == Layout::TopBottom ? height / 2 : 0;
    // Example: disparity 5 gives secondShift 2 and firstShift 3, so with dx 480 the first's deltax
    // is -477 and the second's 478. For -5, integer division gives -2 and -3, which moves the
    // texts the other way.
    const int secondShift = disparity / 2;
    const int firstShift = disparity - secondShift;
    g_object_set(self->first, "deltax", -dx + firstShift, "deltay", -dy, nullptr);
    g_object_set(self->second, "deltax", dx - secondShift, "deltay", 0, "silent",
                 layout == Layout::Mono, nullptr);
    GST_DEBUG_OBJECT(self, "views: %s, %dx%d, disparity %d",
                     layout == Layout::Mono         ? "one"
                     : layout == Layout::SideBySide ? "side by side"
                                                    : "top/bottom",
                     width, height, disparity);
}

GstPadProbeReturn onVideo(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<TirrowSubtitleRenderer*>(data);
    State& state = *self->state;
    // The probe sees both downstream events and buffers. Among the events only caps matter, and
    // every event is passed on.
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            {
                std::lock_guard guard(state.lock);
                // A field missing from the caps leaves the previous width or height in place.
                gst_structure_get_int(s, "width", &state.width);
                gst_structure_get_int(s, "height", &state.height);
                const gchar* mode = gst_structure_get_string(s, "multiview-mode");
                state.capsMode = mode ? mode : "";
            }
            // Called after lock is released, because placeOverlays takes lock itself and
            // std::mutex is not recursive.
            placeOverlays(self);
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) {
        return GST_PAD_PROBE_OK;
    }
    GstClockTime time = GST_BUFFER_PTS(buffer);
    // Cues are kept in stream time, so the buffer time goes through the sticky segment. If that
    // gives no valid time, the raw PTS is used.
    if (GstEvent* segmentEvent = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(segmentEvent, &segment);
        const GstClockTime streamTime =
            gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (GST_CLOCK_TIME_IS_VALID(streamTime)) {
            time = streamTime;
        }
        gst_event_unref(segmentEvent);
    }
    std::string text = state.cues.textAt(time);
    {
        std::lock_guard guard(state.lock);
        // The overlay text is set only when it changes, not on every frame, and it is set after
        // lock is released.
        if (text == state.shown) {
            return GST_PAD_PROBE_OK;
        }
        state.shown = text;
    }
    g_object_set(self->first, "text", text.c_str(), nullptr);
    g_object_set(self->second, "text", text.c_str(), nullptr);
    return GST_PAD_PROBE_OK;
}

GstFlowReturn onSubtitle(GstPad* pad, GstObject* /*parent*/, GstBuffer* buffer) {
    TirrowSubtitleRenderer* self = rendererOf(pad);
    State& state = *self->state;
    // Buffers without a timestamp are dropped. A cue's start is the PTS taken into the stream time
    // of the last segment event.
    if (GST_BUFFER_PTS_IS_VALID(buffer)) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            std::string text(reinterpret_cast<const char*>(map.data), map.size);
            gst_buffer_unmap(buffer, &map);
            while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) {
                text.pop_back();
            }
            Cue cue;
            std::string format;
            {
                std::lock_guard guard(state.lock);
                cue.start = gst_segment_to_stream_time(&state.textSegment, GST_FORMAT_TIME,
                                                       GST_BUFFER_PTS(buffer));
                format = state.textFormat;
            }
            // A PTS outside the segment converts to an invalid time, and that buffer is dropped.
            if (GST_CLOCK_TIME_IS_VALID(cue.start)) {
                cue.end =
                    cue.start + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer)
                                                                      : kOpenCueLength);
                cue.markup = cueMarkup(text, format);
                GST_LOG_OBJECT(self, "cue %" GST_TIME_FORMAT ": %s", GST_TIME_ARGS(cue.start),
                               cue.markup.c_str());
                state.cues.addStreamCue(std::move(cue));
            }
        }
    }
    // The chain function owns the buffer and always reports success, so upstream keeps streaming
    // whatever the buffer held.
    gst_buffer_unref(buffer);
    return GST_FLOW_OK;
}

gboolean onSubtitleEvent(GstPad* pad, GstObject* /*parent*/, GstEvent* event) {
    TirrowSubtitleRenderer* self = rendererOf(pad);
    State& state = *self->state;
    // Every event is consumed here and none travels further, since the subtitle path has no pad to
    // forward to.
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_SEGMENT: {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            std::lock_guard guard(state.lock);
            gst_segment_copy_into(segment, &state.textSegment);
            break;
        }
        case GST_EVENT_CAPS: {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            const gchar* format =
                gst_structure_get_string(gst_caps_get_structure(caps, 0), "format");
            std::lock_guard guard(state.lock);
            // Caps without a format fall back to utf8, so the text gets escaped.
            state.textFormat = format ? format : "utf8";
            break;
        }
        // Stream cues from before a flush or a new stream are dropped, while loaded cues stay.
        case GST_EVENT_FLUSH_STOP:
        case GST_EVENT_STREAM_START:
            // The stream sends its cues again from the new place.
            state.cues.clearStream();
            break;
        default:
            break;
    }
    gst_event_unref(event);
    return TRUE;
}

// Reset of the loader interface: drops every loaded cue but keeps the stream's.
int32_t resetLoaded(GObject* object) {
    auto* self = reinterpret_cast<TirrowSubtitleRenderer*>(object);
    if (!self || !self->state) {
        return kPointer;
    }
    self->state->cues.clearLoaded();
    return kOk;
}

// LoadSubtitle of the loader interface. It takes a NUL-terminated UTF-16 path and appends the
// file's cues to those already loaded, so files add up until Reset.
int32_t loadFile(GObject* object, const char16_t* path) {
    auto* self = reinterpret_cast<TirrowSubtitleRenderer*>(object);
    if (!self || !self->state || !path) {
        return kPointer;
    }
    plugin::GCharPtr name(
        g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(path), -1, nullptr, nullptr, nullptr));
    if (!name) {
        return kFail;
    }
    // The path is tried in the file-name encoding, and as UTF-8 if that conversion fails.
    plugin::GCharPtr local(g_filename_from_utf8(name.get(), -1, nullptr, nullptr, nullptr));
    auto cues = readCueFile(local ? local.get() : name.get());
    // kFail covers both unreadable files and files without cues.
    if (!cues) {
        return kFail;
    }
    GST_INFO_OBJECT(self, "%zu cues loaded from %s", cues->size(), name.get());
    self->state->cues.addLoaded(std::move(*cues));
    return kOk;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    auto* self = reinterpret_cast<TirrowSubtitleRenderer*>(object);
    switch (id) {
        case PropertyMultiviewMode: {
            const gchar* mode = g_value_get_string(value);
            std::lock_guard guard(self->state->lock);
            self->state->requestedMode = mode ? mode : "mono";
            break;
        }
        case PropertyDisparity: {
            std::lock_guard guard(self->state->lock);
            // GObject keeps the value within the param spec's range of plus or minus kMaxDisparity
            // before it reaches this code.
            self->state->disparity = g_value_get_int(value);
            break;
        }
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            return;
    }
    // The overlays are null when textoverlay could not be made, but the value is still stored.
    if (self->first && self->second) {
        placeOverlays(self);
    }
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    auto* self = reinterpret_cast<TirrowSubtitleRenderer*>(object);
    std::lock_guard guard(self->state->lock);
    switch (id) {
        case PropertyMultiviewMode:
            g_value_set_string(value, self->state->requestedMode.c_str());
            break;
        case PropertyDisparity:
            g_value_set_int(value, self->state->disparity);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
}

GstElement* makeOverlay(const char* name) {
    GstElement* overlay = gst_element_factory_make("textoverlay", name);
    if (overlay) {
        gst_util_set_object_arg(G_OBJECT(overlay), "halignment", "center");
        gst_util_set_object_arg(G_OBJECT(overlay), "valignment", "bottom");
        // With wait-text off, video passes without waiting on the overlay's own text pad, which
        // stays unlinked. Text reaches the overlay only through its text property.
        g_object_set(overlay, "font-desc", "Sans Bold 14", "draw-outline", TRUE, "wait-text", FALSE,
                     nullptr);
    }
    return overlay;
}

}  // namespace
}  // namespace tirrow

static void tirrow_subtitle_renderer_loader_init(NerlaSubtitleLoaderInterface* iface) {
    // Fills the loader interface's two function slots with the renderer's handlers.
    iface->Reset = tirrow::resetLoaded;
    iface->LoadSubtitle = tirrow::loadFile;
}

static void tirrow_subtitle_renderer_finalize(GObject* object) {
    // State is freed before chaining up to the parent finalize.
    auto* self = reinterpret_cast<TirrowSubtitleRenderer*>(object);
    delete self->state;  // GObject's instance boundary
    self->state = nullptr;
    G_OBJECT_CLASS(tirrow_subtitle_renderer_parent_class)->finalize(object);
}

static void tirrow_subtitle_renderer_class_init(TirrowSubtitleRendererClass* klass) {
    auto* object = G_OBJECT_CLASS(klass);
    object->finalize = tirrow_subtitle_renderer_finalize;
    object->set_property = tirrow::setProperty;
    object->get_property = tirrow::getProperty;
    g_object_class_install_property(
        object, tirrow::PropertyMultiviewMode,
        g_param_spec_string("multiview-mode", "Multiview mode",
                            "How the picture holds the eye views: mono, side-by-side or "
                            "top-bottom (else the video caps' multiview-mode counts)",
                            "mono",
                            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    // Marked mutable in PLAYING so the depth can change during playback, and setProperty re-places
    // the overlays at once.
    g_object_class_install_property(
        object, tirrow::PropertyDisparity,
        g_param_spec_int("disparity", "Disparity",
                         "Pixels between the text of the two eye views: positive moves the "
                         "first (left or top) view's text right and the second's left, so "
                         "it floats in front of the screen; 0 keeps it on the screen, a single "
                         "view always does",
                         -tirrow::kMaxDisparity, tirrow::kMaxDisparity, 0,
                         static_cast<GParamFlags>(G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING |
                                                  G_PARAM_STATIC_STRINGS)));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &tirrow::sinkTemplate);
    gst_element_class_add_static_pad_template(element, &tirrow::srcTemplate);
    gst_element_class_add_static_pad_template(element, &tirrow::subtitleTemplate);
    gst_element_class_set_static_metadata(
        element, "Tirrow Subtitle Renderer", "Filter/Editor/Video/Overlay/Subtitle",
        "Draws subtitles into both views of stereoscopic video", "Corvane");
}

static void tirrow_subtitle_renderer_init(TirrowSubtitleRenderer* self) {
    self->state = new tirrow::State();  // GObject's instance boundary
    // The subtitle segment starts as a default TIME segment, so cues converted before the first
    // segment event still get valid stream times.
    gst_segment_init(&self->state->textSegment, GST_FORMAT_TIME);
    self->first = tirrow::makeOverlay("First View Text");
    self->second = tirrow::makeOverlay("Second View Text");
    auto* klass = GST_ELEMENT_GET_CLASS(self);
    self->subtitleSink = gst_pad_new_from_template(
        gst_element_class_get_pad_template(klass, "subtitle_sink"), "subtitle_sink");
    gst_pad_set_chain_function(self->subtitleSink, tirrow::onSubtitle);
    gst_pad_set_event_function(self->subtitleSink, tirrow::onSubtitleEvent);
    // The subtitle pad is added before the overlay check, so the element accepts subtitles even
    // without overlays.
    gst_element_add_pad(GST_ELEMENT(self), self->subtitleSink);
    if (!self->first || !self->second) {
        GST_ERROR("textoverlay is missing");
        for (GstElement* overlay : {self->first, self->second}) {
            if (overlay) {
                gst_object_unref(gst_object_ref_sink(overlay));
            }
        }
        self->first = self->second = nullptr;
        // Without textoverlay no video pads are made, and the property setter skips placement.
        return;
    }
    // The second overlay starts silent, because the picture counts as a single view until the caps
    // or the property name two.
    g_object_set(self->second, "silent", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(self), self->first, self->second, nullptr);
    // Video passes through first and then second, so in a two-view layout each frame gets both
    // texts.
    gst_element_link_pads(self->first, "src", self->second, "video_sink");
    plugin::GstPtr<GstPad> sink(gst_element_get_static_pad(self->first, "video_sink"));
    plugin::GstPtr<GstPad> src(gst_element_get_static_pad(self->second, "src"));
    // The probe sees caps before any buffer, so the overlays are placed before any text is shown.
    gst_pad_add_probe(sink.get(),
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      tirrow::onVideo, self, nullptr);
    // Ghost pads expose the first overlay's input as the bin's sink and the second's output as its
    // src.
    gst_element_add_pad(GST_ELEMENT(self),
                        gst_ghost_pad_new_from_template(
                            "sink", sink.get(), gst_element_class_get_pad_template(klass, "sink")));
    gst_element_add_pad(GST_ELEMENT(self),
                        gst_ghost_pad_new_from_template(
                            "src", src.get(), gst_element_class_get_pad_template(klass, "src")));
}

namespace tirrow {

// Registers the element type under kRendererFactory once per process, after making sure GStreamer
// runs. Every later caller gets the result of that one attempt.
bool registerSubtitleRenderer() {
    if (!ensureGstreamer()) {
        return false;
    }
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        // A null plugin registers a static element, and rank none keeps autoplugging from choosing
        // it.
        registered = gst_element_register(nullptr, kRendererFactory, GST_RANK_NONE,
                                          tirrow_subtitle_renderer_get_type());
    });
    return registered;
}

}  // namespace tirrow
