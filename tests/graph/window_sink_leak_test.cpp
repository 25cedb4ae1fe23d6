// The X11 window sinks of 2D channels end with their channel: after many
// opens that fail and some that succeed, GStreamer's leaks tracer finds none
// of them alive. (The sanitizer's leak checker cannot tell: its suppressions
// keep GObject instances out of its reports.)
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "nerla.h"

namespace {

std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

GstTracer* leaksTracer() {
    GstTracer* found = nullptr;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* item = tracers; item; item = item->next) {
        if (!found && std::string(G_OBJECT_TYPE_NAME(item->data)) == "GstLeaksTracer") {
            found = GST_TRACER(gst_object_ref(item->data));
        }
    }
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

// Window sinks alive now, of every kind a 2D channel may have.
int liveSinks(GstTracer* tracer) {
    static const std::set<std::string> kSinks = {"GstXImageSink", "GstXvImageSink",
                                                 "GstGLImageSinkBin"};
    GstStructure* info = nullptr;
    g_signal_emit_by_name(tracer, "get-live-objects", &info);
    if (!info) {
        return -1;
    }
    int count = 0;
    const GValue* list = gst_structure_get_value(info, "live-objects-list");
    for (guint i = 0; list && i < gst_value_list_get_size(list); ++i) {
        const GstStructure* live = gst_value_get_structure(gst_value_list_get_value(list, i));
        const GValue* object = gst_structure_get_value(live, "object");
        if (object && kSinks.count(g_type_name(G_VALUE_TYPE(object))) != 0) {
            ++count;
        }
        // GStreamer 1.22's tracer puts each live object in the list without
        // a reference of its own (gstleaks.c, process_leak: it "takes
        // ownership" to avoid deadlocks), so freeing the list would drop one
        // of the elements' references: every element of a live channel then
        // ended disposed while still in its bin. One is taken for the list.
        if (object && G_VALUE_HOLDS_OBJECT(object)) {
            g_object_ref(g_value_get_object(object));
        }
    }
    gst_structure_free(info);
    return count;
}

class WindowSinkLeak : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Read when the engine starts GStreamer. Every element: a filter of
        // types not loaded yet is not reliable.
        setenv("GST_TRACERS", "leaks(filters=GstElement)", 1);
    }
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs in the test session";
        ASSERT_EQ(Nerla_Init(0, 0), 1);
        tracer_ = leaksTracer();
        ASSERT_NE(tracer_, nullptr) << "GStreamer's leaks tracer is not active";
    }
    void TearDown() override {
        if (tracer_) {
            gst_object_unref(tracer_);
        }
        Nerla_SetConfig(NERLA_CONFIG_VIDEO_RENDERER, 1);
        Nerla_Free();
    }
    GstTracer* tracer_ = nullptr;
};

TEST_F(WindowSinkLeak, FailedAndFreedOpensLeaveNoSinkAlive) {
    // Every renderer choice that puts an X11 sink behind a 2D channel.
    for (intptr_t renderer : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(testing::Message() << "renderer " << renderer);
        Nerla_SetConfig(NERLA_CONFIG_VIDEO_RENDERER, renderer);
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(Nerla_StreamCreateFile(fixture("missing.mp4").c_str(), 0, 0, 0), 0u);
            ASSERT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
        }
        EXPECT_EQ(liveSinks(tracer_), 0) << "after 20 failed opens";
        for (int i = 0; i < 3; ++i) {
            const NerlaHandle channel =
                Nerla_StreamCreateFile(fixture("video-only.mp4").c_str(), 0, 0, 0);
            ASSERT_NE(channel, 0u);
            // The count sees the sink of a live channel.
            EXPECT_EQ(liveSinks(tracer_), 1);
            EXPECT_EQ(Nerla_StreamFree(channel), 1);
        }
        EXPECT_EQ(liveSinks(tracer_), 0) << "after 3 channels freed";
    }
}

}  // namespace
