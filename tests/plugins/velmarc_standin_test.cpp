// Preferring a hardware decoder family, on a machine without one: the test
// registers a software stand-in under a VA-API decoder's name pattern (a bin
// around avdec_h264) and checks what decodebin3 picks for an H.264 file.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "velmarc.h"

namespace {

constexpr const char* kStandIn = "vastandinh264dec";

struct StandIn {
    GstBin parent;
};
struct StandInClass {
    GstBinClass parent_class;
};

GstStaticPadTemplate standInSink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-h264, alignment=(string)au, stream-format=(string){avc,byte-stream}"));
GstStaticPadTemplate standInSrc =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));

}  // namespace

G_DEFINE_TYPE(StandIn, stand_in, GST_TYPE_BIN)

static void stand_in_class_init(StandInClass* klass) {
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &standInSink);
    gst_element_class_add_static_pad_template(element, &standInSrc);
    gst_element_class_set_static_metadata(element, "VA-API H.264 stand-in",
                                          "Codec/Decoder/Video/Hardware",
                                          "Software H.264 decoding under a VA-API name", "test");
}

static void stand_in_init(StandIn* self) {
    GstElement* decoder = gst_element_factory_make("avdec_h264", nullptr);
    gst_bin_add(GST_BIN(self), decoder);
    auto* klass = GST_ELEMENT_GET_CLASS(self);
    for (const char* name : {"sink", "src"}) {
        GstPad* target = gst_element_get_static_pad(decoder, name);
        gst_element_add_pad(GST_ELEMENT(self),
                            gst_ghost_pad_new_from_template(
                                name, target, gst_element_class_get_pad_template(klass, name)));
        gst_object_unref(target);
    }
}

namespace {

guint rankOf(const char* factory) {
    GstElementFactory* found = gst_element_factory_find(factory);
    const guint rank = gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(found));
    gst_object_unref(found);
    return rank;
}

// The first video decoder a pipeline makes, announced as it is added.
struct MadeDecoder {
    std::mutex mutex;
    std::condition_variable added;
    std::string factory;

    static void onAdded(GstBin*, GstBin*, GstElement* element, gpointer self) {
        GstElementFactory* factory = gst_element_get_factory(element);
        if (!factory ||
            !gst_element_factory_list_is_type(
                factory, GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO)) {
            return;
        }
        auto* made = static_cast<MadeDecoder*>(self);
        {
            std::lock_guard lock(made->mutex);
            if (made->factory.empty()) {
                made->factory = GST_OBJECT_NAME(factory);
            }
        }
        made->added.notify_all();
    }
};

void renderIntoFakesink(GstElement* decoder, GstPad* pad, gpointer pipeline) {
    (void)decoder;
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    gst_element_sync_state_with_parent(sink);
    GstPad* input = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, input);
    gst_object_unref(input);
}

// The video decoder decodebin3 puts in for the H.264 fixture: the stand-in
// or the plain software decoder. Taken when decodebin3 adds it, whether or
// not the pipeline goes on to preroll. The file is demuxed in front of
// decodebin3, as the engine does: uridecodebin3 of GStreamer 1.22 now and then
// stalls under load before it makes any decoder (3-5 runs in 100 of this test
// while other builds ran), which is not what this test is about.
std::string videoDecoderPicked() {
    gchar* location = g_strdup_printf("filesrc location=\"%s\" ! qtdemux ! decodebin3 name=decoder",
                                      NERLA_FIXTURES "/video-only.mp4");
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(location, &error);
    g_free(location);
    if (!pipeline) {
        std::string message = error ? error->message : "unknown";
        g_clear_error(&error);
        return "no pipeline: " + message;
    }
    GstElement* decoder = gst_bin_get_by_name(GST_BIN(pipeline), "decoder");
    MadeDecoder made;
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&MadeDecoder::onAdded), &made);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&renderIntoFakesink), pipeline);
    gst_object_unref(decoder);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    std::string picked;
    {
        std::unique_lock lock(made.mutex);
        made.added.wait_for(lock, std::chrono::seconds(20), [&] { return !made.factory.empty(); });
        picked = made.factory;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (picked.empty()) {
        return "nothing (no video decoder made)";
    }
    return picked == kStandIn || picked == "avdec_h264" ? picked : "another decoder";
}

TEST(VelmarcHardwareDecoders, PreferredFamilyOutranksTheSoftwareDecoders) {
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(gst_element_register(nullptr, kStandIn, GST_RANK_NONE, stand_in_get_type()));
    EXPECT_NE(Nerla_CheckHardwareDecoder(VELMARC_DECODER_VAAPI), 0);
    EXPECT_EQ(rankOf(kStandIn), static_cast<guint>(GST_RANK_NONE));
    EXPECT_EQ(videoDecoderPicked(), "avdec_h264");

    ASSERT_NE(Nerla_EnableHardwareDecoder(VELMARC_DECODER_VAAPI), 0);
    EXPECT_GT(rankOf(kStandIn), rankOf("avdec_h264"));
    EXPECT_EQ(videoDecoderPicked(), kStandIn);

    // another family (none here) takes the preference away again
    ASSERT_NE(Nerla_EnableHardwareDecoder(VELMARC_DECODER_CUDA), 0);
    EXPECT_EQ(rankOf(kStandIn), static_cast<guint>(GST_RANK_NONE));
    EXPECT_EQ(videoDecoderPicked(), "avdec_h264");

    ASSERT_NE(Nerla_EnableHardwareDecoder(VELMARC_DECODER_VAAPI), 0);
    EXPECT_EQ(videoDecoderPicked(), kStandIn);
    ASSERT_NE(Nerla_EnableHardwareDecoder(VELMARC_DECODER_SOFTWARE), 0);
    EXPECT_EQ(rankOf(kStandIn), static_cast<guint>(GST_RANK_NONE));
    EXPECT_EQ(videoDecoderPicked(), "avdec_h264");
}

}  // namespace
