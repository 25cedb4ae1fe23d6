// A user stream whose host answers hostile counts, read by the engine's
// memory source in a real GStreamer pipeline that decodes what it gets.
// Input: the container type (byte 0, mod 4), how the host states the length
// (byte 1), eight answer codes cycled over the reads, a byte whose bits
// refuse seeks in turn, then the medium's bytes. Demands: the pipeline
// stops when asked, never hangs; the host's length is asked once,
// no seek goes past the stated length, no read comes after close, and close
// comes exactly once, when the pipeline is gone.
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frame/log.h"
#include "fuzz_check.h"
#include "graph/mem_reader.h"
#include "graph/mem_source_offer.h"
#include "graph/user_stream.h"
#include "targets.h"
#include "wait_until.h"

// The engine's category, defined here as the reader's sources are built in
// without the rest of the engine.
GST_DEBUG_CATEGORY(nerla_graph_debug);

namespace nerlafuzz {
namespace {

// An end or an error comes well within this even on a loaded machine: the
// media are a few kilobytes at most.
constexpr auto kLimit = std::chrono::seconds(5);

struct Host {
    std::vector<uint8_t> bytes;
    uint64_t statedLength = 0;
    uint8_t answers[8] = {};
    uint8_t refusals = 0;

    std::mutex lock;
    uint64_t position = 0;
    unsigned reads = 0;
    unsigned seeks = 0;
    std::atomic<int> lengthCalls{0};
    std::atomic<int> closeCalls{0};
    std::atomic<int> readsAfterClose{0};
    std::atomic<int> seeksBeyond{0};
};

uint64_t NERLA_CALL hostLength(void* user) {
    auto* host = static_cast<Host*>(user);
    ++host->lengthCalls;
    return host->statedLength;
}

void NERLA_CALL hostClose(void* user) {
    ++static_cast<Host*>(user)->closeCalls;
}

void NERLA_CALL hostSeek(uint64_t position, void* user) {
    auto* host = static_cast<Host*>(user);
    if (position > host->statedLength) {
        ++host->seeksBeyond;
    }
    std::lock_guard guard(host->lock);
    // A refused seek leaves the host where it was.
    if (((host->refusals >> (host->seeks++ % 8)) & 1) == 0) {
        host->position = position;
    }
}

// Writes at most `count` bytes, and only bytes it has; the count it answers
// may be anything.
uint32_t NERLA_CALL hostRead(void* buffer, uint32_t count, void* user) {
    auto* host = static_cast<Host*>(user);
    if (host->closeCalls > 0) {
        ++host->readsAfterClose;
    }
    std::lock_guard guard(host->lock);
    const uint8_t code = host->answers[host->reads++ % 8];
    const uint64_t left =
        host->position < host->bytes.size() ? host->bytes.size() - host->position : 0;
    const auto whole = static_cast<uint32_t>(std::min<uint64_t>(count, left));
    uint32_t given = whole;
    uint32_t answer = whole;
    switch (code & 7) {
        case 2:  // short
            given = answer = std::min<uint32_t>(whole, (code >> 3) + 1);
            break;
        case 3:  // nothing
            given = answer = 0;
            break;
        case 4:  // more than asked, when it has something
            answer = whole == 0 ? 0 : count + (code >> 3) + 1;
            break;
        case 5:  // everything there is, claimed
            answer = whole == 0 ? 0 : std::numeric_limits<uint32_t>::max();
            break;
        case 6:  // less than it gave
            answer = whole / 2;
            break;
        default:
            break;
    }
    if (given > 0) {
        std::memcpy(buffer, host->bytes.data() + host->position, given);
    }
    host->position += given;
    return answer;
}

const NerlaUserFileCallbacks kCallbacks = {&hostClose, &hostLength, &hostRead, &hostSeek};

bool startGstreamer() {
    static const bool started = [] {
        gst_init(nullptr, nullptr);
        GST_DEBUG_CATEGORY_INIT(nerla_graph_debug, "nerlagraph", 0, "Nerla channels and graphs");
        // Game-music decoding crashes in libgme 0.6.3 (gme_tell on a file it
        // could not load, through gmedec of GStreamer 1.22.0) on a few bytes
        // that start with a KSS header: a library fault this run would only
        // find again and again, so that decoder is never picked here.
        if (GstElementFactory* gme = gst_element_factory_find("gmedec")) {
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(gme), GST_RANK_NONE);
            gst_object_unref(gme);
        }
        return nerla::registerMemReader();
    }();
    return started;
}

// Decodes whatever decodebin3 makes of the stream into sinks that take
// anything, as the engine's graph does with urisourcebin and decodebin3.
void onDecodedPad(GstElement*, GstPad* pad, gpointer data) {
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
        return;  // the sink pads asked of it
    }
    auto* bin = static_cast<GstBin*>(data);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add(bin, sink);
    gst_element_sync_state_with_parent(sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

void onSourcePad(GstElement*, GstPad* pad, gpointer data) {
    auto* decoder = static_cast<GstElement*>(data);
    GstPad* sinkPad = gst_element_request_pad_simple(decoder, "sink_%u");
    if (sinkPad) {
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    }
}

// True when the pipeline ended or failed within the limit.
bool runToEnd(const std::string& uri) {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("urisourcebin", nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin3", nullptr);
    FUZZ_CHECK(pipeline && source && decoder);
    g_object_set(source, "uri", uri.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, decoder, nullptr);
    g_signal_connect(source, "pad-added", G_CALLBACK(onSourcePad), decoder);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(onDecodedPad), pipeline);
    bool finished = false;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        finished = true;
    } else {
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, std::chrono::duration_cast<std::chrono::nanoseconds>(kLimit).count(),
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        finished = message != nullptr;
        if (message) {
            gst_message_unref(message);
        }
        gst_object_unref(bus);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return finished;
}

}  // namespace

int userStream(const uint8_t* data, size_t size) {
    FUZZ_CHECK(startGstreamer());
    if (size < 11) {
        return 0;
    }
    Host host;
    const int32_t container = data[0] % 4;
    host.bytes.assign(data + 11, data + size);
    const uint64_t length = host.bytes.size();
    switch (data[1] % 6) {
        case 1:
            host.statedLength = length / 2;
            break;
        case 2:
            host.statedLength = length + data[1] / 6 + 1;
            break;
        case 3:
            host.statedLength = 0;
            break;
        case 4:
            host.statedLength = std::numeric_limits<uint64_t>::max();
            break;
        case 5:
            host.statedLength = uint64_t{1} << 40;
            break;
        default:
            host.statedLength = length;
            break;
    }
    std::memcpy(host.answers, data + 2, 8);
    host.refusals = data[10];

    {
        nerla::MemorySourceOffer offer(std::make_unique<nerla::CUserStream>(&kCallbacks, &host),
                                       container);
        FUZZ_CHECK(host.lengthCalls == 1);
        // Neither end nor error is no fault of the reader's on its own:
        // parsebin (GStreamer 1.22.0) keeps back a demuxer's error raised
        // while it is being plugged (a cut FLV header does it), so the
        // pipeline waits. What must hold then is below: the pipeline stops,
        // and the stream is let go once.
        (void)runToEnd(offer.uri());
    }
    // The reader's worker lets the stream go once the pipeline is gone; a
    // stream no element took goes with the offer.
    FUZZ_CHECK(
        testwait::until([&] { return host.closeCalls.load() >= 1; }, std::chrono::seconds(10)));
    FUZZ_CHECK(host.closeCalls == 1);
    FUZZ_CHECK(host.lengthCalls == 1);
    FUZZ_CHECK(host.readsAfterClose == 0);
    FUZZ_CHECK(host.seeksBeyond == 0);
    return 0;
}

}  // namespace nerlafuzz
