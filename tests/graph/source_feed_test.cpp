// The graph builder's source and decoder on their own: a medium whose streams
// all end before any data is answered with an error (decodebin3 alone stays
// silent and never prerolls), real media are not taken for one, and a medium
// cut short ends every time.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "graph/graph_builder.h"

namespace {

using nerla::GstPtr;

// Longer than opening any fixture takes, also in the slower sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
constexpr GstClockTime kNoHang = 60 * GST_SECOND;
#else
constexpr GstClockTime kNoHang = 20 * GST_SECOND;
#endif

// Takes no stream: everything decoded goes to the builder's own sinks (real-
// time fakesinks: the tests run without a display).
class NoInputs : public nerla::StreamRouter {
  public:
    GstPad* claimAudioInput() override { return nullptr; }
    GstPad* claimVideoInput() override { return nullptr; }
    void streamLinked() override {}
    void streamExpected() override {}
};

struct Outcome {
    bool prerolled = false;
    GstPtr<GstObject> errorSource;
    GQuark domain = 0;
};

// Builds the medium in a pipeline of its own and waits for the preroll or an
// error, whichever comes first.
Outcome build(const char* name) {
    unsetenv("DISPLAY");
    Outcome outcome;
    GstPtr<GstPipeline> pipeline(GST_PIPELINE(gst_object_ref_sink(gst_pipeline_new(nullptr))));
    NoInputs router;
    {
        nerla::GraphBuilder builder(pipeline.get(), router);
        gst_element_set_state(GST_ELEMENT(pipeline.get()), GST_STATE_READY);
        nerla::GCharPtr uri(
            gst_filename_to_uri((std::string(NERLA_FIXTURES "/") + name).c_str(), nullptr));
        EXPECT_TRUE(builder.addSource(uri.get(), false));
        gst_element_set_state(GST_ELEMENT(pipeline.get()), GST_STATE_PAUSED);
        GstPtr<GstBus> bus(gst_pipeline_get_bus(pipeline.get()));
        nerla::MessagePtr message(gst_bus_timed_pop_filtered(
            bus.get(), kNoHang,
            static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ASYNC_DONE) {
            outcome.prerolled = true;
        } else if (message) {
            GError* error = nullptr;
            gst_message_parse_error(message.get(), &error, nullptr);
            outcome.domain = error->domain;
            g_error_free(error);
            outcome.errorSource.reset(GST_OBJECT(gst_object_ref(GST_MESSAGE_SRC(message.get()))));
        }
        gst_element_set_state(GST_ELEMENT(pipeline.get()), GST_STATE_NULL);
    }
    return outcome;
}

// Plays the medium in a pipeline of its own; true when it ends or fails
// before the limit.
bool playsOut(const char* name) {
    unsetenv("DISPLAY");
    GstPtr<GstPipeline> pipeline(GST_PIPELINE(gst_object_ref_sink(gst_pipeline_new(nullptr))));
    NoInputs router;
    nerla::MessagePtr message;
    {
        nerla::GraphBuilder builder(pipeline.get(), router);
        gst_element_set_state(GST_ELEMENT(pipeline.get()), GST_STATE_READY);
        nerla::GCharPtr uri(
            gst_filename_to_uri((std::string(NERLA_FIXTURES "/") + name).c_str(), nullptr));
        EXPECT_TRUE(builder.addSource(uri.get(), false));
        gst_element_set_state(GST_ELEMENT(pipeline.get()), GST_STATE_PLAYING);
        GstPtr<GstBus> bus(gst_pipeline_get_bus(pipeline.get()));
        message.reset(gst_bus_timed_pop_filtered(
            bus.get(), kNoHang, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        gst_element_set_state(GST_ELEMENT(pipeline.get()), GST_STATE_NULL);
    }
    return message != nullptr;
}

TEST(SourceFeed, StreamsEndingBeforeAnyDataAreAnError) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    for (const char* name : {"cut-header.mkv", "cut-2pc.mkv"}) {
        SCOPED_TRACE(name);
        const Outcome outcome = build(name);
        EXPECT_FALSE(outcome.prerolled);
        ASSERT_NE(outcome.errorSource, nullptr) << "neither a preroll nor an error";
        EXPECT_EQ(outcome.domain, GST_STREAM_ERROR);
    }
}

TEST(SourceFeed, MediaWithDataPreroll) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    // Sound and picture, picture only, sound only, and a subtitle stream
    // without data before its cue.
    for (const char* name : {"sbs.mkv", "video-only.mp4", "audio.wav", "subtitles.mkv"}) {
        SCOPED_TRACE(name);
        const Outcome outcome = build(name);
        EXPECT_TRUE(outcome.prerolled);
        EXPECT_EQ(outcome.errorSource, nullptr);
    }
}

// Plays the medium many times; the runs without an end or an error.
int hungRuns(const char* name, int runs) {
    int hung = 0;
    for (int run = 0; run < runs; ++run) {
        hung += playsOut(name) ? 0 : 1;
    }
    return hung;
}

// Sound and picture cut at a tenth: each stream ends after a few packets,
// while decodebin3 may still be letting the streams' first buffers through.
// Without the feed ending the streams together such a file hung in about one
// run of five (no end ever posted) or crashed decodebin3 of GStreamer 1.22.0
// in reset_input when freed, so it is played many times.
TEST(SourceFeed, CutMediaEndEveryTime) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    constexpr int kRuns = 15;
    EXPECT_EQ(hungRuns("cut-10pc.mkv", kRuns), 0) << "runs without an end or an error";
}

// The same cut as MPEG-TS hung more rarely (2 runs in about 500).
TEST(SourceFeed, CutTransportStreamEndsEveryTime) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    constexpr int kRuns = 100;
    EXPECT_EQ(hungRuns("cut-10pc.ts", kRuns), 0) << "runs without an end or an error";
}

}  // namespace
