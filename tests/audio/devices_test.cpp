// Audio outputs on the test session's sound server: what each chosen device
// records on its sink's monitor, volume and balance as heard there, the null
// renderer's pace, exchanging the device of a living channel, and opening
// media without any sound server.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_case.h"
#include "nerla.h"
#include "wait_until.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

constexpr int kRate = 44100;
constexpr int kBlockFrames = kRate / 10;  // 100 ms
constexpr double kLoud = 1e-3;            // RMS above about -60 dBFS

struct Level {
    double left;
    double right;
};

// Records the monitor of one of the session's sinks and measures it in
// blocks of 100 ms.
class MonitorRecorder {
  public:
    explicit MonitorRecorder(const std::string& sink) {
        const std::string description = "pulsesrc device=" + sink +
                                        ".monitor ! audioconvert ! audio/x-raw,format=F32LE,"
                                        "channels=2,rate=44100 ! appsink name=out sync=false";
        pipeline_ = gst_parse_launch(description.c_str(), nullptr);
        if (!pipeline_) {
            return;
        }
        appsink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
        puller_ = std::thread([this] { pull(); });
    }
    ~MonitorRecorder() {
        if (!pipeline_) {
            return;
        }
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        puller_.join();
        gst_object_unref(appsink_);
        gst_object_unref(pipeline_);
    }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    bool ok() const { return pipeline_ != nullptr; }
    void clear() {
        std::lock_guard guard(lock_);
        blocks_.clear();
    }
    size_t loudBlocks() {
        std::lock_guard guard(lock_);
        return static_cast<size_t>(std::count_if(blocks_.begin(), blocks_.end(), [](Level l) {
            return std::max(l.left, l.right) > kLoud;
        }));
    }
    size_t blocks() {
        std::lock_guard guard(lock_);
        return blocks_.size();
    }
    // True when the last `n` blocks are all quiet.
    bool quietTail(size_t n) {
        std::lock_guard guard(lock_);
        return blocks_.size() >= n &&
               std::all_of(blocks_.end() - static_cast<std::ptrdiff_t>(n), blocks_.end(),
                           [](Level l) { return std::max(l.left, l.right) <= kLoud; });
    }
    // The median level of the blocks with sound, per side.
    Level level() {
        std::lock_guard guard(lock_);
        std::vector<double> left, right;
        for (Level l : blocks_) {
            if (std::max(l.left, l.right) > kLoud) {
                left.push_back(l.left);
                right.push_back(l.right);
            }
        }
        if (left.empty()) {
            return {0.0, 0.0};
        }
        std::sort(left.begin(), left.end());
        std::sort(right.begin(), right.end());
        return {left[left.size() / 2], right[right.size() / 2]};
    }

  private:
    void pull() {
        double sum[2] = {0.0, 0.0};
        int frames = 0;
        while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(appsink_))) {
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const auto* f = reinterpret_cast<const float*>(map.data);
                for (size_t i = 0; i + 1 < map.size / 4; i += 2) {
                    sum[0] += f[i] * f[i];
                    sum[1] += f[i + 1] * f[i + 1];
                    if (++frames == kBlockFrames) {
                        std::lock_guard guard(lock_);
                        blocks_.push_back({std::sqrt(sum[0] / frames), std::sqrt(sum[1] / frames)});
                        sum[0] = sum[1] = 0.0;
                        frames = 0;
                    }
                }
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
    }

    GstElement* pipeline_ = nullptr;
    GstElement* appsink_ = nullptr;
    std::thread puller_;
    std::mutex lock_;
    std::vector<Level> blocks_;
};

// Waits until `done` holds, up to a generous limit.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return testwait::until(done, limit);
}

double positionMs(NerlaHandle channel) {
    return Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS);
}

double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

struct Devices {
    std::vector<std::string> names;
};

void NERLA_CALL collect(const void* name, NerlaGUID, void* user) {
    static_cast<Devices*>(user)->names.emplace_back(static_cast<const char*>(name));
}

// The session's sink behind a listed device name.
std::string sinkOf(const std::string& name) {
    return name == "Nerla_Test_Sink_A" ? "nerla_sink_a" : "nerla_sink_b";
}

class AudioDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        gst_init(nullptr, nullptr);
        ASSERT_EQ(Nerla_Init(0, 0), 1);
        Devices devices;
        ASSERT_EQ(Nerla_GetAudioRenderers(&collect, &devices, 0), 2);
        for (const std::string& name : devices.names) {
            sinks_.push_back(sinkOf(name));
        }
        ASSERT_NE(sinks_[0], sinks_[1]);
    }
    void TearDown() override {
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, -1);
        Nerla_Free();
    }

    NerlaHandle open(intptr_t choice) {
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, choice);
        const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
        EXPECT_NE(channel, 0u) << Nerla_ErrorGetCode();
        return channel;
    }

    // Plays from the start until `heard` has recorded a second of sound (or
    // 20 s passed), then stops and waits until the sound has left the sink's
    // monitor, which lags by its latency.
    static void playUntilHeard(NerlaHandle channel, MonitorRecorder& heard) {
        heard.clear();
        ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
        waitUntil([&] { return heard.loudBlocks() >= 10; });
        Nerla_ChannelStop(channel);
        ASSERT_TRUE(waitUntil([&] { return heard.quietTail(3); }));
    }

    std::vector<std::string> sinks_;  // in the order of the device list
};

TEST_F(AudioDevices, TheChosenDeviceGetsTheSoundAtItsVolumeAndBalance) {
    MonitorRecorder first(sinks_[0]);
    MonitorRecorder second(sinks_[1]);
    ASSERT_TRUE(first.ok() && second.ok());
    const NerlaHandle channel = open(2);
    playUntilHeard(channel, second);
    ASSERT_GE(second.loudBlocks(), 10u);
    EXPECT_EQ(first.loudBlocks(), 0u);
    // audio.wav: a sine at 0.8 of full scale on both sides.
    const Level full = second.level();
    EXPECT_NEAR(db(full.left), db(0.8 / std::sqrt(2.0)), 0.5);
    EXPECT_NEAR(db(full.right), db(0.8 / std::sqrt(2.0)), 0.5);

    struct Case {
        float volume;
        float pan;
        double leftDb;  // against full level
        double rightDb;
    };
    for (Case c : {Case{50.0f, 0.0f, -7.52, -7.52}, Case{100.0f, 30.0f, -30.0, 0.0},
                   Case{100.0f, -30.0f, 0.0, -30.0}}) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", pan " << c.pan);
        ASSERT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VOLUME, c.volume), 1);
        ASSERT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_BALANCE, c.pan), 1);
        playUntilHeard(channel, second);
        const Level heard = second.level();
        EXPECT_NEAR(db(heard.left / full.left), c.leftDb, 0.5);
        EXPECT_NEAR(db(heard.right / full.right), c.rightDb, 0.5);
    }
    Nerla_StreamFree(channel);
}

std::atomic<int> dspCalls{0};
void NERLA_CALL countCalls(uint32_t, NerlaHandle, void*, uint32_t, void*) {
    ++dspCalls;
}

TEST_F(AudioDevices, ExchangingTheDeviceOfAPlayingChannel) {
    MonitorRecorder first(sinks_[0]);
    MonitorRecorder second(sinks_[1]);
    ASSERT_TRUE(first.ok() && second.ok());
    const NerlaHandle channel = open(1);
    ASSERT_NE(Nerla_ChannelSetDSP(channel, &countCalls, nullptr), 0u);
    ASSERT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VOLUME, 50.0f), 1);
    ASSERT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_BALANCE, -20.0f), 1);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    ASSERT_TRUE(waitUntil([&] { return first.loudBlocks() > 0; }));

    // Stopped, back at the start, at full volume in the middle.
    EXPECT_EQ(Nerla_ChannelSetAudioDevice(channel, 2), 1);
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_STOPPED);
    EXPECT_EQ(Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS), 0.0);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VOLUME), 100.0f);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_BALANCE), 0.0f);
    ASSERT_TRUE(waitUntil([&] { return first.quietTail(3); }));
    first.clear();
    const int callsBefore = dspCalls.load();
    playUntilHeard(channel, second);
    EXPECT_GE(second.loudBlocks(), 10u);
    EXPECT_EQ(first.loudBlocks(), 0u);
    EXPECT_GT(dspCalls.load(), callsBefore);  // the processor stayed with its callbacks

    // The null renderer: playback goes on, nothing is heard.
    EXPECT_EQ(Nerla_ChannelSetAudioDevice(channel, NERLA_AUDIO_RENDERER_NULL), 1);
    first.clear();
    second.clear();
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // Played well past the sinks' latency, and both monitors recorded as
    // long: sound sent to either would have shown.
    ASSERT_TRUE(waitUntil([&] { return positionMs(channel) > 2500.0; }));
    ASSERT_TRUE(waitUntil([&] { return first.blocks() >= 25 && second.blocks() >= 25; }));
    EXPECT_EQ(first.loudBlocks() + second.loudBlocks(), 0u);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VOLUME), 100.0f);

    // A device that is not there: no renderer any more, the channel still plays.
    EXPECT_EQ(Nerla_ChannelSetAudioDevice(channel, 3), 0);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VOLUME), 0.0f);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    EXPECT_TRUE(waitUntil([&] { return positionMs(channel) > 300.0; }));
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_PLAYING);
    EXPECT_EQ(Nerla_ChannelSetAudioDevice(channel, -1), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    Nerla_StreamFree(channel);
    EXPECT_EQ(Nerla_ChannelSetAudioDevice(channel, -1), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

// Seconds of the pipeline's clock since `channel` started playing.
double runningSeconds(NerlaHandle channel) {
    auto* pipeline = static_cast<GstElement*>(Nerla_GetGraph(channel));
    GstClock* clock = gst_pipeline_get_clock(GST_PIPELINE(pipeline));
    if (!clock) {
        return -1.0;
    }
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    return static_cast<double>(now - gst_element_get_base_time(pipeline)) / GST_SECOND;
}

// Plays audio.wav's 3 seconds on `channel` at real-time pace.
void expectRealTimePace(NerlaHandle channel) {
    const auto start = Clock::now();
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // Not slower than real time: half way, the position keeps up with the
    // pipeline's clock, both read at one moment (a renderer at half pace
    // would be 1.5 s behind there).
    double behind = -1.0;
    ASSERT_TRUE(waitUntil([&] {
        const double position = positionMs(channel) / 1000.0;
        behind = runningSeconds(channel) - position;
        return position >= 1.5;
    }));
    EXPECT_LT(behind, 0.75);
    // Never faster than real time: a busy machine only makes it later.
    ASSERT_TRUE(waitUntil([&] { return positionMs(channel) >= 2950.0; }));
    EXPECT_GT(std::chrono::duration<double>(Clock::now() - start).count(), 2.8);
}

TEST_F(AudioDevices, TheNullRendererKeepsPace) {
    const NerlaHandle channel = open(NERLA_AUDIO_RENDERER_NULL);
    ASSERT_NE(channel, 0u);
    expectRealTimePace(channel);
    Nerla_StreamFree(channel);
}

// The engine's warnings, kept instead of printed (child process only).
std::vector<std::string>& warnings() {
    static std::vector<std::string> lines;
    return lines;
}

void keepWarning(GstDebugCategory* category, GstDebugLevel level, const gchar*, const gchar*, gint,
                 GObject*, GstDebugMessage* message, gpointer) {
    if (level == GST_LEVEL_WARNING &&
        std::string(gst_debug_category_get_name(category)) == "nerlaaudio") {
        warnings().emplace_back(gst_debug_message_get(message));
    }
}

void countDevice(const void*, NerlaGUID, void* count) {
    ++*static_cast<int*>(count);
}

// Run by WithoutASoundServer in a child process that has none: the default
// renderer discards the sound at the null renderer's pace, and says so once.
// It writes "ran" to the file NERLA_TEST_NO_SOUND_SERVER names at its end,
// so that a filter that no longer matches it fails.
TEST(NoSoundServer, DISABLED_DefaultAndNullRenderersStillPlay) {
    const char* marker = std::getenv("NERLA_TEST_NO_SOUND_SERVER");
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(&keepWarning, nullptr, nullptr);
    gst_debug_set_threshold_for_name("nerlaaudio", GST_LEVEL_WARNING);
    int devices = 0;
    Nerla_GetAudioRenderers(&countDevice, &devices, 0);
    for (intptr_t choice : {intptr_t{-1}, intptr_t{NERLA_AUDIO_RENDERER_NULL}, intptr_t{-1}}) {
        SCOPED_TRACE(choice);
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, choice);
        const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
        ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
        expectRealTimePace(channel);
        Nerla_StreamFree(channel);
    }
    Nerla_Free();
    const auto said = std::count_if(warnings().begin(), warnings().end(), [](const std::string& w) {
        return w.find("no sound server") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    if (!HasFailure()) {
        std::FILE* file = std::fopen(marker, "w");
        ASSERT_NE(file, nullptr);
        std::fputs("ran", file);
        std::fclose(file);
    }
}

// Nothing reaches the terminal from the libraries behind the sound: the
// child's standard error stays empty.
TEST_F(AudioDevices, WithoutASoundServer) {
    char marker[] = "/tmp/nerla-no-sound-server.XXXXXX";
    const int fd = mkstemp(marker);
    ASSERT_GE(fd, 0);
    close(fd);
    const testchild::Outcome child = testchild::runCase(
        "NoSoundServer.DISABLED_DefaultAndNullRenderersStillPlay", STDERR_FILENO, [&] {
            setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
            setenv("NERLA_TEST_NO_SOUND_SERVER", marker, 1);
            unsetenv("GST_DEBUG");
        });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.printed, "");
    // The filter matched the test and it ran to its end.
    char text[8] = {};
    std::FILE* file = std::fopen(marker, "r");
    ASSERT_NE(file, nullptr);
    const size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    std::remove(marker);
    EXPECT_EQ(std::string(text, got), "ran");
}

}  // namespace
