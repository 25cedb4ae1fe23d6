#include "graph/graph_builder.h"

#include <string_view>

#include "codec/decoders.h"
#include "frame/log.h"
#include "frame/pipeline_branch.h"
#include "frame/x11_display.h"
#include "graph/graph_filters.h"
#include "graph/source_feed.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {
namespace {

enum class StreamKind { Audio, Video, Other };

StreamKind kindOf(GstPad* pad) {
    GstPtr<GstStream> stream(gst_pad_get_stream(pad));
    if (stream) {
        const GstStreamType type = gst_stream_get_stream_type(stream.get());
        if (type & GST_STREAM_TYPE_VIDEO) {
            return StreamKind::Video;
        }
        if (type & GST_STREAM_TYPE_AUDIO) {
            return StreamKind::Audio;
        }
    }
    CapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps) {
        caps.reset(gst_pad_query_caps(pad, nullptr));
    }
    if (caps && !gst_caps_is_empty(caps.get()) && !gst_caps_is_any(caps.get())) {
        const std::string_view name = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
        if (name.starts_with("video/")) {
            return StreamKind::Video;
        }
        if (name.starts_with("audio/")) {
            return StreamKind::Audio;
        }
    }
    return StreamKind::Other;
}

}  // namespace

GraphBuilder::GraphBuilder(GstPipeline* pipeline, StreamRouter& router)
    : pipeline_(pipeline), router_(router) {
    // Hosts may open without Nerla_Init.
    registerDecoders();
}

GraphBuilder::~GraphBuilder() {
    for (const auto& decoder : decoders_) {
        g_signal_handlers_disconnect_by_data(decoder.get(), this);
    }
    for (const auto& element : outputs_) {
        g_signal_handlers_disconnect_by_data(element.get(), this);
    }
}

void GraphBuilder::renderOutputs(GstElement* element) {
    {
        std::lock_guard guard(lock_);
        outputs_.push_back(refGst(element));
    }
    g_signal_connect(element, "pad-added", G_CALLBACK(&GraphBuilder::onOutputAdded), this);
    std::vector<GstPtr<GstPad>> unlinked;
    GstIterator* pads = gst_element_iterate_src_pads(element);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
        GstPad* pad = GST_PAD(g_value_get_object(&item));
        if (!gst_pad_is_linked(pad)) {
            unlinked.push_back(refGst(pad));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(pads);
    for (const auto& pad : unlinked) {
        renderPad(pad.get());
    }
}

void GraphBuilder::onOutputAdded(GstElement* /*element*/, GstPad* pad, gpointer self) {
    if (GST_PAD_IS_SRC(pad) && !gst_pad_is_linked(pad)) {
        static_cast<GraphBuilder*>(self)->renderPad(pad);
    }
}

void GraphBuilder::linkDvdOutputs(GstElement* navigator, GstElement* spu) {
    {
        std::lock_guard guard(lock_);
        outputs_.push_back(refGst(navigator));
        dvdSpu_ = refGst(spu);
    }
    g_signal_connect(navigator, "pad-added", G_CALLBACK(&GraphBuilder::onDvdOutputAdded), this);
}

void GraphBuilder::onDvdOutputAdded(GstElement* /*element*/, GstPad* pad, gpointer self) {
    if (GST_PAD_IS_SRC(pad) && !gst_pad_is_linked(pad)) {
        static_cast<GraphBuilder*>(self)->linkDvdOutput(pad);
    }
}

void GraphBuilder::linkDvdOutput(GstPad* pad) {
    GstElement* spu = nullptr;
    {
        std::lock_guard guard(lock_);
        spu = dvdSpu_.get();
    }
    const std::string_view name = GST_PAD_NAME(pad);
    if (name == "subpicture" || name == "video") {
        GstPtr<GstPad> input(
            gst_element_get_static_pad(spu, name == "video" ? "video" : "subpicture"));
        if (!input || gst_pad_link(pad, input.get()) != GST_PAD_LINK_OK) {
            GST_WARNING("cannot link the DVD's %s", GST_PAD_NAME(pad));
            return;
        }
        if (name == "subpicture") {
            return;
        }
        GstPtr<GstPad> picture(gst_element_get_static_pad(spu, "src"));
        link(picture.get());
        return;
    }
    link(pad);
}

// A decoder per output: it decodes what needs it, passes raw streams on,
// and announces its streams like the medium's own decoder.
void GraphBuilder::renderPad(GstPad* pad) {
    GstElement* decoder = gst_element_factory_make("decodebin3", nullptr);
    if (!decoder) {
        GST_ERROR("decodebin3 is missing");
        return;
    }
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&GraphBuilder::onPadAdded), this);
    {
        std::lock_guard guard(lock_);
        decoders_.push_back(refGst(decoder));
    }
    if (!gst_bin_add(GST_BIN(pipeline_), decoder)) {
        return;
    }
    GstPtr<GstPad> sink(gst_element_get_static_pad(decoder, "sink"));
    if (gst_pad_link(pad, sink.get()) != GST_PAD_LINK_OK) {
        GST_WARNING("cannot decode %s:%s", GST_DEBUG_PAD_NAME(pad));
        return;
    }
    router_.streamExpected();
    gst_element_sync_state_with_parent(decoder);
}

// decodebin3 (GStreamer 1.22) holds every stream's end until all its
// streams have drained out of it. A paused sink holding its preroll would
// keep its stream from draining, and a stream with nothing left after a seek
// (to the end of the medium) from ever reaching its sink: the queue takes
// the end of a stream behind the preroll. No upstream report found as of
// 2026-12-13.
GstPad* GraphBuilder::throughQueue(GstPad* pad, bool video) {
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    if (!queue || !gst_bin_add(GST_BIN(pipeline_), queue)) {
        return pad;
    }
    if (video) {
        // One decoded picture ahead (a 1080p one is 3 MB): events, the end
        // among them, pass a full queue.
        g_object_set(queue, "max-size-buffers", 1u, "max-size-bytes", 0u, "max-size-time",
                     guint64{0}, nullptr);
    }
    GstPtr<GstPad> sink(gst_element_get_static_pad(queue, "sink"));
    GstPtr<GstPad> src(gst_element_get_static_pad(queue, "src"));
    gst_element_sync_state_with_parent(queue);
    if (gst_pad_link(pad, sink.get()) != GST_PAD_LINK_OK) {
        gst_element_set_state(queue, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline_), queue);
        return pad;
    }
    return src.get();  // the queue keeps its pad
}

GstPad* GraphBuilder::throughPluginFilters(GstPad* pad) {
    if (!pluginFilters_) {
        return pad;
    }
    GstPad* current = pad;
    for (GstElement* filter : pluginFilters_->freeFilters()) {
        GstPtr<GstPad> sink(gst_element_get_static_pad(filter, "sink"));
        GstPtr<GstPad> src(gst_element_get_static_pad(filter, "src"));
        if (!sink || !src || gst_pad_is_linked(src.get())) {
            continue;
        }
        CapsPtr caps(gst_pad_get_current_caps(current));
        if (!caps) {
            caps.reset(gst_pad_query_caps(current, nullptr));
        }
        if (!caps) {
            continue;
        }
        const bool accepted = gst_caps_is_fixed(caps.get())
                                  ? gst_pad_query_accept_caps(sink.get(), caps.get())
                                  : gst_pad_can_link(current, sink.get());
        if (accepted && gst_pad_link(current, sink.get()) == GST_PAD_LINK_OK) {
            GST_DEBUG("stream passes plug-in filter %s", GST_OBJECT_NAME(filter));
            tellMultiviewMode(filter, multiviewMode_.c_str());
            gst_element_sync_state_with_parent(filter);
            current = src.get();  // the filter keeps its pad
        }
    }
    return current;
}

bool GraphBuilder::addSource(const std::string& uri, bool follow) {
    GstElement* source = gst_element_factory_make("urisourcebin", nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin3", nullptr);
    if (!source || !decoder) {
        GST_ERROR("urisourcebin or decodebin3 is missing");
        for (GstElement* element : {source, decoder}) {
            if (element) {
                gst_object_unref(gst_object_ref_sink(element));
            }
        }
        return false;
    }
    // A local source demuxes: its streams pass links of the engine's own. A
    // network source hands decodebin3 the byte stream: urisourcebin of
    // GStreamer 1.22 demuxing behind its download buffer crashed now and
    // then when the channel was freed (a segfault in gst_object_replace from
    // its state change to NULL, 1 free in 25; no upstream report found as of
    // 2026-12-13). Local files stay demuxed by urisourcebin: handed to
    // decodebin3 as a byte stream, a flushing seek right after another one
    // failed in about one run of four ("no playable streams" from qtdemux).
    // The feed ends a demuxing source's streams together (source_feed.cpp).
    const bool local = g_str_has_prefix(uri.c_str(), "file:");
    g_object_set(source, "uri", uri.c_str(), "parse-streams", local ? TRUE : FALSE, nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&GraphBuilder::onPadAdded), this);
    feedDecoder(source, decoder);
    {
        std::lock_guard guard(lock_);
        decoders_.push_back(refGst(decoder));
        sourceDecoders_.push_back(refGst(decoder));
    }
    if (!gst_bin_add(GST_BIN(pipeline_), decoder)) {
        gst_object_unref(gst_object_ref_sink(source));
        return false;
    }
    if (!gst_bin_add(GST_BIN(pipeline_), source)) {
        return false;
    }
    // The decoder takes streams before its source starts: the pipeline's
    // state change knows no order between elements not linked yet. The
    // pipeline is in READY or above.
    if (follow) {
        gst_element_sync_state_with_parent(decoder);
        gst_element_sync_state_with_parent(source);
    } else {
        gst_element_set_state(decoder, GST_STATE_PAUSED);
    }
    return true;
}

std::vector<GstElement*> GraphBuilder::sourceDecoders() {
    std::lock_guard guard(lock_);
    std::vector<GstElement*> decoders;
    for (const auto& decoder : sourceDecoders_) {
        decoders.push_back(decoder.get());
    }
    return decoders;
}

GstElement* GraphBuilder::ownVideoSink() {
    std::lock_guard guard(lock_);
    return ownVideoSink_.get();
}

void GraphBuilder::onPadAdded(GstElement* /*decoder*/, GstPad* pad, gpointer self) {
    // The decoder's request pads for more inputs are announced too.
    if (GST_PAD_IS_SRC(pad)) {
        static_cast<GraphBuilder*>(self)->link(pad);
    }
}

void GraphBuilder::link(GstPad* pad) {
    std::lock_guard guard(lock_);
    linkStream(pad);
    router_.streamLinked();
}

void GraphBuilder::linkStream(GstPad* pad) {
    const StreamKind kind = kindOf(pad);
    GST_DEBUG("decoded %s stream on %s:%s",
              kind == StreamKind::Audio ? "audio" : (kind == StreamKind::Video ? "video" : "other"),
              GST_DEBUG_PAD_NAME(pad));
    if (kind != StreamKind::Other) {
        pad = throughQueue(pad, kind == StreamKind::Video);
        pad = throughPluginFilters(pad);
    }
    if (kind == StreamKind::Audio) {
        if (GstPad* target = router_.claimAudioInput()) {
            // Decoders deliver any sample format; the channel's input takes a few.
            GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
            if (addAndLink(pad, convert, target)) {
                return;
            }
        }
    } else if (kind == StreamKind::Video) {
        GstPad* target = router_.claimVideoInput();
        if (!target) {
            target = ownVideoInput();
        }
        if (target && gst_pad_link(pad, target) == GST_PAD_LINK_OK) {
            return;
        }
    }
    if (kind == StreamKind::Other) {
        GstPad* subtitles = subtitleInput(pad);
        if (subtitles && gst_pad_link(pad, subtitles) == GST_PAD_LINK_OK) {
            GST_DEBUG("subtitle stream goes to %s", GST_OBJECT_NAME(GST_OBJECT_PARENT(subtitles)));
            return;
        }
    }
    GstPad* drop = dropInput(kind != StreamKind::Other);
    if (!drop || gst_pad_link(pad, drop) != GST_PAD_LINK_OK) {
        GST_WARNING("cannot link %s:%s anywhere", GST_DEBUG_PAD_NAME(pad));
    }
}

bool GraphBuilder::addAndLink(GstPad* pad, GstElement* element, GstPad* target) {
    if (!element || !gst_bin_add(GST_BIN(pipeline_), element)) {
        return false;
    }
    GstPtr<GstPad> sink(gst_element_get_static_pad(element, "sink"));
    GstPtr<GstPad> src(gst_element_get_static_pad(element, "src"));
    if (gst_pad_link(src.get(), target) != GST_PAD_LINK_OK) {
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline_), element);
        return false;
    }
    gst_element_sync_state_with_parent(element);
    return gst_pad_link(pad, sink.get()) == GST_PAD_LINK_OK;
}

GstPad* GraphBuilder::ownVideoInput() {
    if (ownVideoSink_) {
        return nullptr;  // the own sink shows one stream
    }
    // Like a graph's default renderer: a window of its own on a display,
    // real-time pacing without one.
    const bool display = X11Display::available();
    GstElement* sink = makeBranchBin("Video Renderer",
                                     display ? "videoconvert ! autovideosink name=\"Video Output\""
                                             : "fakesink name=\"Video Output\" sync=true");
    if (!sink || !gst_bin_add(GST_BIN(pipeline_), sink)) {
        return nullptr;
    }
    ownVideoSink_ = refGst(sink);
    gst_element_sync_state_with_parent(sink);
    GstPtr<GstPad> pad(gst_element_get_static_pad(sink, "sink"));
    return pad.get();  // the element keeps its pad alive
}

GstPad* GraphBuilder::subtitleInput(GstPad* pad) {
    GstPad* found = nullptr;
    GstIterator* elements = gst_bin_iterate_elements(GST_BIN(pipeline_));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstPtr<GstPad> input(gst_element_get_static_pad(element, "subtitle_sink"));
        if (input && !gst_pad_is_linked(input.get()) && gst_pad_can_link(pad, input.get())) {
            found = input.get();  // the element keeps its pad
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return found;
}

GstPad* GraphBuilder::dropInput(bool prerolls) {
    const std::string name = "Dropped Stream " + std::to_string(++dropCount_);
    GstElement* sink = gst_element_factory_make("fakesink", name.c_str());
    if (!sink) {
        return nullptr;
    }
    g_object_set(sink, "sync", FALSE, "async", prerolls ? TRUE : FALSE, nullptr);
    if (!prerolls) {
        // Not one of the pipeline's sinks: a sparse stream, taken as fast as
        // it comes, would answer the pipeline's position with its latest cue
        // and the end of stream would wait for it.
        GST_OBJECT_FLAG_UNSET(sink, GST_ELEMENT_FLAG_SINK);
    }
    if (!gst_bin_add(GST_BIN(pipeline_), sink)) {
        return nullptr;
    }
    gst_element_sync_state_with_parent(sink);
    GstPtr<GstPad> pad(gst_element_get_static_pad(sink, "sink"));
    return pad.get();
}

}  // namespace nerla
