// The engine's libavcodec video decoder against gst-libav's avdec_h264 on the
// same streams: the same pictures (pixels and times) and the same caps,
// whether it hands its own planes downstream or copies them.
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec/decoders.h"
#include "codec/video_decoder.h"
#include "frame/gst_ptr.h"

namespace {

using nerla::CapsPtr;
using nerla::GstPtr;

// One decoded picture as the sink saw it, kept in a form that can be compared between two
// decoders.
struct Picture {
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    // The caps as text, with a mono multiview mode removed, so they can be compared as strings.
    std::string caps;
    std::vector<uint8_t> pixels;  // the planes' visible bytes, row by row
    bool planesWrapped = false;   // carried the decoder's own planes
};

// What one decode run collected; error stays empty only when the run reached EOS without an error.
struct Decoded {
    std::vector<Picture> pictures;
    std::string error;
};

// Handoff handler for the fakesink. It maps each buffer by the pad's current caps and records its
// time, caps text and visible pixel bytes into the Decoded passed as data. A buffer it cannot map
// sets error and is not kept.
void keepPicture(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data) {
    auto* decoded = static_cast<Decoded*>(data);
    const CapsPtr caps(gst_pad_get_current_caps(pad));
    GstVideoInfo info;
    GstVideoFrame frame;
    if (!caps || !gst_video_info_from_caps(&info, caps.get()) ||
        !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        decoded->error = "an unreadable picture";
        return;
    }
    Picture picture;
    picture.pts = GST_BUFFER_PTS(buffer);
    // One view, said or not, is the same.
    const CapsPtr shown(gst_caps_copy(caps.get()));
    GstStructure* fields = gst_caps_get_structure(shown.get(), 0);
    if (g_strcmp0(gst_structure_get_string(fields, "multiview-mode"), "mono") == 0) {
        gst_structure_remove_fields(fields, "multiview-mode", "multiview-flags", nullptr);
    }
    const nerla::GCharPtr text(gst_caps_to_string(shown.get()));
    picture.caps = text.get();
    // More than one memory means the buffer wraps separate plane memories rather than one copied
    // block. expectSamePictures expects this exactly when video meta was offered.
    picture.planesWrapped = gst_buffer_n_memory(buffer) > 1;
    // Copies only the visible bytes of each row and skips stride padding, so decoders with
    // different strides still compare equal.
    for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
        const auto* bytes = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        guint component = 0;
        // Finds a component stored in this plane; its width, pixel stride and height give the
        // plane's visible size. For I420 at 320x240, for example, plane 1 holds U at 160x120 with
        // pixel stride 1, giving 160 bytes per row.
        while (GST_VIDEO_FRAME_COMP_PLANE(&frame, component) != plane) {
            ++component;
        }
        const int rowBytes = GST_VIDEO_FRAME_COMP_WIDTH(&frame, component) *
                             GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, component);
        for (int row = 0; row < GST_VIDEO_FRAME_COMP_HEIGHT(&frame, component); ++row) {
            picture.pixels.insert(picture.pixels.end(), bytes + row * stride,
                                  bytes + row * stride + rowBytes);
        }
    }
    gst_video_frame_unmap(&frame);
    decoded->pictures.push_back(std::move(picture));
}

// A sink that reads planes through the video meta, as the engine's does.
GstPadProbeReturn offerVideoMeta(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION) {
        gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    }
    // OK lets the query go on to the sink unchanged apart from the added meta.
    return GST_PAD_PROBE_OK;
}

std::string errorOf(GstMessage* message) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    // Falls back to "error" when the message has no GError, so the run still counts as failed.
    std::string text = error ? error->message : "error";
    g_clear_error(&error);
    return text;
}

// Runs `description` (with "DECODER" for the decoder's factory and a fakesink
// named "out") to its end; `seekTo` first pauses and seeks there exactly.
Decoded decode(std::string description, const char* decoder, bool videoMeta,
               GstClockTime seekTo = GST_CLOCK_TIME_NONE,
               const std::function<void(GstElement*)>& prepare = {}) {
    // Replaces the DECODER placeholder with the factory name; every description passed here
    // contains the placeholder.
    description.replace(description.find("DECODER"), 7, decoder);
    // signal-handoffs makes the sink emit handoff for keepPicture. sync=false renders buffers
    // without waiting on the clock, so a run takes only as long as decoding.
    description += " ! fakesink name=out signal-handoffs=true sync=false";
    Decoded decoded;
    GError* error = nullptr;
    GstPtr<GstElement> pipeline(gst_parse_launch(description.c_str(), &error));
    if (!pipeline) {
        decoded.error = error ? error->message : "no pipeline";
        g_clear_error(&error);
        return decoded;
    }
    // prepare runs before any state change, so probes it adds see the stream from its first
    // buffer.
    if (prepare) {
        prepare(pipeline.get());
    }
    GstPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    // Connected before the pipeline starts, so no picture is missed.
    g_signal_connect(sink.get(), "handoff", G_CALLBACK(&keepPicture), &decoded);
    // expectSamePictures checks that planes arrive wrapped exactly when this probe is added.
    if (videoMeta) {
        GstPtr<GstPad> pad(gst_element_get_static_pad(sink.get(), "sink"));
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, &offerVideoMeta, nullptr,
                          nullptr);
    }
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    // A run ends at EOS or at the first error.
    const auto finished = static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
    // For an exact seek, the pipeline pauses first so it can preroll and accept the seek. FLUSH
    // drops what is queued, and ACCURATE asks for the picture at seekTo rather than at the
    // keyframe before it.
    if (GST_CLOCK_TIME_IS_VALID(seekTo)) {
        gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
        if (gst_element_get_state(pipeline.get(), nullptr, nullptr, 60 * GST_SECOND) !=
                GST_STATE_CHANGE_SUCCESS ||
            !gst_element_seek_simple(
                pipeline.get(), GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                static_cast<gint64>(seekTo))) {
            decoded.error = "no seek";
        }
        // Waits for the flushing seek to preroll before PLAYING starts from seekTo.
        gst_element_get_state(pipeline.get(), nullptr, nullptr, 60 * GST_SECOND);
        decoded.pictures.clear();  // the preroll before the seek
    }
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    // After a failed seek the bus is not read, and the run returns with its error.
    if (decoded.error.empty()) {
        // Waits at most a minute for EOS or an error.
        nerla::MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), 60 * GST_SECOND, finished));
        if (!message) {
            decoded.error = "no end within a minute";
        } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            decoded.error = errorOf(message.get());
        }
    }
    // Stops the pipeline before decoded is returned, so no handoff can write into it afterwards.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return decoded;
}

std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES) + "/" + name;
}

// A stream the fixtures do not have: B-frames (pictures come out in another
// order than they go in), full-range colours, or 10-bit 4:4:4.
std::string encoded(const char* name, const char* rawCaps, const char* encoder) {
    // TempDir ends in a separator, so the name is appended directly.
    const std::string path = std::string(testing::TempDir()) + name;
    // 24 frames at 24/1 make one second of a moving ball; videoconvert plus rawCaps choose the
    // pixel format the encoder receives.
    const std::string description =
        std::string(
            "videotestsrc num-buffers=24 pattern=ball ! video/x-raw,width=320,height=240,"
            "framerate=24/1 ! videoconvert ! ") +
        rawCaps + " ! " + encoder + " ! matroskamux ! filesink location=" + path;
    GError* error = nullptr;
    GstPtr<GstElement> pipeline(gst_parse_launch(description.c_str(), &error));
    // The parse error text is dropped; an empty path is how the caller learns the stream could not
    // be made.
    g_clear_error(&error);
    if (!pipeline) {
        return {};
    }
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    nerla::MessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), 60 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // Only a clean EOS counts as written; an error or a minute without an end gives an empty path.
    const bool written = message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return written ? path : std::string();
}

std::string demuxed(const std::string& path, const char* demuxer,
                    const char* parser = "h264parse") {
    // The demuxer's pads appear at run time, so "d." links one when it shows up. The queue gives
    // the parser and decoder their own streaming thread, and the parser is named "parse" so a
    // probe can find it.
    return "filesrc location=\"" + path + "\" ! " + demuxer + " name=d d. ! queue ! " + parser +
           " name=parse ! DECODER";
}

class VideoDecoder : public testing::Test {
  protected:
    // Initialises GStreamer once per suite; registerDecoders must succeed before any test can make
    // the decoder by kVideoDecoderFactory.
    static void SetUpTestSuite() {
        gst_init(nullptr, nullptr);
        ASSERT_TRUE(nerla::registerDecoders());
    }

    // Decodes description once with the libav reference, planes copied, then twice with the
    // engine's decoder, without and with video meta. Each engine run must give as many pictures as
    // the reference, with equal times, caps and visible pixels.
    static void expectSamePictures(const std::string& description, const std::string& what,
                                   GstClockTime seekTo = GST_CLOCK_TIME_NONE,
                                   const char* libavDecoder = "avdec_h264") {
        SCOPED_TRACE(what);
        const Decoded reference = decode(description, libavDecoder, false, seekTo);
        ASSERT_EQ(reference.error, "");
        ASSERT_FALSE(reference.pictures.empty());
        for (const bool videoMeta : {false, true}) {
            SCOPED_TRACE(videoMeta ? "planes handed on" : "planes copied");
            const Decoded ours =
                decode(description, nerla::kVideoDecoderFactory, videoMeta, seekTo);
            ASSERT_EQ(ours.error, "");
            ASSERT_EQ(ours.pictures.size(), reference.pictures.size());
            for (size_t i = 0; i < ours.pictures.size(); ++i) {
                SCOPED_TRACE("picture " + std::to_string(i));
                EXPECT_EQ(ours.pictures[i].pts, reference.pictures[i].pts);
                EXPECT_EQ(ours.pictures[i].caps, reference.pictures[i].caps);
                // EXPECT_TRUE on == keeps a mismatch from printing the whole pixel vectors.
                EXPECT_TRUE(ours.pictures[i].pixels == reference.pictures[i].pixels);
                // Planes must come wrapped exactly when the sink offered video meta.
                EXPECT_EQ(ours.pictures[i].planesWrapped, videoMeta);
            }
        }
    }
};

TEST_F(VideoDecoder, SamePicturesAsGstLibav) {
    struct Case {
        const char* file;
        const char* demuxer;
    };
    // MP4's avcC configuration, a transport stream's byte stream, a
    // container's pixel shape, a container's stereo packing.
    for (const Case& c :
         {Case{"sbs.mp4", "qtdemux"}, Case{"sbs.ts", "tsdemux"},
          Case{"anamorphic.mkv", "matroskademux"}, Case{"stereo-mode-lr.mkv", "matroskademux"}}) {
        // Each fixture goes through h264parse and is compared against avdec_h264.
        expectSamePictures(demuxed(fixture(c.file), c.demuxer), c.file);
    }
    // H.265 (made by the fixtures' script: x265 3.5 keeps 1 KiB of each
    // encoder it opens, which a leak check here would count), a DVD's MPEG-2.
    expectSamePictures(demuxed(fixture("hevc.mkv"), "matroskademux", "h265parse"), "hevc.mkv",
                       GST_CLOCK_TIME_NONE, "avdec_h265");
    // A DVD program stream: MPEG-2 through mpegvideoparse, compared against avdec_mpeg2video.
    expectSamePictures(
        demuxed(fixture("dvd/VIDEO_TS/VTS_01_1.VOB"), "mpegpsdemux", "mpegvideoparse"),
        "VTS_01_1.VOB", GST_CLOCK_TIME_NONE, "avdec_mpeg2video");
}

// Each case encodes its stream into the temp directory, compares the decoders on it and then
// removes it.
TEST_F(VideoDecoder, SamePicturesForStreamsTheFixturesLack) {
    struct Case {
        const char* name;
        const char* rawCaps;
        const char* encoder;  // and its parser
        const char* parser;   // in front of the decoder
        const char* libavDecoder;
    };
    // Reordered pictures (B-frames), full-range colours, 10-bit 4:4:4, and
    // the other codecs decoded here.
    for (const Case& c : {
             Case{"bframes.mkv", "video/x-raw,format=I420",
                  "x264enc bframes=3 key-int-max=12 ! h264parse", "h264parse", "avdec_h264"},
             Case{"fullrange.mkv", "video/x-raw,format=I420,colorimetry=1:4:0:0",
                  "x264enc bframes=0 ! h264parse", "h264parse", "avdec_h264"},
             Case{"deep444.mkv", "video/x-raw,format=Y444_10LE", "x264enc bframes=2 ! h264parse",
                  "h264parse", "avdec_h264"},
             Case{"mpeg4.mkv", "video/x-raw,format=I420",
                  "avenc_mpeg4 max-bframes=2 gop-size=12 ! mpeg4videoparse", "mpeg4videoparse",
                  "avdec_mpeg4"},
         }) {
        // An empty path means the encoder could not be built or did not reach EOS; that fails this
        // case instead of skipping it.
        const std::string path = encoded(c.name, c.rawCaps, c.encoder);
        ASSERT_FALSE(path.empty()) << c.name;
        expectSamePictures(demuxed(path, "matroskademux", c.parser), c.name, GST_CLOCK_TIME_NONE,
                           c.libavDecoder);
        std::remove(path.c_str());
    }
}

// key-int-max=10 allows at most ten frames between keyframes, and 15 * GST_SECOND / 24 is the time
// of frame 15 at 24 frames per second.
TEST_F(VideoDecoder, ExactSeekGivesTheSamePictures) {
    const std::string path =
        encoded("seek.mkv", "video/x-raw,format=I420", "x264enc bframes=2 key-int-max=10");
    ASSERT_FALSE(path.empty());
    // Between keyframes, B-frames around: decoded from the keyframe before.
    expectSamePictures(demuxed(path, "matroskademux"), "seek", 15 * GST_SECOND / 24);
    std::remove(path.c_str());
}

// Overwrites the middle of access units 8 to 10 with noise.
GstPadProbeReturn damage(GstPad*, GstPadProbeInfo* info, gpointer data) {
    // data carries a counter shared across calls that numbers buffers from 1; only buffers 8, 9
    // and 10 are changed.
    auto* count = static_cast<int*>(data);
    if (++*count < 8 || *count > 10) {
        return GST_PAD_PROBE_OK;
    }
    // make_writable may return a different buffer, so it is stored back into the probe info for
    // the new buffer to travel on.
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    // Keeps each unit's first quarter and overwrites the rest with noise seeded by the unit's
    // number, so the damage is the same on every run.
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        std::mt19937 random(static_cast<unsigned>(*count));
        for (gsize at = map.size / 4; at < map.size; ++at) {
            map.data[at] = static_cast<uint8_t>(random());
        }
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

TEST_F(VideoDecoder, DamagedDataEndsCleanly) {
    // Damaged pictures in a reordered stream: the pictures after them come
    // out, each with a time of its own frame, in order.
    const std::string path = encoded("damaged.mkv", "video/x-raw,format=I420",
                                     "x264enc bframes=2 key-int-max=6 ! h264parse");
    ASSERT_FALSE(path.empty());
    const std::string description = demuxed(path, "matroskademux");
    // The undamaged reference run supplies the valid times and the time of the last picture.
    const Decoded whole = decode(description, "avdec_h264", false);
    int count = 0;
    // The probe goes on the parser's src pad before the pipeline starts, so counting begins at the
    // first access unit.
    const Decoded damaged = decode(
        description, nerla::kVideoDecoderFactory, false, GST_CLOCK_TIME_NONE,
        [&count](GstElement* pipeline) {
            GstPtr<GstElement> parser(gst_bin_get_by_name(GST_BIN(pipeline), "parse"));
            GstPtr<GstPad> pad(gst_element_get_static_pad(parser.get(), "src"));
            gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, &damage, &count, nullptr);
        });
    std::remove(path.c_str());
    ASSERT_EQ(damaged.error, "");
    ASSERT_FALSE(whole.pictures.empty());
    // More than ten units went through, so all three damaged units were reached.
    EXPECT_GT(count, 10);
    std::vector<GstClockTime> times;
    for (const Picture& picture : whole.pictures) {
        times.push_back(picture.pts);
    }
    // Each time must be one the undamaged run produced and must rise strictly, except that a first
    // picture at time 0 is allowed.
    GstClockTime last = 0;
    for (const Picture& picture : damaged.pictures) {
        EXPECT_NE(std::find(times.begin(), times.end(), picture.pts), times.end());
        EXPECT_TRUE(picture.pts > last || (last == 0 && picture.pts == 0));
        last = picture.pts;
    }
    // From the next keyframe on (picture 12), everything is there again.
    EXPECT_EQ(damaged.pictures.back().pts, whole.pictures.back().pts);
    // Allows at most six fewer pictures than the undamaged run.
    EXPECT_GE(damaged.pictures.size() + 6, whole.pictures.size());

    // Random bytes as H.264 access units: an error or nothing, not a hang.
    std::mt19937 random(7);
    const std::string noisePath = std::string(testing::TempDir()) + "noise.h264";
    {
        std::vector<uint8_t> noise(64 * 1024);
        for (auto& byte : noise) {
            byte = static_cast<uint8_t>(random());
        }
        // Start codes among the noise, so the parser finds units in it.
        for (size_t at = 0; at + 4 < noise.size(); at += 997) {
            noise[at] = 0;
            noise[at + 1] = 0;
            noise[at + 2] = 1;
            noise[at + 3] = static_cast<uint8_t>(0x65 + (at % 3));
        }
        FILE* file = std::fopen(noisePath.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(noise.data(), 1, noise.size(), file);
        std::fclose(file);
    }
    // alignment=au makes h264parse hand the decoder whole access units.
    const Decoded noise = decode(
        "filesrc location=\"" + noisePath + "\" ! h264parse ! video/x-h264,alignment=au ! DECODER",
        nerla::kVideoDecoderFactory, false);
    // A decode error is acceptable here; only a timeout or an unmappable picture fails the run.
    EXPECT_NE(noise.error, "no end within a minute");
    EXPECT_NE(noise.error, "an unreadable picture");
    std::remove(noisePath.c_str());
}

// The engine's factory must outrank avdec_h264 so that autoplugging chooses it.
TEST_F(VideoDecoder, DecodebinPicksIt) {
    GstPtr<GstElementFactory> ours(gst_element_factory_find(nerla::kVideoDecoderFactory));
    GstPtr<GstElementFactory> libav(gst_element_factory_find("avdec_h264"));
    ASSERT_TRUE(ours && libav);
    EXPECT_GT(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(ours.get())),
              gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(libav.get())));

    // The decoder decodebin3 makes for an MP4's H.264.
    std::string made;
    // The parse error is ignored; a null pipeline fails the assertion below.
    GstPtr<GstElement> pipeline(gst_parse_launch(
        ("filesrc location=\"" + fixture("video-only.mp4") + "\" ! decodebin3 name=d ! fakesink")
            .c_str(),
        nullptr));
    ASSERT_TRUE(pipeline);
    GstPtr<GstElement> decodebin(gst_bin_get_by_name(GST_BIN(pipeline.get()), "d"));
    // deep-element-added fires for elements added anywhere inside decodebin3, and made keeps the
    // factory name of the last decoder seen. The leading + turns the lambda into a plain function
    // pointer for G_CALLBACK.
    g_signal_connect(decodebin.get(), "deep-element-added",
                     G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer into) {
                         GstElementFactory* factory = gst_element_get_factory(element);
                         if (factory && gst_element_factory_list_is_type(
                                            factory, GST_ELEMENT_FACTORY_TYPE_DECODER)) {
                             *static_cast<std::string*>(into) =
                                 GST_OBJECT_NAME(GST_PLUGIN_FEATURE(factory));
                         }
                     }),
                     &made);
    // Reaching PAUSED means the pipeline has prerolled, and by then decodebin3 has added its
    // decoder.
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    EXPECT_EQ(gst_element_get_state(pipeline.get(), nullptr, nullptr, 60 * GST_SECOND),
              GST_STATE_CHANGE_SUCCESS);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    EXPECT_EQ(made, nerla::kVideoDecoderFactory);
}

}  // namespace
