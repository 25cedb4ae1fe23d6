// Data on a pad waits for its stream collection: a buffer pushed before the
// collection (which another thread pushes) reaches the peer after it.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/gst_ptr.h"
#include "graph/collection_first.h"
#include "wait_until.h"

namespace {

using namespace std::chrono_literals;

// A source pad linked to a sink pad that notes what reaches it, in order.
class LinkedPads {
  public:
    // Both pads are sunk so the GstPtr members own them, and the static sink callbacks find this
    // object through the pad's element-private pointer. The pads are activated before linking.
    // Then stream-start and a time segment are pushed, so later buffers follow the sticky events
    // GStreamer expects ahead of data.
    LinkedPads()
        : src_(GST_PAD(gst_object_ref_sink(gst_pad_new("src", GST_PAD_SRC)))),
          sink_(GST_PAD(gst_object_ref_sink(gst_pad_new("sink", GST_PAD_SINK)))) {
        gst_pad_set_element_private(sink_.get(), this);
        gst_pad_set_chain_function(sink_.get(), &LinkedPads::onBuffer);
        gst_pad_set_event_function(sink_.get(), &LinkedPads::onEvent);
        gst_pad_set_active(src_.get(), TRUE);
        gst_pad_set_active(sink_.get(), TRUE);
        EXPECT_EQ(gst_pad_link(src_.get(), sink_.get()), GST_PAD_LINK_OK);
        gst_pad_push_event(src_.get(), gst_event_new_stream_start("film"));
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_push_event(src_.get(), gst_event_new_segment(&segment));
    }
    // Deactivates both pads before the members release them.
    ~LinkedPads() {
        gst_pad_set_active(src_.get(), FALSE);
        gst_pad_set_active(sink_.get(), FALSE);
    }
    // Copies are deleted because the sink pad holds a raw pointer to this object.
    LinkedPads(const LinkedPads&) = delete;
    LinkedPads& operator=(const LinkedPads&) = delete;

    GstPad* src() { return src_.get(); }

    GstFlowReturn pushBuffer() {
        return gst_pad_push(src_.get(), gst_buffer_new_allocate(nullptr, 16, nullptr));
    }

    // Pushes an empty collection. The event takes its own reference, and the GstPtr drops the one
    // from creation.
    void pushCollection() {
        nerla::GstPtr<GstStreamCollection> collection(gst_stream_collection_new(nullptr));
        gst_pad_push_event(src_.get(), gst_event_new_stream_collection(collection.get()));
    }

    // Returns a copy under the lock, since the sink callbacks may be noting on a pushing thread at
    // the same moment.
    std::vector<std::string> seen() {
        std::lock_guard guard(lock_);
        return seen_;
    }

  private:
    static LinkedPads* self(GstPad* pad) {
        return static_cast<LinkedPads*>(gst_pad_get_element_private(pad));
    }
    // Records each buffer in arrival order. The chain function owns the buffer, so it unrefs it.
    static GstFlowReturn onBuffer(GstPad* pad, GstObject* /*parent*/, GstBuffer* buffer) {
        self(pad)->note("buffer");
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    // Only collections are noted. Stream-start and segment are accepted without a note, so seen_
    // holds just buffers and collections.
    static gboolean onEvent(GstPad* pad, GstObject* /*parent*/, GstEvent* event) {
        if (GST_EVENT_TYPE(event) == GST_EVENT_STREAM_COLLECTION) {
            self(pad)->note("collection");
        }
        gst_event_unref(event);
        return TRUE;
    }
    void note(const char* what) {
        std::lock_guard guard(lock_);
        seen_.emplace_back(what);
    }

    nerla::GstPtr<GstPad> src_;
    nerla::GstPtr<GstPad> sink_;
    std::mutex lock_;
    std::vector<std::string> seen_;
};

// Notes that data has reached the pad; added before the gate, it runs first.
GstPadProbeReturn noteArrival(GstPad* /*pad*/, GstPadProbeInfo* /*info*/, gpointer arrived) {
    static_cast<std::atomic<bool>*>(arrived)->store(true);
    // Returning OK lets the buffer go on to the gate's probe. This probe only proves that the push
    // has reached the pad.
    return GST_PAD_PROBE_OK;
}

const std::vector<std::string> kCollectionFirst{"collection", "buffer"};

class CollectionFirst : public testing::Test {
  protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

// The buffer is pushed on its own thread because the gate blocks that push. Waiting for the
// arrival flag first makes sure seen() is checked while the buffer is held, not before it was
// pushed. The collection pushed from this thread then lets it through, and the join waits for that
// push to return.
TEST_F(CollectionFirst, DataWaitsForTheCollectionAnotherThreadPushes) {
    LinkedPads pads;
    std::atomic<bool> arrived{false};
    gst_pad_add_probe(pads.src(), GST_PAD_PROBE_TYPE_BUFFER, &noteArrival, &arrived, nullptr);
    nerla::holdDataUntilCollection(pads.src(), 60s);
    std::thread data([&pads] { EXPECT_EQ(pads.pushBuffer(), GST_FLOW_OK); });
    ASSERT_TRUE(testwait::until([&arrived] { return arrived.load(); }));
    EXPECT_TRUE(pads.seen().empty());
    pads.pushCollection();
    data.join();
    EXPECT_EQ(pads.seen(), kCollectionFirst);
}

// A buffer after the collection is not held. The check allows 30 s against the 60 s limit, so a
// push held to the limit would fail it.
TEST_F(CollectionFirst, DataAfterTheCollectionPassesAtOnce) {
    LinkedPads pads;
    nerla::holdDataUntilCollection(pads.src(), 60s);
    pads.pushCollection();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pads.pushBuffer(), GST_FLOW_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(pads.seen(), kCollectionFirst);
}

// A stream no collection ever comes for still flows, after the limit.
TEST_F(CollectionFirst, WithoutACollectionDataGoesOnAfterTheLimit) {
    LinkedPads pads;
    // With a 20 ms limit and no collection, held data is let through with GST_FLOW_OK, not dropped
    // or failed.
    nerla::holdDataUntilCollection(pads.src(), 20ms);
    EXPECT_EQ(pads.pushBuffer(), GST_FLOW_OK);
    EXPECT_EQ(pads.pushBuffer(), GST_FLOW_OK);
    EXPECT_EQ(pads.seen(), (std::vector<std::string>{"buffer", "buffer"}));
}

}  // namespace
