// "nerlaaudiodec" in real pipelines: the same samples as gst-libav's decoders
// from the same AAC, AC-3 and E-AC-3 streams (the AC-3 made on the spot),
// format changes mid-stream, seeks, broken packets, refused caps, a machine
// without libavcodec and decodebin3's choice.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "child_case.h"
#include "codec/audio_decoder.h"
#include "frame/gst_ptr.h"
#include "frame/log.h"

namespace nerla {
namespace {

constexpr auto kLimit = std::chrono::seconds(20);

// Joins NERLA_FIXTURES and the file name with a slash, so `name` must be a bare file name such as
// "sbs.mp4".
std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

// One decoded buffer as the appsink gave it, with the rate, channels and bytes per frame read from
// that buffer's own caps, so a stream that changes format mid-way keeps each buffer's format
// beside its bytes.
struct Chunk {
    GstClockTime pts;
    GstClockTime duration;
    std::vector<uint8_t> bytes;
    int rate;
    int channels;
    int bytesPerFrame;

    size_t samples() const {
        // Counts frames (one sample per channel): 4096 bytes of stereo F32 at 8 bytes per frame
        // give 512. A zero bytesPerFrame, as left when the caps could not be read as audio, gives
        // 0 instead of dividing by zero.
        return bytesPerFrame ? bytes.size() / static_cast<size_t>(bytesPerFrame) : 0;
    }
};

// The outcome of one pull loop; `ended` and `error` exclude each other, since pullAll sets `ended`
// only when no error was seen.
struct Decoded {
    CapsPtr caps;  // of the last sample
    int rate = 0;  // of the last sample
    int channels = 0;
    std::vector<Chunk> chunks;
    bool ended = false;
    std::string error;        // the first error on the bus
    std::string errorSource;  // the name of the element posting it

    size_t samples() const {
        // Sums per chunk so that chunks of different formats each divide by their own bytes per
        // frame.
        size_t samples = 0;
        for (const Chunk& chunk : chunks) {
            samples += chunk.samples();
        }
        return samples;
    }
};

class AudioDecoderElement : public ::testing::Test {
  public:
    // Runs once for the suite, before any case; a failed assertion here makes every case in the
    // suite fail.
    static void SetUpTestSuite() {
        ASSERT_TRUE(ensureGstreamer());
        ASSERT_TRUE(registerAudioDecoder());
    }

    static GstPtr<GstElement> launch(const std::string& description) {
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
        const ErrorPtr owned(error);
        // Any parse error fails the case even when gst_parse_launch still returned a pipeline.
        EXPECT_FALSE(owned) << description << ": " << owned->message;
        if (pipeline) {
            // gst_parse_launch returns a floating reference; sinking it lets the GstPtr hold an
            // ordinary one it can release.
            gst_object_ref_sink(pipeline);
        }
        return GstPtr<GstElement>(pipeline);
    }

    static GstPtr<GstElement> child(GstElement* pipeline, const char* name) {
        // gst_bin_get_by_name returns a new reference, or null when no element has that name.
        return GstPtr<GstElement>(gst_bin_get_by_name(GST_BIN(pipeline), name));
    }

    // Reads the bus for an error without waiting.
    static void collectError(GstElement* pipeline, Decoded& decoded) {
        const GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
        // gst_bus_pop_filtered does not block: the loop drains every error queued so far and stops
        // when the bus has none left.
        while (MessagePtr message{gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)}) {
            // Later errors are still popped and dropped, so only the first one and its poster are
            // kept.
            if (!decoded.error.empty()) {
                continue;
            }
            GError* error = nullptr;
            gst_message_parse_error(message.get(), &error, nullptr);
            const ErrorPtr owned(error);
            decoded.error = owned ? owned->message : "error";
            decoded.errorSource = GST_MESSAGE_SRC_NAME(message.get());
        }
    }

    // Pulls the sink's samples until the end (`ended`), an error or the
    // limit.
    static void pullAll(GstElement* pipeline, Decoded& decoded) {
        const GstPtr<GstElement> sink = child(pipeline, "sink");
        // The deadline bounds one pull loop, so a pipeline that never ends or fails cannot hang
        // the case.
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            collectError(pipeline, decoded);
            if (!decoded.error.empty()) {
                return;
            }
            SamplePtr sample(
                gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 50 * GST_MSECOND));
            if (!sample) {
                if (gst_app_sink_is_eos(GST_APP_SINK(sink.get()))) {
                    // An element failing sends the end after its error.
                    collectError(pipeline, decoded);
                    // An error and the end of stream can both be present; the end counts only when
                    // the bus holds no error.
                    decoded.ended = decoded.error.empty();
                    return;
                }
                continue;
            }
            GstAudioInfo info;
            gst_audio_info_init(&info);
            // The return value is ignored: on unreadable caps the info stays as initialised and
            // its bytes per frame stays 0, which Chunk::samples treats as no samples.
            gst_audio_info_from_caps(&info, gst_sample_get_caps(sample.get()));
            decoded.rate = GST_AUDIO_INFO_RATE(&info);
            decoded.channels = GST_AUDIO_INFO_CHANNELS(&info);
            // The caps are copied because the sample, and the caps it holds, is released at the
            // end of this iteration.
            decoded.caps.reset(gst_caps_copy(gst_sample_get_caps(sample.get())));
            GstBuffer* buffer = gst_sample_get_buffer(sample.get());
            // The braces follow Chunk's member order: pts, duration, the bytes filled in below,
            // rate, channels, bytes per frame.
            Chunk chunk{GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer), {}, decoded.rate,
                        decoded.channels,       GST_AUDIO_INFO_BPF(&info)};
            chunk.bytes.resize(gst_buffer_get_size(buffer));
            gst_buffer_extract(buffer, 0, chunk.bytes.data(), chunk.bytes.size());
            decoded.chunks.push_back(std::move(chunk));
        }
    }

    // Runs the pipeline (its sink an appsink named "sink") to its end.
    static Decoded decode(const std::string& description,
                          const std::function<void(GstElement*)>& prepare = {}) {
        Decoded decoded;
        const GstPtr<GstElement> pipeline = launch(description);
        if (!pipeline) {
            return decoded;
        }
        // `prepare` runs before PLAYING so probes it adds see the first buffer.
        if (prepare) {
            prepare(pipeline.get());
        }
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        pullAll(pipeline.get(), decoded);
        // Stopping the pipeline before returning also ends its streaming threads, so nothing they
        // reference is used after this call.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return decoded;
    }

    // gst-libav's decoders give planar samples as they are: audioconvert
    // interleaves them (copying the floats), and lets interleaved ones pass.
    static std::string aacPipeline(const char* file, const char* demuxer, const char* decoder) {
        // The location is quoted so a fixture path with spaces still parses as one property value.
        return "filesrc location=\"" + fixture(file) + "\" ! " + demuxer + " ! aacparse ! " +
               decoder +
               " name=dec ! audioconvert ! audio/x-raw, layout=interleaved ! "
               "appsink name=sink sync=false";
    }
};

bool installed(const char* factory) {
    // True only when the factory is registered at version 1.0.0 or later; a missing plug-in gives
    // false.
    return gst_registry_check_feature_version(gst_registry_get(), factory, 1, 0, 0);
}

// Both use the same libavcodec: the samples, their channels and their times
// are the same.
void expectSameDecoding(const Decoded& ours, const Decoded& theirs) {
    // ASSERT in a void helper returns from the helper only; the calling case carries on but is
    // marked failed.
    ASSERT_TRUE(theirs.ended) << theirs.error;
    ASSERT_TRUE(ours.caps && theirs.caps);
    EXPECT_TRUE(gst_caps_is_equal(ours.caps.get(), theirs.caps.get()));
    EXPECT_EQ(ours.samples(), theirs.samples());
    ASSERT_EQ(ours.chunks.size(), theirs.chunks.size());
    for (size_t i = 0; i < ours.chunks.size(); ++i) {
        ASSERT_EQ(ours.chunks[i].pts, theirs.chunks[i].pts) << "buffer " << i;
        ASSERT_EQ(ours.chunks[i].duration, theirs.chunks[i].duration) << "buffer " << i;
        // Compared byte for byte, so this holds only while both decoders use the same libavcodec
        // and the same conversion after it.
        ASSERT_TRUE(ours.chunks[i].bytes == theirs.chunks[i].bytes) << "buffer " << i;
    }
}

TEST_F(AudioDecoderElement, AacGivesGstLibavsSamples) {
    if (!installed("avdec_aac")) {
        GTEST_SKIP() << "gst-libav is not installed";
    }
    const struct {
        const char* file;
        const char* demuxer;
    } cases[] = {{"sbs.mp4", "qtdemux"}, {"sbs.ts", "tsdemux"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Decoded ours = decode(aacPipeline(c.file, c.demuxer, "nerlaaudiodec"));
        const Decoded theirs = decode(aacPipeline(c.file, c.demuxer, "avdec_aac"));
        ASSERT_TRUE(ours.ended) << ours.error;
        EXPECT_EQ(ours.rate, 44100);
        EXPECT_EQ(ours.channels, 2);
        // About three seconds.
        EXPECT_GT(ours.samples(), 44100u * 29 / 10);
        expectSameDecoding(ours, theirs);
    }
}

float peakOf(const Decoded& decoded) {
    float peak = 0.f;
    for (const Chunk& chunk : decoded.chunks) {
        // The bytes are copied into floats rather than cast, and are read as F32, which the caller
        // asserts before calling this.
        std::vector<float> samples(chunk.bytes.size() / sizeof(float));
        std::memcpy(samples.data(), chunk.bytes.data(), samples.size() * sizeof(float));
        for (const float sample : samples) {
            peak = std::max(peak, std::abs(sample));
        }
    }
    return peak;
}

// Streams encoded on the spot from a sine of 16 AC-3 frames; gst-libav's
// decoder gives the same samples in the same channel order.
TEST_F(AudioDecoderElement, Ac3AndEac3DecodeWithTheirChannelsAndRate) {
    const struct {
        const char* encoder;
        const char* reference;
        int rate;
        int channels;
        const char* mask;
    } cases[] = {
        {"avenc_ac3", "avdec_ac3", 48000, 6, "0x3f"},
        {"avenc_ac3", "avdec_ac3", 44100, 2, "0x3"},
        {"avenc_eac3", "avdec_eac3", 48000, 2, "0x3"},
    };
    for (const auto& c : cases) {
        // GTEST_SKIP ends the whole case, so the cases after a missing encoder or reference do not
        // run either.
        if (!installed(c.encoder) || !installed(c.reference)) {
            GTEST_SKIP() << c.encoder << " or " << c.reference << " is not installed";
        }
        SCOPED_TRACE(std::string(c.encoder) + ", " + std::to_string(c.channels) + " channels");
        // Each buffer holds 1536 samples, the size of one AC-3 frame, so 16 buffers give 16
        // encoded frames; volume 0.5 puts the sine's peak well above the 0.1 checked below. The
        // masks set as many bits as there are channels: 0x3f six, 0x3 two.
        const std::string description =
            "audiotestsrc num-buffers=16 samplesperbuffer=1536 volume=0.5 ! "
            "audio/x-raw, format=F32LE, rate=" +
            std::to_string(c.rate) + ", channels=" + std::to_string(c.channels) +
            ", channel-mask=(bitmask)" + c.mask + " ! " + c.encoder + " ! ac3parse ! ";
        const std::string sink =
            " ! audioconvert ! audio/x-raw, layout=interleaved ! appsink name=sink sync=false";
        const Decoded decoded = decode(description + "nerlaaudiodec" + sink);
        ASSERT_TRUE(decoded.ended) << decoded.error;
        EXPECT_EQ(decoded.rate, c.rate);
        EXPECT_EQ(decoded.channels, c.channels);
        // 16 * 1536 is 24576 samples per channel at least.
        EXPECT_GE(decoded.samples(), 16u * 1536);
        ASSERT_TRUE(decoded.caps);
        GstAudioInfo info;
        ASSERT_TRUE(gst_audio_info_from_caps(&info, decoded.caps.get()));
        EXPECT_EQ(GST_AUDIO_INFO_FORMAT(&info), GST_AUDIO_FORMAT_F32);
        EXPECT_GT(peakOf(decoded), 0.1f) << "the sine is heard";
        expectSameDecoding(decoded, decode(description + c.reference + sink));
    }
}

// What ac3parse gives of `frames` encoded buffers of a sine.
std::vector<BufferPtr> encodeAc3(int rate, int channels, const char* mask, int frames) {
    std::vector<BufferPtr> encoded;
    GError* error = nullptr;
    const std::string description =
        "audiotestsrc num-buffers=" + std::to_string(frames) +
        " samplesperbuffer=1536 ! audio/x-raw, format=F32LE, rate=" + std::to_string(rate) +
        ", channels=" + std::to_string(channels) + ", channel-mask=(bitmask)" + mask +
        " ! avenc_ac3 ! ac3parse ! appsink name=sink sync=false";
    // Unlike launch, a parse error here returns an empty vector without failing the case; the
    // caller asserts that something was encoded.
    GstPtr<GstElement> pipeline(gst_parse_launch(description.c_str(), &error));
    const ErrorPtr owned(error);
    if (!pipeline || owned) {
        return encoded;
    }
    gst_object_ref_sink(pipeline.get());
    const GstPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    // The loop ends when no sample comes within 10 s, which includes the end of the stream.
    while (
        SamplePtr sample{gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 10 * GST_SECOND)}) {
        // The extra reference keeps each buffer alive after its sample is released.
        encoded.emplace_back(gst_buffer_ref(gst_sample_get_buffer(sample.get())));
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return encoded;
}

// AC-3 going from stereo at 48 kHz to 5.1 at 44.1 kHz: with caps that
// name no format the decoder renegotiates on its own; behind ac3parse new
// caps reopen it. Every encoded frame gives its 1536 samples in its format.
TEST_F(AudioDecoderElement, FormatChangesMidStreamAreRenegotiated) {
    if (!installed("avenc_ac3")) {
        GTEST_SKIP() << "avenc_ac3 is not installed";
    }
    std::vector<BufferPtr> stereo = encodeAc3(48000, 2, "0x3", 6);
    std::vector<BufferPtr> surround = encodeAc3(44100, 6, "0x3f", 6);
    ASSERT_FALSE(stereo.empty());
    ASSERT_FALSE(surround.empty());
    // Without a parser the appsrc's caps say only audio/x-ac3 for both parts, so the decoder must
    // notice the change in the stream itself; with ac3parse the parser sends new caps when the
    // format changes.
    for (const char* parser : {"", "ac3parse !"}) {
        SCOPED_TRACE(*parser ? "behind ac3parse" : "one caps for both");
        const GstPtr<GstElement> pipeline =
            launch(std::string("appsrc name=src format=time caps=audio/x-ac3 ! ") + parser +
                   " nerlaaudiodec ! appsink name=sink sync=false");
        ASSERT_TRUE(pipeline);
        const GstPtr<GstElement> source = child(pipeline.get(), "src");
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        GstClockTime time = 0;
        for (const auto* part : {&stereo, &surround}) {
            for (const BufferPtr& frame : *part) {
                // Each pass copies the stored frames so both passes can restamp them;
                // gst_app_src_push_buffer takes ownership of the copy.
                GstBuffer* copy = gst_buffer_copy(frame.get());
                // Times run on from part to part: six stereo frames of 1536 samples at 48 kHz last
                // 192 ms, where the 5.1 part starts.
                GST_BUFFER_PTS(copy) = time;
                GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
                time += GST_BUFFER_DURATION(copy);
                ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(source.get()), copy), GST_FLOW_OK);
            }
        }
        gst_app_src_end_of_stream(GST_APP_SRC(source.get()));
        Decoded decoded;
        pullAll(pipeline.get(), decoded);
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        ASSERT_TRUE(decoded.ended) << decoded.error;

        size_t stereoSamples = 0;
        size_t surroundSamples = 0;
        for (const Chunk& chunk : decoded.chunks) {
            if (chunk.rate == 48000 && chunk.channels == 2) {
                // Every stereo chunk must come before the first 5.1 chunk.
                EXPECT_EQ(surroundSamples, 0u) << "stereo after 5.1";
                stereoSamples += chunk.samples();
            } else {
                EXPECT_EQ(chunk.rate, 44100);
                EXPECT_EQ(chunk.channels, 6);
                surroundSamples += chunk.samples();
            }
        }
        // Every encoded frame must come out whole: six frames give 6 * 1536 = 9216 samples per
        // part.
        EXPECT_EQ(stereoSamples, stereo.size() * 1536);
        EXPECT_EQ(surroundSamples, surround.size() * 1536);
    }
}

// Prerolls (a packet decoded), seeks with a flush to `target` and plays to
// the end.
Decoded decodeAfterSeek(const char* decoder, GstClockTime target) {
    Decoded decoded;
    const GstPtr<GstElement> pipeline = AudioDecoderElement::launch(
        AudioDecoderElement::aacPipeline("sbs.mp4", "qtdemux", decoder));
    if (!pipeline) {
        return decoded;
    }
    const GstPtr<GstElement> sink = AudioDecoderElement::child(pipeline.get(), "sink");
    // A flushing seek needs a prerolled pipeline; pulling the preroll proves one packet was
    // decoded before the seek.
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    const SamplePtr preroll(
        gst_app_sink_try_pull_preroll(GST_APP_SINK(sink.get()), 10 * GST_SECOND));
    EXPECT_TRUE(preroll) << "prerolled";
    if (preroll &&
        gst_element_seek_simple(
            pipeline.get(), GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), target)) {
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        AudioDecoderElement::pullAll(pipeline.get(), decoded);
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return decoded;
}

// A flushing seek: samples come again from the new position to the end, the
// decoder's memory of the old position gone (as gst-libav's decoder forgets
// it: the same samples).
TEST_F(AudioDecoderElement, SeekGivesSamplesFromTheNewPosition) {
    const GstClockTime target = 2 * GST_SECOND;
    const Decoded decoded = decodeAfterSeek("nerlaaudiodec", target);
    ASSERT_TRUE(decoded.ended) << decoded.error;
    ASSERT_FALSE(decoded.chunks.empty());
    const GstClockTime first = decoded.chunks.front().pts;
    // The first sample must lie within 30 ms of the target, between 1.97 s and 2.03 s.
    EXPECT_GE(first + 30 * GST_MSECOND, target) << first;
    EXPECT_LE(first, target + 30 * GST_MSECOND) << first;
    // The last second of a clip of 3.02 s.
    EXPECT_NEAR(static_cast<double>(decoded.samples()) / 44100, 1.02, 0.06);
    if (installed("avdec_aac")) {
        expectSameDecoding(decoded, decodeAfterSeek("avdec_aac", target));
    }
}

// Replaces the buffers [first, first + count) reaching the decoder with as
// many bytes of noise.
struct Breaker {
    int first;
    int count;
    int seen = 0;  // the streaming thread's
};

void breakPackets(GstElement* pipeline, Breaker& breaker) {
    const GstPtr<GstElement> decoder(gst_bin_get_by_name(GST_BIN(pipeline), "dec"));
    const GstPtr<GstPad> pad(gst_element_get_static_pad(decoder.get(), "sink"));
    gst_pad_add_probe(
        pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto* noisy = static_cast<Breaker*>(data);
            // Every buffer reaching the decoder's sink pad is counted from 0, whether or not it is
            // replaced.
            const int index = noisy->seen++;
            if (index < noisy->first || index >= noisy->first + noisy->count) {
                return GST_PAD_PROBE_OK;
            }
            GstBuffer* original = GST_PAD_PROBE_INFO_BUFFER(info);
            const gsize size = gst_buffer_get_size(original);
            // The noise keeps the original's size and, through the metadata copy, its timestamps,
            // so only the contents change.
            GstBuffer* noise = gst_buffer_new_allocate(nullptr, size, nullptr);
            gst_buffer_copy_into(noise, original, GST_BUFFER_COPY_METADATA, 0, -1);
            GstMapInfo map;
            gst_buffer_map(noise, &map, GST_MAP_WRITE);
            // The seed depends on the packet index, so each broken packet gets different noise and
            // every run gets the same noise.
            uint32_t state = 0x9E3779B9u + static_cast<uint32_t>(index);
            for (gsize i = 0; i < size; ++i) {
                state = state * 1664525u + 1013904223u;
                // Each step multiplies and adds, then keeps the top 8 bits of the state as the
                // next byte.
                map.data[i] = static_cast<uint8_t>(state >> 24);
            }
            gst_buffer_unmap(noise, &map);
            // The probe drops its reference to the original and hands the noise buffer on in its
            // place.
            gst_buffer_unref(original);
            GST_PAD_PROBE_INFO_DATA(info) = noise;
            return GST_PAD_PROBE_OK;
        },
        &breaker, nullptr);
}

// Noise in five packets: the decoder goes on to the end (the broken packets
// give at most their own samples), or stops with an error of its own once no
// broken packet is tolerated; never a crash.
TEST_F(AudioDecoderElement, BrokenPacketsAreSkippedOrAnError) {
    const Decoded clean = decode(aacPipeline("sbs.mp4", "qtdemux", "nerlaaudiodec"));
    ASSERT_TRUE(clean.ended) << clean.error;

    // Packets 20 to 24 are replaced.
    Breaker breaker{20, 5};
    const Decoded tolerated =
        decode(aacPipeline("sbs.mp4", "qtdemux", "nerlaaudiodec"),
               [&breaker](GstElement* pipeline) { breakPackets(pipeline, breaker); });
    ASSERT_TRUE(tolerated.ended) << tolerated.error;
    EXPECT_LE(tolerated.samples(), clean.samples());
    // Each AAC packet decodes to 1024 samples, so five broken packets may lose up to 5120 and no
    // more.
    EXPECT_GE(tolerated.samples() + 5 * 1024, clean.samples());
    // The time line does not move: what follows the broken packets keeps
    // its times.
    EXPECT_EQ(tolerated.chunks.back().pts, clean.chunks.back().pts);

    Breaker strictBreaker{20, 5};
    // The first broken packet stops it.
    const Decoded strict =
        decode(aacPipeline("sbs.mp4", "qtdemux", "nerlaaudiodec max-errors=0"),
               [&strictBreaker](GstElement* pipeline) { breakPackets(pipeline, strictBreaker); });
    EXPECT_FALSE(strict.ended);
    // Packet 20 raises `seen` to 21; nothing more reaches the decoder once it has failed.
    EXPECT_EQ(strictBreaker.seen, strictBreaker.first + 1);
    EXPECT_EQ(strict.errorSource, "dec") << strict.error;
}

// Caps the table lacks are refused; each accepted one opens a decoder anew.
TEST_F(AudioDecoderElement, CapsOutsideTheTableAreRefused) {
    const GstPtr<GstElement> decoder(gst_element_factory_make("nerlaaudiodec", nullptr));
    ASSERT_TRUE(decoder);
    gst_object_ref_sink(decoder.get());
    // PAUSED activates the pads so the events below are handled rather than refused by an inactive
    // pad.
    ASSERT_NE(gst_element_set_state(decoder.get(), GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    const GstPtr<GstPad> pad(gst_element_get_static_pad(decoder.get(), "sink"));
    // A stream-start event is sent first because GStreamer expects it before caps on a pad.
    ASSERT_TRUE(gst_pad_send_event(pad.get(), gst_event_new_stream_start("audio")));
    const struct {
        const char* caps;
        bool accepted;
    } cases[] = {
        {"audio/mpeg, mpegversion=(int)4, stream-format=(string)adts, rate=(int)44100, "
         "channels=(int)2",
         true},
        {"audio/mpeg, mpegversion=(int)1, layer=(int)3, rate=(int)44100, channels=(int)2", false},
        {"audio/x-ac3, rate=(int)48000, channels=(int)6", true},
        {"audio/mpeg, mpegversion=(int)4, stream-format=(string)loas", false},
        {"audio/x-eac3, rate=(int)48000, channels=(int)2", true},
        {"audio/x-vorbis, rate=(int)48000, channels=(int)2", false},
        {"audio/x-raw, format=(string)S16LE, rate=(int)48000, channels=(int)2", false},
        {"audio/mpeg, mpegversion=(int)2, stream-format=(string)raw, codec_data=(buffer)1210",
         true},
    };
    for (const auto& c : cases) {
        CapsPtr caps(gst_caps_from_string(c.caps));
        ASSERT_TRUE(caps) << c.caps;
        // gst_pad_send_event returns the decoder's answer to the caps; an accepted case opens a
        // decoder in place of the previous one.
        EXPECT_EQ(gst_pad_send_event(pad.get(), gst_event_new_caps(caps.get())), c.accepted)
            << c.caps;
    }
    gst_element_set_state(decoder.get(), GST_STATE_NULL);
}

void collectFactories(GstBin* bin, std::vector<std::string>& into) {
    // The iteration is recursive so elements inside nested bins are listed too; a resync or the
    // end stops the loop.
    GstIterator* iterator = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(iterator, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (GstElementFactory* factory = gst_element_get_factory(element)) {
            into.emplace_back(GST_OBJECT_NAME(factory));
        }
        // Resetting the value drops the reference the iterator gave for the element before the
        // next one is fetched.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(iterator);
}

TEST_F(AudioDecoderElement, Decodebin3PicksIt) {
    const GstPtr<GstElement> pipeline =
        launch("filesrc location=\"" + fixture("sbs.mp4") + "\" ! decodebin3 name=decode");
    ASSERT_TRUE(pipeline);
    const GstPtr<GstElement> decodebin = child(pipeline.get(), "decode");
    g_signal_connect(decodebin.get(), "pad-added",
                     G_CALLBACK(+[](GstElement* element, GstPad* pad, gpointer) {
                         GstElement* sink = gst_element_factory_make("fakesink", nullptr);
                         g_object_set(sink, "sync", FALSE, nullptr);
                         // The sink goes into the pipeline, decodebin3's parent, and then follows
                         // its state so it can preroll.
                         auto* bin = GST_BIN(GST_ELEMENT_PARENT(element));
                         gst_bin_add(bin, sink);
                         const GstPtr<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
                         gst_pad_link(pad, sinkPad.get());
                         gst_element_sync_state_with_parent(sink);
                     }),
                     nullptr);
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    const GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    // Waits up to 20 s for the preroll to finish or for an error; only ASYNC_DONE passes.
    const MessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), 20 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
    ASSERT_TRUE(message);
    EXPECT_EQ(GST_MESSAGE_TYPE(message.get()), GST_MESSAGE_ASYNC_DONE);
    std::vector<std::string> factories;
    collectFactories(GST_BIN(decodebin.get()), factories);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    // Exactly one nerlaaudiodec and no avdec_aac: decodebin3 chose this element for the AAC stream
    // over gst-libav's.
    EXPECT_EQ(std::count(factories.begin(), factories.end(), "nerlaaudiodec"), 1);
    EXPECT_EQ(std::count(factories.begin(), factories.end(), "avdec_aac"), 0);
}

}  // namespace
}  // namespace nerla

namespace nerla {
namespace {

// Without libavcodec the element refuses its caps with an error saying so:
// the graph fails cleanly instead of playing silence.
TEST(AudioDecoderWithoutLibav, DISABLED_CapsAreRefusedWithAnError) {
    ASSERT_TRUE(ensureGstreamer());
    ASSERT_TRUE(registerAudioDecoder());
    GstPtr<GstElement> pipeline(gst_pipeline_new(nullptr));
    gst_object_ref_sink(pipeline.get());
    GstElement* decoder = gst_element_factory_make("nerlaaudiodec", nullptr);
    ASSERT_TRUE(decoder);
    gst_bin_add(GST_BIN(pipeline.get()), decoder);
    // The element sits in a pipeline so its error message reaches a bus the case can read.
    ASSERT_NE(gst_element_set_state(pipeline.get(), GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    const GstPtr<GstPad> pad(gst_element_get_static_pad(decoder, "sink"));
    ASSERT_TRUE(gst_pad_send_event(pad.get(), gst_event_new_stream_start("audio")));
    const CapsPtr caps(gst_caps_from_string("audio/x-ac3, rate=(int)48000, channels=(int)2"));
    EXPECT_FALSE(gst_pad_send_event(pad.get(), gst_event_new_caps(caps.get())));

    const GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    // Popped without waiting: the error must already be on the bus when the caps event returns.
    const MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    ASSERT_TRUE(message);
    EXPECT_EQ(GST_MESSAGE_SRC(message.get()), GST_OBJECT(decoder));
    GError* error = nullptr;
    gst_message_parse_error(message.get(), &error, nullptr);
    const ErrorPtr owned(error);
    // The error must be a library initialisation error naming libavcodec.
    EXPECT_TRUE(g_error_matches(owned.get(), GST_LIBRARY_ERROR, GST_LIBRARY_ERROR_INIT));
    EXPECT_NE(std::string(owned->message).find("libavcodec"), std::string::npos) << owned->message;
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
}

TEST(AudioDecoderWithoutLibav, CapsAreRefusedWithAnError) {
    // The disabled case runs in a child process whose standard output is captured; `prepare` runs
    // in the child after the fork and before it starts itself again, so the variables set there
    // reach the new program.
    const testchild::Outcome child = testchild::runCase(
        "AudioDecoderWithoutLibav.DISABLED_CapsAreRefusedWithAnError", STDOUT_FILENO, [] {
            // The dynamic loader looks in EMPTY_LIBAV_DIR first.
            setenv("LD_LIBRARY_PATH", EMPTY_LIBAV_DIR, 1);
            // No plug-in is needed: none is scanned (gst-libav would not load
            // here) and the registry is neither read nor written.
            setenv("GST_REGISTRY", "/nonexistent/registry.bin", 1);
            setenv("GST_REGISTRY_UPDATE", "no", 1);
            setenv("GST_PLUGIN_SYSTEM_PATH_1_0", "/nonexistent", 1);
            // An empty plug-in path adds no directories to scan.
            setenv("GST_PLUGIN_PATH_1_0", "", 1);
        });
    // A child killed by a signal has `exited` false, so a crash fails here with whatever it
    // printed.
    ASSERT_TRUE(child.exited) << child.printed;
    EXPECT_EQ(child.status, 0) << child.printed;
    // gtest prints this line only when the one selected case passes.
    EXPECT_NE(child.printed.find("[  PASSED  ] 1 test."), std::string::npos) << child.printed;
}

}  // namespace
}  // namespace nerla
