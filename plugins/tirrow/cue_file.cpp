/*
 * Reads a subtitle file into cues, trying it first as an ASS/SSA script. Otherwise it builds a
 * filesrc, subparse and fakesink pipeline and lets onHandoff turn each buffer reaching the sink
 * into a cue in a local vector. It then waits on the bus for the end of the stream or an error.
 * The vector is read only after the pipeline is back in the NULL state, which stops the streaming
 * thread that fills it.
 */
#include "tirrow/cue_file.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "common/gst_ptr.h"
#include "tirrow/ass_events.h"
#include "tirrow/log.h"

#define GST_CAT_DEFAULT tirrow_debug

namespace tirrow {
namespace {

// How long readCueFile waits for the whole file to pass through subparse before giving up.
constexpr GstClockTime kReadLimit = 10 * GST_SECOND;

void onHandoff(GstElement* /*sink*/, GstBuffer* buffer, GstPad* pad, gpointer data) {
    auto* cues = static_cast<std::vector<Cue>*>(data);
    if (!GST_BUFFER_PTS_IS_VALID(buffer)) {
        return;
    }
    // Buffers count as plain UTF-8 unless the sink pad's caps name another format, such as
    // pango-markup, which cueMarkup passes through unescaped.
    std::string format = "utf8";
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        if (const gchar* value =
                gst_structure_get_string(gst_caps_get_structure(caps, 0), "format")) {
            format = value;
        }
        gst_caps_unref(caps);
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return;
    }
    std::string text(reinterpret_cast<const char*>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    Cue cue;
    cue.start = GST_BUFFER_PTS(buffer);
    // Without a duration the cue lasts kOpenCueLength. Cues added with addLoaded are never
    // shortened later, because only addStreamCue does that.
    cue.end = cue.start +
              (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : kOpenCueLength);
    cue.markup = cueMarkup(text, format);
    cues->push_back(std::move(cue));
}

// An ASS/SSA script, which subparse does not read.
std::optional<std::vector<Cue>> readScript(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Only the first 64 KiB is checked for the [Script Info] marker. A file that cannot be opened
    // reads as empty and falls through to subparse.
    std::string head(64 * 1024, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    if (head.find("[Script Info]") == std::string::npos) {
        return std::nullopt;
    }
    std::string script = head + std::string(std::istreambuf_iterator<char>(file), {});
    std::vector<Cue> cues = assCues(script);
    if (cues.empty()) {
        return std::nullopt;
    }
    return cues;
}

}  // namespace

std::optional<std::vector<Cue>> readCueFile(const std::string& path) {
    if (auto script = readScript(path)) {
        GST_DEBUG("%zu dialogue lines from %s", script->size(), path.c_str());
        return script;
    }
    if (!ensureGstreamer()) {
        return std::nullopt;
    }
    GstElement* pipeline = gst_pipeline_new("Tirrow subtitle file");
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* parser = gst_element_factory_make("subparse", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    // The pipeline's floating reference is sunk and taken over by owner.
    plugin::GstPtr<GstElement> owner(GST_ELEMENT(gst_object_ref_sink(pipeline)));
    if (!source || !parser || !sink) {
        GST_ERROR("filesrc, subparse or fakesink is missing");
        for (GstElement* element : {source, parser, sink}) {
            if (element) {
                // Elements not yet in a bin are still floating, so they are sunk before the unref
                // that frees them.
                gst_object_unref(gst_object_ref_sink(element));
            }
        }
        return std::nullopt;
    }
    gst_bin_add_many(GST_BIN(pipeline), source, parser, sink, nullptr);
    if (!gst_element_link_many(source, parser, sink, nullptr)) {
        return std::nullopt;
    }
    std::vector<Cue> cues;
    g_object_set(source, "location", path.c_str(), nullptr);
    // With sync off, the fakesink does not wait for the clock, so the file is read as fast as
    // subparse produces cues.
    g_object_set(sink, "signal-handoffs", TRUE, "sync", FALSE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), &cues);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    plugin::GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus.get(), kReadLimit, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // A timeout gives a null message and counts as incomplete, as does an error message.
    const bool complete = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end && !complete) {
        GError* error = nullptr;
        gst_message_parse_error(end, &error, nullptr);
        GST_INFO("cannot read subtitles from %s: %s", path.c_str(), error ? error->message : "?");
        g_clear_error(&error);
    }
    if (end) {
        gst_message_unref(end);
    }
    // Stopping the pipeline ends the handoff calls before cues is read or goes out of scope.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (!complete || cues.empty()) {
        return std::nullopt;
    }
    GST_DEBUG("%zu cues from %s", cues.size(), path.c_str());
    return cues;
}

}  // namespace tirrow
