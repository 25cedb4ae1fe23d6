// What reaches a channel's audio renderer through a real pipeline: at
// another tempo every buffer is stamped by its own samples and the sound
// keeps in step with the video; after a seek nothing from before it (echo
// tails, tempo backlog, history) is heard or measured.
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "nerla.h"
#include "wait_until.h"
#include "wav_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr double kSilent = 0.01;  // peak, full scale 1

std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

// Waits until `done` holds; false after `limit`.
template <typename F>
bool waitFor(F done, milliseconds limit = milliseconds(20000)) {
    return testwait::until(done, limit);
}

struct Block {
    GstClockTime pts;
    GstClockTime duration;
    uint64_t frames;
    int rate;
    bool discont;
    bool afterFlush;  // a flush passed since playback started
    double peak;
};

// Watches the input of the channel's "Audio Renderer": every buffer and
// every flush that reaches it.
class RendererInput {
  public:
    explicit RendererInput(NerlaHandle channel) {
        auto* pipeline = static_cast<GstElement*>(Nerla_GetGraph(channel));
        if (!pipeline) {
            return;
        }
        GstElement* renderer = gst_bin_get_by_name(GST_BIN(pipeline), "Audio Renderer");
        if (!renderer) {
            return;
        }
        pad_ = gst_element_get_static_pad(renderer, "sink");
        gst_object_unref(renderer);
        probe_ = gst_pad_add_probe(pad_,
                                   static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                                GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                                   &RendererInput::onData, this, nullptr);
    }
    ~RendererInput() {
        if (pad_) {
            gst_pad_remove_probe(pad_, probe_);
            gst_object_unref(pad_);
        }
    }
    RendererInput(const RendererInput&) = delete;
    RendererInput& operator=(const RendererInput&) = delete;

    bool ok() const { return pad_ != nullptr; }
    std::vector<Block> blocks() {
        std::lock_guard guard(lock_);
        return blocks_;
    }
    bool unreadable() {
        std::lock_guard guard(lock_);
        return unreadable_;
    }

  private:
    static GstPadProbeReturn onData(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
        static_cast<RendererInput*>(self)->take(pad, info);
        return GST_PAD_PROBE_OK;
    }

    void take(GstPad* pad, GstPadProbeInfo* info) {
        std::lock_guard guard(lock_);
        if (info->type & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
            if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
                flushed_ = true;
            }
            return;
        }
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        GstAudioInfo audio;
        const bool known = caps && gst_audio_info_from_caps(&audio, caps);
        if (caps) {
            gst_caps_unref(caps);
        }
        if (!known || (GST_AUDIO_INFO_FORMAT(&audio) != GST_AUDIO_FORMAT_S16LE &&
                       GST_AUDIO_INFO_FORMAT(&audio) != GST_AUDIO_FORMAT_F32LE)) {
            unreadable_ = true;
            return;
        }
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            unreadable_ = true;
            return;
        }
        double peak = 0.0;
        if (GST_AUDIO_INFO_FORMAT(&audio) == GST_AUDIO_FORMAT_S16LE) {
            const auto* s = reinterpret_cast<const int16_t*>(map.data);
            for (size_t i = 0; i < map.size / 2; ++i) {
                peak = std::max(peak, std::abs(s[i] / 32768.0));
            }
        } else {
            const auto* f = reinterpret_cast<const float*>(map.data);
            for (size_t i = 0; i < map.size / 4; ++i) {
                peak = std::max(peak, static_cast<double>(std::abs(f[i])));
            }
        }
        blocks_.push_back({GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer),
                           map.size / static_cast<size_t>(GST_AUDIO_INFO_BPF(&audio)),
                           GST_AUDIO_INFO_RATE(&audio), GST_BUFFER_IS_DISCONT(buffer), flushed_,
                           peak});
        gst_buffer_unmap(buffer, &map);
    }

    GstPad* pad_ = nullptr;
    gulong probe_ = 0;
    std::mutex lock_;
    std::vector<Block> blocks_;
    bool flushed_ = false;
    bool unreadable_ = false;
};

// The stream position of the pipeline's sink element `name`, or of its
// first video sink for null; -1 when it has none.
double sinkPosition(GstElement* pipeline, const char* name) {
    GstElement* sink = nullptr;
    if (name) {
        sink = gst_bin_get_by_name(GST_BIN(pipeline), name);
    } else {
        GstIterator* it = gst_bin_iterate_sinks(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (!sink && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            const std::string elementName = GST_OBJECT_NAME(element);
            if (elementName != "Audio Renderer" && !elementName.starts_with("Dropped")) {
                sink = GST_ELEMENT(gst_object_ref(element));
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }
    if (!sink) {
        return -1.0;
    }
    gint64 position = -1;
    const bool known = gst_element_query_position(sink, GST_FORMAT_TIME, &position);
    gst_object_unref(sink);
    return known && position >= 0 ? static_cast<double>(position) / GST_SECOND : -1.0;
}

class StreamTiming : public testing::Test {
  protected:
    void SetUp() override {
        gst_init(nullptr, nullptr);
        ASSERT_EQ(Nerla_Init(0, 0), 1);
    }
    void TearDown() override { Nerla_Free(); }
};

// Tempo 1.5 on ten seconds of a tone with video: the sink gets gapless
// buffers whose stamps and durations match their samples, and the positions
// of the audio and the video sink stay within a frame of each other.
TEST_F(StreamTiming, TempoKeepsSoundAndVideoInStep) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("tone-10s.mkv").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    const uint32_t tempo = Nerla_ChannelSetFX(channel, NERLA_FX_TEMPO);
    ASSERT_NE(tempo, 0u);
    const NerlaTempoParameters faster{1.5f, 0.0f, 1.0f};
    ASSERT_EQ(Nerla_SetFXParameters(channel, tempo, &faster), 1);
    RendererInput input(channel);
    ASSERT_TRUE(input.ok());
    auto* pipeline = static_cast<GstElement*>(Nerla_GetGraph(channel));
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);

    // Where the clock has the video now: the running time, less the latency
    // the sinks play behind it. The video sink's own position stands still
    // while it catches up after a late start, which is no measure of the
    // sound.
    auto scheduled = [pipeline] {
        GstClock* clock = gst_pipeline_get_clock(GST_PIPELINE(pipeline));
        if (!clock) {
            return -1.0;
        }
        const GstClockTime now = gst_clock_get_time(clock);
        gst_object_unref(clock);
        const GstClockTime base = gst_element_get_base_time(pipeline);
        GstClockTime latency = gst_pipeline_get_latency(GST_PIPELINE(pipeline));
        if (!GST_CLOCK_TIME_IS_VALID(latency)) {
            latency = 0;
        }
        return now > base + latency ? static_cast<double>(now - base - latency) / GST_SECOND : 0.0;
    };
    // A sink holds its position at the end of what it has played: a reading
    // or two may stray while the sound server catches up on a busy machine.
    constexpr double kFrame = 1.0 / 25;
    int compared = 0;
    std::vector<std::string> strays;
    const auto until = Clock::now() + std::chrono::seconds(30);
    double previous = 0.0;
    while (Clock::now() < until) {
        // A reading each time the clock has moved on by 100 ms.
        const double from = scheduled();
        waitFor([&] { return scheduled() >= from + 0.1; }, milliseconds(1000));
        const double video = scheduled();
        const double audio = sinkPosition(pipeline, "Audio Renderer");
        const double video2 = scheduled();
        // Only while the clock runs: the sound server's clock stands until
        // the server starts playing.
        const bool running = video > previous + 0.05;
        previous = video;
        if (running && audio > 0.5 && audio < 9.0) {
            ++compared;
            if (std::abs(audio - (video + video2) / 2) > kFrame) {
                strays.push_back(std::to_string(audio) + " s against " + std::to_string(video));
            }
        }
        if (video >= 9.5) {
            break;
        }
    }
    EXPECT_GT(compared, 50);
    EXPECT_LE(strays.size(), static_cast<size_t>(compared / 10)) << testing::PrintToString(strays);

    const std::vector<Block> blocks = input.blocks();
    EXPECT_FALSE(input.unreadable());
    ASSERT_GT(blocks.size(), 100u);
    uint64_t frames = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(b.pts)) << "buffer " << i;
        EXPECT_NEAR(static_cast<double>(b.duration), 1e9 * b.frames / b.rate, 1e3)
            << "buffer " << i;
        if (i > 0 && !b.discont) {
            const Block& a = blocks[i - 1];
            EXPECT_NEAR(static_cast<double>(b.pts), static_cast<double>(a.pts + a.duration), 1e3)
                << "buffer " << i;
        }
        frames += b.frames;
    }
    // Two thirds of the time the sound spans carry sound: the rest are the
    // gaps that keep it in step.
    const double span =
        static_cast<double>(blocks.back().pts + blocks.back().duration - blocks.front().pts) /
        GST_SECOND;
    ASSERT_GT(span, 5.0);
    EXPECT_NEAR(static_cast<double>(frames) / blocks.front().rate / span, 1 / 1.5, 0.05);
    Nerla_StreamFree(channel);
}

// 16-bit stereo at 44.1 kHz: a 440 Hz tone for `toneSeconds`, then silence.
std::string writeToneThenSilence(double toneSeconds, double seconds) {
    constexpr uint32_t kRate = 44100;
    return testwav::write(
        testing::TempDir() + "tone-then-silence.wav", 2, kRate, seconds, [&](uint32_t i) {
            const double t = static_cast<double>(i) / kRate;
            return t < toneSeconds ? std::sin(2.0 * std::numbers::pi * 440.0 * t) : 0.0;
        });
}

// A seek from the tone into the silence: neither the echo's repeats nor the
// slowed tempo's backlog from before it reach the renderer, and the level
// reads the silence.
TEST_F(StreamTiming, NothingFromBeforeASeekReachesTheSink) {
    const std::string path = writeToneThenSilence(2.0, 7.0);
    ASSERT_FALSE(path.empty());
    const NerlaHandle channel = Nerla_StreamCreateFile(path.c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    const uint32_t echo = Nerla_ChannelSetFX(channel, NERLA_FX_ECHO);
    const uint32_t tempo = Nerla_ChannelSetFX(channel, NERLA_FX_TEMPO);
    ASSERT_NE(echo, 0u);
    ASSERT_NE(tempo, 0u);
    const DSFXEcho repeats{50.0f, 90.0f, 1500.0f, 1500.0f, 0};
    const NerlaTempoParameters slower{0.5f, 0.0f, 1.0f};
    ASSERT_EQ(Nerla_SetFXParameters(channel, echo, &repeats), 1);
    ASSERT_EQ(Nerla_SetFXParameters(channel, tempo, &slower), 1);
    RendererInput input(channel);
    ASSERT_TRUE(input.ok());
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    ASSERT_TRUE(waitFor(
        [&] { return Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) >= 1000.0; }));
    // Seeking while paused: a flushing seek of a playing pipeline now and
    // then leaves the sound server's clock standing (see GraphControl).
    ASSERT_EQ(Nerla_ChannelPause(channel), 1);
    ASSERT_EQ(Nerla_ChannelSetPosition(channel, 4.0, NERLA_UNIT_SECONDS), 1);
    EXPECT_EQ(Nerla_ChannelGetLevel(channel), 0u);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    int levels = 0;
    ASSERT_TRUE(waitFor([&] {
        const double at = Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS);
        if (at > 4100.0 && at < 5500.0) {
            EXPECT_EQ(Nerla_ChannelGetLevel(channel), 0u) << "at " << at << " ms";
            ++levels;
        }
        return at >= 5500.0;
    })) << "stuck at "
        << Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) << " ms, "
        << input.blocks().size() << " buffers, last at "
        << (input.blocks().empty() ? -1.0
                                   : static_cast<double>(input.blocks().back().pts) / GST_SECOND)
        << " state " << Nerla_ChannelGetState(channel);
    EXPECT_GT(levels, 10);

    const std::vector<Block> blocks = input.blocks();
    EXPECT_FALSE(input.unreadable());
    const auto before = std::count_if(blocks.begin(), blocks.end(), [](const Block& b) {
        return !b.afterFlush && b.peak > kSilent;
    });
    const auto after =
        std::count_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.afterFlush; });
    EXPECT_GT(before, 10);
    EXPECT_GT(after, 10);
    for (const Block& b : blocks) {
        if (b.afterFlush) {
            EXPECT_LT(b.peak, kSilent) << "at " << static_cast<double>(b.pts) / GST_SECOND << " s";
        }
    }
    Nerla_StreamFree(channel);
    std::remove(path.c_str());
}

}  // namespace
