// Extra output windows: ids, the "Infinite TEE", renderer types, removal,
// and video in every window.
#include <gtest/gtest.h>

#include <string_view>

#include "renderer_fixture.h"
#include "video/renderer/null_video_sink.h"

namespace {

using namespace renderers;

// Counts the elements anywhere in the channel's graph, nested bins included, whose factory name
// equals the null video sink's factory name. Elements without a factory are skipped.
int nullSinks(NerlaHandle channel) {
    int count = 0;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(Nerla_GetGraph(channel)));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElementFactory* factory =
            gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        if (factory && std::string_view(GST_OBJECT_NAME(factory)) == nerla::kNullVideoSinkFactory) {
            ++count;
        }
        // Resetting drops the value's reference to the element before the next call fills it
        // again. The g_value_unset after the loop clears it for good.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return count;
}

bool hasTee(NerlaHandle channel) {
    // gst_bin_get_by_name returns a new reference. It is released at once, so only whether an
    // element of that name exists is reported.
    GstElement* tee = gst_bin_get_by_name(GST_BIN(Nerla_GetGraph(channel)), "Infinite TEE");
    if (tee) {
        gst_object_unref(tee);
    }
    return tee != nullptr;
}

TEST_F(RendererTest, ExtraWindowIdsTypesAndRemoval) {
    const NerlaHandle channel = open("sbs.mp4", 6);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // A window of type 0 gives id 0 and leaves the channel playing with no tee in its graph.
    EXPECT_EQ(Nerla_ChannelAddWindow(channel, 0, 0), 0u);  // type 0: nothing happens
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_PLAYING);
    EXPECT_FALSE(hasTee(channel));

    // The first real extra window gets id 1024. Adding it leaves the channel stopped, puts the tee
    // in the graph and raises the null-sink count to two.
    EXPECT_EQ(Nerla_ChannelAddWindow(channel, 0, 6), 1024u);
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_STOPPED);
    EXPECT_TRUE(hasTee(channel));
    EXPECT_EQ(nullSinks(channel), 2);
    EXPECT_NE(rendererOf(channel, 1024), nullptr);
    EXPECT_EQ(Nerla_ChannelGetBitmap(channel, 1024), nullptr);  // a null renderer
    EXPECT_EQ(Nerla_ChannelRepaint(channel, 4242, 0, 0), 1);    // no such window

    // Removal succeeds only once. After it the renderer lookup is empty and one null sink is left,
    // but the tee stays in the graph.
    EXPECT_EQ(Nerla_ChannelRemoveWindow(channel, 1024), 1);
    EXPECT_EQ(Nerla_ChannelRemoveWindow(channel, 1024), 0);
    EXPECT_EQ(rendererOf(channel, 1024), nullptr);
    EXPECT_EQ(nullSinks(channel), 1);
    EXPECT_TRUE(hasTee(channel));

    // Ids are never given twice.
    EXPECT_EQ(Nerla_ChannelAddWindow(channel, 0, 6), 1025u);
    // Play again first, so the checks after the type 7 add can show that the channel ends up
    // stopped, with the tee and two null sinks, even though that add answers 0.
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    EXPECT_EQ(Nerla_ChannelAddWindow(channel, 0, 7), 0u);
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_STOPPED);
    EXPECT_TRUE(hasTee(channel));
    EXPECT_EQ(nullSinks(channel), 2);
    NerlaColorRange range{0, 0, 0, 0, 1};
    // Id 1026 was never returned by any add, and the test expects 0 for it.
    EXPECT_EQ(Nerla_ChannelColorRange(channel, 1026, 1, &range), 0);

    // Both branches play on.
    const double from = Nerla_ChannelGetPosition(channel, NERLA_UNIT_SECONDS);
    // Wait until the position passes the one read before by more than half a second, so the graph
    // with the tee really plays on.
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    EXPECT_TRUE(playback::pumpUntil(
        [&] { return Nerla_ChannelGetPosition(channel, NERLA_UNIT_SECONDS) > from + 0.5; }));
}

TEST_F(RendererTest, ExtraWindowShowsTheVideoToo) {
    if (!hasDisplay()) {
        GTEST_SKIP() << "needs a display";
    }
    TestWindow& main = window(640, 240);
    TestWindow& extra = window(640, 240);
    // The main window is bound when the channel opens; the extra window comes from the add and
    // gets the first extra id.
    const NerlaHandle channel = open("sbs.mp4", 4, main.id());
    ASSERT_NE(channel, 0u);
    const uint32_t id = Nerla_ChannelAddWindow(channel, extra.id(), 2);
    ASSERT_EQ(id, 1024u);
    // Stopped, prerolled: both windows show the frame.
    EXPECT_TRUE(extra.waitForPair());
    // Unlike the renderer of the window added with id 0 in the first test, this renderer gives a
    // bitmap, as wide as its 640-pixel window.
    BitmapPtr snapshot(Nerla_ChannelGetBitmap(channel, id));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->width, 640);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    EXPECT_TRUE(main.waitForPair());
    EXPECT_TRUE(extra.waitForPair());
    // The main window is unaffected by removing the extra one: painted
    // over, it shows new pictures.
    EXPECT_EQ(Nerla_ChannelRemoveWindow(channel, id), 1);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // Green paint on the main window means the waitForPair after it can only pass once a new frame
    // is drawn over it.
    ASSERT_TRUE(main.paint(Rgb{0, 255, 0}));
    EXPECT_TRUE(main.waitForPair());
}

}  // namespace
