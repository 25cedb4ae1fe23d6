#include "graph/source_feed.h"

#include <memory>
#include <mutex>
#include <vector>

#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "graph/collection_first.h"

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
            endTogether(pad);
        }
        if (gst_pad_link(pad, input.get()) != GST_PAD_LINK_OK) {
            GST_WARNING("cannot feed %s:%s to the decoder", GST_DEBUG_PAD_NAME(pad));
        }
    }

    // decodebin3 of GStreamer 1.22.0 takes parsed streams through an
    // identity each, held back until one of them carries a buffer; the
    // thread that lets them go drops any stream already ended (unblock_-
    // pending_input in gstdecodebin3-parse.c, "Removing EOS'd stream").
    // A stream ending while another stream's first buffer is still letting
    // them go (a file cut after a few packets) so loses its output without
    // an end: the channel never ends, and freeing the decoder crashes it
    // (reset_input removes that stream a second time, a null one). No
    // upstream report found as of 2026-12-13. The streams of a source end
    // together: an end waits, dropped, until every stream has ended, and is
    // sent again then; by that time every stream's first buffer is through.
    // Demuxers end all their streams at the end of the medium, so nothing
    // waits long.
    void endTogether(GstPad* pad) {
        {
            std::lock_guard guard(lock_);
            ++fed_;
        }
        // Held weakly: the feed holds the pads whose ends wait.
        gst_pad_add_probe(pad,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                       GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          &Feed::onEnd, new std::weak_ptr<Feed>(weak_from_this()),
                          [](gpointer feed) { delete static_cast<std::weak_ptr<Feed>*>(feed); });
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

    static GstPadProbeReturn onEnd(GstPad* pad, GstPadProbeInfo* info, gpointer feed) {
        const std::shared_ptr<Feed> live = static_cast<std::weak_ptr<Feed>*>(feed)->lock();
        return live ? live->ending(pad, info) : GST_PAD_PROBE_OK;
    }

    // Streaming threads; the ends held back are sent from the thread of the
    // last one.
    GstPadProbeReturn ending(GstPad* pad, GstPadProbeInfo* info) {
        const GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
        std::vector<GstPtr<GstPad>> release;
        {
            std::lock_guard guard(lock_);
            if (type == GST_EVENT_FLUSH_STOP) {
                std::erase_if(held_,
                              [pad](const GstPtr<GstPad>& held) { return held.get() == pad; });
                return GST_PAD_PROBE_OK;
            }
            if (type != GST_EVENT_EOS) {
                return GST_PAD_PROBE_OK;
            }
            if (held_.size() + 1 < fed_) {
                GST_DEBUG("%s:%s ended: held until the other streams end", GST_DEBUG_PAD_NAME(pad));
                held_.push_back(GstPtr<GstPad>(GST_PAD(gst_object_ref(pad))));
                return GST_PAD_PROBE_DROP;
            }
            release.swap(held_);
        }
        // Sent to the decoder's side: the source's pad keeps the end it dropped.
        for (const auto& held : release) {
            if (GstPtr<GstPad> peer{gst_pad_get_peer(held.get())}) {
                gst_pad_send_event(peer.get(), gst_event_new_eos());
            }
        }
        return GST_PAD_PROBE_OK;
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
    unsigned fed_ = 0;                  // the source's streams
    std::vector<GstPtr<GstPad>> held_;  // those whose ends wait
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

bool isParsebin(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory && g_strcmp0(GST_OBJECT_NAME(factory), "parsebin") == 0;
}

// decodebin3 makes a parsebin for a byte stream: its pads are the streams.
void onDecoderElement(GstBin* /*decoder*/, GstElement* element, gpointer feed) {
    if (isParsebin(element)) {
        g_signal_connect_data(element, "pad-added", G_CALLBACK(&onSplitStream),
                              new FeedRef(*static_cast<FeedRef*>(feed)), &releaseFeed,
                              static_cast<GConnectFlags>(0));
    }
}

void onExposedStream(GstElement* /*parser*/, GstPad* pad, gpointer /*unused*/) {
    if (GST_PAD_IS_SRC(pad)) {
        holdDataUntilCollection(pad);
    }
}

// The parsebin a demuxing source splits its medium with.
void onSourceElement(GstBin* /*source*/, GstElement* element, gpointer /*unused*/) {
    if (isParsebin(element)) {
        g_signal_connect(element, "pad-added", G_CALLBACK(&onExposedStream), nullptr);
    }
}

}  // namespace

void feedDecoder(GstElement* source, GstElement* decoder) {
    gboolean demuxed = FALSE;
    g_object_get(source, "parse-streams", &demuxed, nullptr);
    const auto feed = std::make_shared<Feed>(decoder, demuxed != FALSE);
    g_signal_connect_data(source, "pad-added", G_CALLBACK(&onSourcePad), new FeedRef(feed),
                          &releaseFeed, static_cast<GConnectFlags>(0));
    if (demuxed) {
        g_signal_connect(source, "element-added", G_CALLBACK(&onSourceElement), nullptr);
    } else {
        g_signal_connect_data(decoder, "element-added", G_CALLBACK(&onDecoderElement),
                              new FeedRef(feed), &releaseFeed, static_cast<GConnectFlags>(0));
    }
}

}  // namespace nerla
