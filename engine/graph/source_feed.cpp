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
    explicit Feed(GstElement* decoder) : decoder_(refGst(decoder)) {}

    void link(GstPad* pad) {
        GstPtr<GstPad> input(gst_element_get_static_pad(decoder_.get(), "sink"));
        if (!input || gst_pad_is_linked(input.get())) {
            input.reset(gst_element_request_pad_simple(decoder_.get(), "sink_%u"));
        }
        if (!input) {
            GST_WARNING("the decoder takes no more streams");
            return;
        }
        {
            std::lock_guard guard(lock_);
            ++streams_;
        }
        // Watched before linking: nothing passes unseen.
        gst_pad_add_probe(pad,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                       GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                                       GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          &Feed::onItem, new std::shared_ptr<Feed>(shared_from_this()),
                          &Feed::release);
        if (gst_pad_link(pad, input.get()) != GST_PAD_LINK_OK) {
            GST_WARNING("cannot feed %s:%s to the decoder", GST_DEBUG_PAD_NAME(pad));
        }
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

    void reportEmpty(unsigned streams) {
        GST_INFO("%u streams ended before any data", streams);
        GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DEMUX,
                                            "The medium's streams end before any data.");
        GstMessage* message = gst_message_new_error(GST_OBJECT(decoder_.get()), error,
                                                    "every stream ended without a buffer");
        g_error_free(error);
        gst_element_post_message(decoder_.get(), message);
    }

    GstPtr<GstElement> decoder_;
    std::mutex lock_;
    unsigned streams_ = 0;
    unsigned ended_ = 0;
    bool data_ = false;
    bool reported_ = false;
};

void onSourcePad(GstElement* /*source*/, GstPad* pad, gpointer feed) {
    if (GST_PAD_IS_SRC(pad)) {
        (*static_cast<std::shared_ptr<Feed>*>(feed))->link(pad);
    }
}

}  // namespace

void feedDecoder(GstElement* source, GstElement* decoder) {
    g_signal_connect_data(
        source, "pad-added", G_CALLBACK(&onSourcePad),
        new std::shared_ptr<Feed>(std::make_shared<Feed>(decoder)),
        [](gpointer feed, GClosure*) { Feed::release(feed); }, static_cast<GConnectFlags>(0));
}

}  // namespace nerla
