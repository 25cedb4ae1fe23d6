#include "graph/source_feed.h"

#include <memory>
#include <mutex>

#include "frame/gst_ptr.h"
#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {
namespace {

class Feed : public std::enable_shared_from_this<Feed> {
  public:
    // The decoder is held weakly: it holds the feed through its signals
    // and the probes on its parser's pads.
    Feed(GstElement* decoder, bool demuxed) : demuxed_(demuxed) {
        g_weak_ref_init(&decoder_, decoder);
    }
    ~Feed() { g_weak_ref_clear(&decoder_); }
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    // Links a pad of the source to the decoder. A demuxing source's pads
    // are the streams; a byte stream is watched where decodebin3's own
    // parsebin splits it.
    void link(GstPad* pad) {
        GstPtr<GstElement> decoder(liveDecoder());
        if (!decoder) {
            return;
        }
        GstPtr<GstPad> input(gst_element_get_static_pad(decoder.get(), "sink"));
        if (!input || gst_pad_is_linked(input.get())) {
            input.reset(gst_element_request_pad_simple(decoder.get(), "sink_%u"));
        }
        if (!input) {
            GST_WARNING("the decoder takes no more streams");
            return;
        }
        // Watched before linking: nothing passes unseen.
        if (demuxed_) {
            watch(pad);
        }
        if (gst_pad_link(pad, input.get()) != GST_PAD_LINK_OK) {
            GST_WARNING("cannot feed %s:%s to the decoder", GST_DEBUG_PAD_NAME(pad));
        }
    }

    void watch(GstPad* pad) {
        {
            std::lock_guard guard(lock_);
            ++streams_;
        }
        gst_pad_add_probe(pad,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                       GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                                       GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          &Feed::onItem, new std::shared_ptr<Feed>(shared_from_this()),
                          &Feed::release);
    }

    static void release(gpointer feed) { delete static_cast<std::shared_ptr<Feed>*>(feed); }

  private:
    static GstPadProbeReturn onItem(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer feed) {
        return (*static_cast<std::shared_ptr<Feed>*>(feed))->passed(info);
    }

    // Streaming threads. Once data has passed anywhere, or this stream has
    // ended, there is nothing more to see on it.
    GstPadProbeReturn passed(GstPadProbeInfo* info) {
        if (GST_PAD_PROBE_INFO_TYPE(info) &
            (GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST)) {
            std::lock_guard guard(lock_);
            data_ = true;
            return GST_PAD_PROBE_REMOVE;
        }
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS) {
            std::lock_guard guard(lock_);
            return data_ ? GST_PAD_PROBE_REMOVE : GST_PAD_PROBE_OK;
        }
        bool empty = false;
        unsigned streams = 0;
        {
            std::lock_guard guard(lock_);
            ++ended_;
            empty = !data_ && !reported_ && ended_ >= streams_;
            reported_ = reported_ || empty;
            streams = streams_;
        }
        if (empty) {
            reportEmpty(streams);
        }
        return GST_PAD_PROBE_REMOVE;
    }

    GstElement* liveDecoder() { return static_cast<GstElement*>(g_weak_ref_get(&decoder_)); }

    void reportEmpty(unsigned streams) {
        GstPtr<GstElement> decoder(liveDecoder());
        if (!decoder) {
            return;
        }
        GST_INFO("%u streams ended before any data", streams);
        GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX,
                                            "The medium's streams end before any data.");
        GstMessage* message = gst_message_new_error(GST_OBJECT(decoder.get()), error,
                                                    "every stream ended without a buffer");
        g_error_free(error);
        gst_element_post_message(decoder.get(), message);
    }

    const bool demuxed_;
    GWeakRef decoder_;
    std::mutex lock_;
    unsigned streams_ = 0;
    unsigned ended_ = 0;
    bool data_ = false;
    bool reported_ = false;
};

using FeedRef = std::shared_ptr<Feed>;

void releaseFeed(gpointer feed, GClosure* /*closure*/) {
    Feed::release(feed);
}

void onSourcePad(GstElement* /*source*/, GstPad* pad, gpointer feed) {
    if (GST_PAD_IS_SRC(pad)) {
        (*static_cast<FeedRef*>(feed))->link(pad);
    }
}

GQuark endedQuark() {
    static const GQuark quark = g_quark_from_static_string("nerla-stream-ended");
    return quark;
}

// A stream that has ended takes no new start until it is flushed (a seek).
// parsebin of GStreamer 1.22.0 now and then sends its input's stream-start
// once more on its pads after their ends (a stale group id); decodebin3
// then takes the slot for a new stream that never ends, and holds back the
// end of every other stream: a file cut at a tenth stopped at its last
// picture in about one run of thirty, no end ever posted. No upstream
// report found as of 2026-12-13. Streaming threads: the events are
// serialized on the pad.
GstPadProbeReturn holdEnd(GstPad* pad, GstPadProbeInfo* info, gpointer /*unused*/) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_EOS:
            g_object_set_qdata(G_OBJECT(pad), endedQuark(), GINT_TO_POINTER(1));
            break;
        case GST_EVENT_FLUSH_STOP:
            g_object_set_qdata(G_OBJECT(pad), endedQuark(), nullptr);
            break;
        case GST_EVENT_STREAM_START:
            if (g_object_get_qdata(G_OBJECT(pad), endedQuark())) {
                GST_INFO("%s:%s: a new start after the end dropped", GST_DEBUG_PAD_NAME(pad));
                return GST_PAD_PROBE_DROP;
            }
            break;
        default:
            break;
    }
    return GST_PAD_PROBE_OK;
}

// Watched inside parsebin, on the pad its ghost pad shows: decodebin3's own
// probe on the ghost pad drops the end of a stream not linked yet.
void onSplitStream(GstElement* /*parser*/, GstPad* pad, gpointer feed) {
    if (!GST_PAD_IS_SRC(pad)) {
        return;
    }
    GstPtr<GstPad> target(GST_IS_GHOST_PAD(pad) ? gst_ghost_pad_get_target(GST_GHOST_PAD(pad))
                                                : nullptr);
    GstPad* stream = target ? target.get() : pad;
    gst_pad_add_probe(stream,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &holdEnd, nullptr, nullptr);
    (*static_cast<FeedRef*>(feed))->watch(stream);
}

// decodebin3 makes a parsebin for a byte stream: its pads are the streams.
void onDecoderElement(GstBin* /*decoder*/, GstElement* element, gpointer feed) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "parsebin") == 0) {
        g_signal_connect_data(element, "pad-added", G_CALLBACK(&onSplitStream),
                              new FeedRef(*static_cast<FeedRef*>(feed)), &releaseFeed,
                              static_cast<GConnectFlags>(0));
    }
}

}  // namespace

void feedDecoder(GstElement* source, GstElement* decoder) {
    gboolean demuxed = FALSE;
    g_object_get(source, "parse-streams", &demuxed, nullptr);
    const auto feed = std::make_shared<Feed>(decoder, demuxed != FALSE);
    g_signal_connect_data(source, "pad-added", G_CALLBACK(&onSourcePad), new FeedRef(feed),
                          &releaseFeed, static_cast<GConnectFlags>(0));
    if (!demuxed) {
        g_signal_connect_data(decoder, "element-added", G_CALLBACK(&onDecoderElement),
                              new FeedRef(feed), &releaseFeed, static_cast<GConnectFlags>(0));
    }
}

}  // namespace nerla
