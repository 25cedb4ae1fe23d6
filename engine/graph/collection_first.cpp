/*
 * Holds back the first data on a pad until a stream-collection event has passed it, or until a
 * time limit. A single probe sees both downstream events and buffers, and owns a CollectionGate
 * that is deleted when the probe goes. The collection event opens the gate. The first buffer
 * either finds the gate open or waits on its condition variable, then removes the probe.
 */
#include "graph/collection_first.h"

#include <condition_variable>
#include <mutex>

#include "frame/gst_ptr.h"
#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {
namespace {

class CollectionGate {
  public:
    explicit CollectionGate(std::chrono::milliseconds limit) : limit_(limit) {}

    // Streaming threads: the data's, and the one pushing the collection.
    GstPadProbeReturn pass(GstPad* pad, GstPadProbeInfo* info) {
        // Events are never held; they pass, and the probe stays.
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
            if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_STREAM_COLLECTION) {
                open();
            }
            return GST_PAD_PROBE_OK;
        }
        // A collection already stuck on the pad went by before the probe saw it, so there is no
        // wait.
        if (EventPtr known{gst_pad_get_sticky_event(pad, GST_EVENT_STREAM_COLLECTION, 0)}) {
            open();
            return GST_PAD_PROBE_REMOVE;
        }
        std::unique_lock guard(lock_);
        // After the timeout the data goes on anyway; either way the probe is removed, so later
        // data passes unchecked.
        if (!opened_ && !changed_.wait_for(guard, limit_, [this] { return opened_; })) {
            GST_WARNING("%s:%s: no stream collection came; data goes on without one",
                        GST_DEBUG_PAD_NAME(pad));
        }
        return GST_PAD_PROBE_REMOVE;
    }

  private:
    void open() {
        {
            std::lock_guard guard(lock_);
            opened_ = true;
        }
        changed_.notify_all();
    }

    const std::chrono::milliseconds limit_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool opened_ = false;
};

GstPadProbeReturn onItem(GstPad* pad, GstPadProbeInfo* info, gpointer gate) {
    return static_cast<CollectionGate*>(gate)->pass(pad, info);
}

}  // namespace

void holdDataUntilCollection(GstPad* pad, std::chrono::milliseconds limit) {
    gst_pad_add_probe(
        pad,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                     GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &onItem, new CollectionGate(limit),
        [](gpointer gate) { delete static_cast<CollectionGate*>(gate); });
}

}  // namespace nerla
