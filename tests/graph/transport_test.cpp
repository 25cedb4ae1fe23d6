// Playing, pausing and stopping channels; length and position in every unit;
// seeks in the three states; the rate; the information record.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "nerla.h"
#include "playback.h"

namespace {

using playback::fixture;

class Transport : public testing::Test {
  protected:
    // Each test starts from a freshly initialised library and frees it afterwards, so no channel
    // or error code carries over from one test to the next.
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override { Nerla_Free(); }

    // Creates a stream from the fixture's path with `flags`. A zero handle fails the expectation
    // and prints the library's error code, but is still returned, so each caller asserts it before
    // going on.
    NerlaHandle open(const char* name, uint32_t flags = 0) {
        const NerlaHandle channel = Nerla_StreamCreateFile(fixture(name).c_str(), 0, 0, flags);
        EXPECT_NE(channel, 0u) << name << ": error " << Nerla_ErrorGetCode();
        return channel;
    }
};

// Waits up to five seconds for any transition still under way, so the state read is the one the
// pipeline settles in rather than a passing one.
GstState pipelineState(NerlaHandle channel) {
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(static_cast<GstElement*>(Nerla_GetGraph(channel)), &state, nullptr,
                          5 * GST_SECOND);
    return state;
}

// The length of sbs.mp4 in media time, as the fixture script makes it: 75
// frames at 25 a second and 129 blocks of 1024 samples at 44.1 kHz, which the
// AAC encoder's delay and padding make 3.0184 s in the container.
constexpr double kSbsLength = 30'184'000.0;
// One millisecond: what a different muxer's rounding could change.
constexpr double kLengthTolerance = 10'000.0;

// Names the three transport calls so a table row can choose one.
enum class Op { Play, Pause, Stop };

// Returns the transport call's own result. The -1 after the switch is reached only for a value
// outside the three enumerators.
int32_t apply(Op op, NerlaHandle channel) {
    switch (op) {
        case Op::Play:
            return Nerla_ChannelPlay(channel);
        case Op::Pause:
            return Nerla_ChannelPause(channel);
        case Op::Stop:
            return Nerla_ChannelStop(channel);
    }
    return -1;
}

// Brings a channel into `state` at 1.5 s.
void enter(NerlaHandle channel, int32_t state) {
    // Stopping first gives every case the same start. The seek must come after it, because a stop
    // rewinds to 0 and would undo the 1.5 s.
    Nerla_ChannelStop(channel);
    ASSERT_EQ(Nerla_ChannelSetPosition(channel, 1500, NERLA_UNIT_MILLISECONDS), 1);
    if (state != NERLA_STATE_STOPPED) {
        ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    }
    // A pause is only reached through Play, since pausing a stopped channel is refused.
    if (state == NERLA_STATE_PAUSED) {
        ASSERT_EQ(Nerla_ChannelPause(channel), 1);
    }
    // Confirms the library reports the intended state before a case relies on it.
    ASSERT_EQ(Nerla_ChannelGetState(channel), state);
}

// Each row gives the state to start from, the call, the result it must return and the state it
// must leave. Refusals return 0 but still leave NERLA_OK.
TEST_F(Transport, TransitionsAndRefusals) {
    struct Case {
        int32_t from;
        Op op;
        int32_t result;
        int32_t to;
    };
    const Case cases[] = {
        {NERLA_STATE_STOPPED, Op::Play, 1, NERLA_STATE_PLAYING},
        {NERLA_STATE_STOPPED, Op::Pause, 0, NERLA_STATE_STOPPED},
        {NERLA_STATE_STOPPED, Op::Stop, 0, NERLA_STATE_STOPPED},
        {NERLA_STATE_PLAYING, Op::Play, 0, NERLA_STATE_PLAYING},
        {NERLA_STATE_PLAYING, Op::Pause, 1, NERLA_STATE_PAUSED},
        {NERLA_STATE_PLAYING, Op::Stop, 1, NERLA_STATE_STOPPED},
        {NERLA_STATE_PAUSED, Op::Play, 1, NERLA_STATE_PLAYING},
        {NERLA_STATE_PAUSED, Op::Pause, 0, NERLA_STATE_PAUSED},
        {NERLA_STATE_PAUSED, Op::Stop, 1, NERLA_STATE_STOPPED},
    };
    const NerlaHandle channel = open("sbs.mp4");
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_STOPPED);  // as opened
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " op " << static_cast<int>(c.op));
        enter(channel, c.from);
        // The error left by the stale handle shows that the call under test resets the code,
        // whether it succeeds or is refused.
        Nerla_ChannelPlay(4242);  // leaves an error code behind
        EXPECT_EQ(apply(c.op, channel), c.result);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
        EXPECT_EQ(Nerla_ChannelGetState(channel), c.to);
        // Stopped is prerolled: the picture and the length stay.
        EXPECT_EQ(pipelineState(channel),
                  c.to == NERLA_STATE_PLAYING ? GST_STATE_PLAYING : GST_STATE_PAUSED);
        // The length stays known in every state, stopped included, because the pipeline is never
        // taken below PAUSED.
        EXPECT_GT(Nerla_ChannelGetLength(channel, NERLA_UNIT_SECONDS), 3.0);
        const double position = Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS);
        if (c.op == Op::Stop) {
            EXPECT_EQ(position, 0.0);  // rewound, also after a refused stop
        } else {
            // The seek in enter placed the channel at 1500 ms; playing may only have moved it
            // forward.
            EXPECT_GE(position, 1500.0);
        }
    }
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
}

// 4242 is a handle no stream here was given. Every getter answers 0 for it and every setter fails.
TEST_F(Transport, StaleHandles) {
    const NerlaHandle stale = 4242;
    EXPECT_EQ(Nerla_ChannelPlay(stale), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelPause(stale), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelStop(stale), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelGetState(stale), 0);
    EXPECT_EQ(Nerla_ChannelGetLength(stale, NERLA_UNIT_SECONDS), 0.0);
    EXPECT_EQ(Nerla_ChannelGetPosition(stale, NERLA_UNIT_SECONDS), 0.0);
    EXPECT_EQ(Nerla_ChannelSetPosition(stale, 1.0, NERLA_UNIT_SECONDS), 0);
    EXPECT_EQ(Nerla_ChannelSetPositionVB(stale, 1, 0, NERLA_UNIT_SECONDS), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    // Once the library is freed, the same call reports NERLA_ERROR_INIT instead of a handle error.
    Nerla_Free();
    EXPECT_EQ(Nerla_ChannelPlay(stale), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
    // Initialises again so TearDown's Nerla_Free still has a library to free.
    ASSERT_EQ(Nerla_Init(0, 0), 1);
}

// Media time counts 10,000,000 units a second: for example 30,184,000 is 3.0184 s, 3018.4 ms and
// 75.46 frames at 25 a second.
TEST_F(Transport, LengthAndPositionInEveryUnit) {
    const NerlaHandle channel = open("sbs.mp4");  // 25 frames a second
    ASSERT_NE(channel, 0u);
    const double t = Nerla_ChannelGetLength(channel, NERLA_UNIT_MEDIA_TIME);
    ASSERT_NEAR(t, kSbsLength, kLengthTolerance);
    // 1.9876543 s: accurate seeks land on it exactly.
    ASSERT_EQ(Nerla_ChannelSetPositionVB(channel, 19'876'543, 0, NERLA_UNIT_MEDIA_TIME), 1);
    struct Case {
        int32_t unit;
        double length;
        double position;
    };
    // Positions in seconds and milliseconds are truncated (1.9876543 s gives 1.0 s and 1987 ms).
    // Frames are not truncated: 1987.6543 ms gives 49.69 frames. The unknown units 7 and -1 give
    // the length in media time but a position of 0.
    const Case cases[] = {
        {NERLA_UNIT_SECONDS, t / 10'000'000, 1.0},
        {NERLA_UNIT_FRAMES, t / 10'000 * 25 / 1000, 1987.6543 * 25 / 1000},
        {NERLA_UNIT_MILLISECONDS, t / 10'000, 1987.0},
        {NERLA_UNIT_MEDIA_TIME, t, 19'876'543.0},
        {7, t, 0.0},
        {-1, t, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_DOUBLE_EQ(Nerla_ChannelGetLength(channel, c.unit), c.length);
        EXPECT_DOUBLE_EQ(Nerla_ChannelGetPosition(channel, c.unit), c.position);
    }
    EXPECT_NE(std::trunc(Nerla_ChannelGetLength(channel, NERLA_UNIT_SECONDS)),
              Nerla_ChannelGetLength(channel, NERLA_UNIT_SECONDS));  // keeps its fraction
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
}

TEST_F(Transport, FramesNeedAVideoRendererAndDefaultTo25) {
    // No video: frames are refused, the other units work.
    const NerlaHandle audio = open("audio.wav");
    ASSERT_NE(audio, 0u);
    // Without video, any frame count is refused with 0 and NERLA_ERROR_POSITION, whether for the
    // length, the position or a seek.
    EXPECT_EQ(Nerla_ChannelGetLength(audio, NERLA_UNIT_FRAMES), 0.0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_POSITION);
    Nerla_ChannelPlay(audio);  // clears the code
    EXPECT_EQ(Nerla_ChannelGetPosition(audio, NERLA_UNIT_FRAMES), 0.0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_POSITION);
    Nerla_ChannelPause(audio);
    EXPECT_EQ(Nerla_ChannelSetPosition(audio, 10, NERLA_UNIT_FRAMES), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_POSITION);
    // 129 blocks of 1024 samples make 132096 samples, which is about 2.9954 s at 44.1 kHz.
    EXPECT_NEAR(Nerla_ChannelGetLength(audio, NERLA_UNIT_SECONDS), 132096.0 / 44100.0, 1e-4);

    // A stream that states no rate (it has 10 frames a second) counts 25.
    const NerlaHandle noRate = open("no-rate.mkv");
    ASSERT_NE(noRate, 0u);
    NerlaChannelInfo info{};
    Nerla_ChannelGetInfo(noRate, &info);
    EXPECT_FLOAT_EQ(info.framesPerSecond, 25.0f);
    const double seconds = Nerla_ChannelGetLength(noRate, NERLA_UNIT_SECONDS);
    EXPECT_NEAR(seconds, 2.0, 0.15);
    EXPECT_DOUBLE_EQ(Nerla_ChannelGetLength(noRate, NERLA_UNIT_FRAMES), seconds * 25);
    // At the assumed 25 a second, frame 25 lands at exactly 1000 ms.
    ASSERT_EQ(Nerla_ChannelSetPosition(noRate, 25, NERLA_UNIT_FRAMES), 1);
    EXPECT_EQ(Nerla_ChannelGetPosition(noRate, NERLA_UNIT_MILLISECONDS), 1000.0);
    EXPECT_DOUBLE_EQ(Nerla_ChannelGetPosition(noRate, NERLA_UNIT_FRAMES), 25.0);
    Nerla_StreamFree(noRate);
    Nerla_StreamFree(audio);
}

TEST_F(Transport, SeeksInEveryStateLandWhereAsked) {
    struct Target {
        double value;  // for Nerla_ChannelSetPosition
        int32_t unit;
        double milliseconds;
    };
    // The expected milliseconds show that the value is truncated to whole units before the seek:
    // 1.9 s becomes 1 s, and 50.7 frames become 50, that is 2000 ms. Negative and NaN targets land
    // at 0.
    const Target targets[] = {
        {1234.9, NERLA_UNIT_MILLISECONDS, 1234.0},  // truncated
        {1.9, NERLA_UNIT_SECONDS, 1000.0},
        {50.7, NERLA_UNIT_FRAMES, 2000.0},  // 50 frames at 25 a second
        {25'000'000.0, NERLA_UNIT_MEDIA_TIME, 2500.0},
        {-3.0, NERLA_UNIT_SECONDS, 0.0},  // before the start: the start
        {std::numeric_limits<double>::quiet_NaN(), NERLA_UNIT_SECONDS, 0.0},
    };
    const int32_t states[] = {NERLA_STATE_STOPPED, NERLA_STATE_PAUSED, NERLA_STATE_PLAYING};
    const NerlaHandle channel = open("sbs.mp4");
    ASSERT_NE(channel, 0u);
    // Eighteen seeks in all, six targets from each of the three states, each one starting afresh
    // at 1.5 s through enter.
    for (const int32_t state : states) {
        for (const Target& target : targets) {
            SCOPED_TRACE(testing::Message() << "state " << state << " target " << target.value
                                            << " unit " << target.unit);
            enter(channel, state);
            ASSERT_EQ(Nerla_ChannelSetPosition(channel, target.value, target.unit), 1);
            const double position = Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS);
            EXPECT_EQ(Nerla_ChannelGetState(channel), state);  // a seek keeps the state
            if (state == NERLA_STATE_PLAYING) {
                // Read right after: at most the time the call took to return.
                EXPECT_GE(position, target.milliseconds);
                EXPECT_LT(position, target.milliseconds + 250.0);
                EXPECT_EQ(pipelineState(channel), GST_STATE_PLAYING);
            } else {
                // Stopped and paused channels stand exactly where they were sent, and both keep
                // the pipeline PAUSED.
                EXPECT_EQ(position, target.milliseconds);
                EXPECT_EQ(pipelineState(channel), GST_STATE_PAUSED);
            }
        }
    }
    // The two halves of a 64-bit whole number: 2^32 + 5000 ms is past the end.
    enter(channel, NERLA_STATE_STOPPED);
    // A high half of 0 leaves the low half as the whole value: 2000 ms.
    ASSERT_EQ(Nerla_ChannelSetPositionVB(channel, 2000, 0, NERLA_UNIT_MILLISECONDS), 1);
    EXPECT_EQ(Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS), 2000.0);
    // A high half of 1 adds 2^32 ms. The return value is not checked, only that the position ends
    // at least 3000 ms, near the 3.0184 s length.
    Nerla_ChannelSetPositionVB(channel, 5000, 1, NERLA_UNIT_MILLISECONDS);
    EXPECT_GE(Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS), 3000.0);
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
}

// Whether the pipeline has prerolled where it was moved, asked without waiting.
bool settled(NerlaHandle channel) {
    // A zero timeout returns at once, so a transition still in progress (ASYNC) counts as not
    // settled, just as a failure does.
    return gst_element_get_state(static_cast<GstElement*>(Nerla_GetGraph(channel)), nullptr,
                                 nullptr, 0) == GST_STATE_CHANGE_SUCCESS;
}

// At the very end, or past a stream's last frame, a stream has nothing left
// to show: the channel still settles there, changes rate there, and plays out
// to its end.
TEST_F(Transport, PausedAtTheVeryEndSettlesAndPlaysOut) {
    struct Case {
        const char* file;
        double fromEnd;  // milliseconds before the end
    };
    // A fromEnd of 0 seeks to the reported length itself. 30 ms is less than one 40 ms frame at 25
    // frames a second.
    const Case cases[] = {{"sbs.mp4", 0.0}, {"sbs.mkv", 0.0}, {"sbs.mp4", 30.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << ", " << c.fromEnd << " ms before the end");
        const NerlaHandle channel = open(c.file);
        ASSERT_NE(channel, 0u);
        enter(channel, NERLA_STATE_PAUSED);
        const double length = Nerla_ChannelGetLength(channel, NERLA_UNIT_MILLISECONDS);
        ASSERT_EQ(Nerla_ChannelSetPosition(channel, length - c.fromEnd, NERLA_UNIT_MILLISECONDS),
                  1);
        EXPECT_TRUE(settled(channel)) << "prerolled when the seek returns";
        ASSERT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_RATE, 1.5f), 1);
        EXPECT_TRUE(settled(channel)) << "prerolled when the rate change returns";
        // The log is cleared before the callback is set, so the END counted belongs to this
        // channel's run.
        playback::SyncLog::instance().clear();
        Nerla_ChannelSetCallbackSync(channel, &playback::SyncLog::first);
        ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
        // This is an expectation rather than an assertion, so the stream is still freed when the
        // end never comes.
        EXPECT_TRUE(playback::pumpUntil(
            [] { return playback::SyncLog::instance().count(NERLA_SYNC_END) > 0; }));
        EXPECT_EQ(Nerla_StreamFree(channel), 1);
    }
}

// Sums the stream time of the buffers that reach a pad, and finds the
// running time at which the last of them ends: the time a sink takes to play
// them, whatever the machine's load.
class FlowMeter {
  public:
    // Holds its own reference to the pad. It starts from the pad's sticky segment, so buffers that
    // arrive before any new SEGMENT event are still converted with the segment in force. Watching
    // downstream events lets a later segment, after a seek, replace it.
    explicit FlowMeter(GstPad* pad) : pad_(GST_PAD(gst_object_ref(pad))) {
        gst_segment_init(&segment_, GST_FORMAT_TIME);
        if (GstEvent* sticky = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
            gst_event_copy_segment(sticky, &segment_);
            gst_event_unref(sticky);
        }
        probe_ =
            gst_pad_add_probe(pad,
                              static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                           GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                              &FlowMeter::onData, this, nullptr);
    }
    // The probe is removed before the reference is dropped, so onData cannot run on a destroyed
    // meter.
    ~FlowMeter() {
        gst_pad_remove_probe(pad_, probe_);
        gst_object_unref(pad_);
    }
    // Sums buffer durations in stream time; the atomic lets this be read without the lock.
    double seconds() const { return static_cast<double>(nanos_.load()) / GST_SECOND; }
    double runningEnd() const {
        std::lock_guard guard(lock_);
        return static_cast<double>(runningEnd_) / GST_SECOND;
    }

  private:
    // Runs on the streaming thread. Only SEGMENT events are kept. A buffer with no valid duration
    // is ignored entirely, and one with no valid PTS adds to the sum but not to the running end.
    // For example, a buffer ending at 3.0 s in a rate-2.0 segment starting at 0 ends at 1.5 s of
    // running time.
    static GstPadProbeReturn onData(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<FlowMeter*>(data);
        std::lock_guard guard(self->lock_);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
                gst_event_copy_segment(event, &self->segment_);
            }
            return GST_PAD_PROBE_OK;
        }
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime duration = GST_BUFFER_DURATION(buffer);
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        if (GST_CLOCK_TIME_IS_VALID(duration)) {
            self->nanos_ += duration;
            if (GST_CLOCK_TIME_IS_VALID(pts)) {
                const GstClockTime end =
                    gst_segment_to_running_time(&self->segment_, GST_FORMAT_TIME, pts + duration);
                if (GST_CLOCK_TIME_IS_VALID(end)) {
                    // The largest end seen is kept, so a buffer that ends earlier cannot pull the
                    // result back.
                    self->runningEnd_ = std::max(self->runningEnd_, end);
                }
            }
        }
        return GST_PAD_PROBE_OK;
    }

    GstPad* pad_;
    gulong probe_ = 0;
    std::atomic<guint64> nanos_{0};
    // Guards segment_ and runningEnd_, which the probe writes while the test thread reads. It is
    // mutable so the const runningEnd can lock it.
    mutable std::mutex lock_;
    GstSegment segment_;
    GstClockTime runningEnd_ = 0;
};

TEST_F(Transport, RateIsASeekThatAudioFollows) {
    const NerlaHandle channel = open("sbs.mp4");
    ASSERT_NE(channel, 0u);
    // Reaches the channel object directly, to call its rate methods. The use is cleared with
    // `target = {}` before the stream is freed.
    nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->GetRate(), 1.0);
    // Refused rates change nothing, yet the call reports success.
    for (const double refused : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(target->SetRate(refused), 1);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
        EXPECT_EQ(target->GetRate(), 1.0);
    }
    ASSERT_EQ(target->SetRate(2.0), 1);
    EXPECT_EQ(target->GetRate(), 2.0);
    // A seek keeps the rate.
    ASSERT_EQ(Nerla_ChannelSetPosition(channel, 0, NERLA_UNIT_MILLISECONDS), 1);
    EXPECT_EQ(target->GetRate(), 2.0);

    // Play to the end: all the sound reaches the audio renderer (none is
    // dropped), timed to play in half its length.
    FlowMeter audio(target->withAudioRenderer(
        [](nerla::IAudioRenderer2* renderer) { return renderer->sinkPad(); }));
    playback::SyncLog::instance().clear();
    Nerla_ChannelSetCallbackSync(channel, &playback::SyncLog::first);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    ASSERT_TRUE(playback::pumpUntil(
        [&] { return playback::SyncLog::instance().count(NERLA_SYNC_END) > 0; }));
    // The end reports the full length in media time even at double speed.
    EXPECT_NEAR(playback::SyncLog::instance().calls()[0].position, kSbsLength, kLengthTolerance);
    EXPECT_NEAR(audio.seconds(), 3.0, 0.1);
    // About 3 s of sound timed to end at about 1.5 s of running time means the audio follows the
    // 2.0 rate.
    EXPECT_NEAR(audio.runningEnd(), audio.seconds() / 2.0, 0.05);
    EXPECT_EQ(target->GetRate(), 2.0);
    target = {};
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
}

// Every case checks each of the record's seven fields.
TEST_F(Transport, InformationRecord) {
    struct Case {
        const char* file;
        int32_t result;
        NerlaChannelInfo info;
        int32_t error;
    };
    const Case cases[] = {
        // AAC decodes to float; the WAV file is 16-bit.
        {"sbs.mp4", 1, {25.0f, 240, 640, 2, 44100, 32, 1}, NERLA_OK},
        {"tb.mkv", 1, {25.0f, 480, 320, 2, 44100, 32, 1}, NERLA_OK},
        {"audio.wav", 0, {0.0f, 0, 0, 2, 44100, 16, 0}, NERLA_OK},
        {"video-only.mp4", 0, {25.0f, 240, 320, 0, 0, 0, 0}, NERLA_ERROR_NOAUDIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const NerlaHandle channel = open(c.file);
        ASSERT_NE(channel, 0u);
        NerlaChannelInfo info;
        // Filling the record with a non-zero byte makes any field the call leaves unwritten fail
        // its comparison.
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(Nerla_ChannelGetInfo(channel, &info), c.result);
        EXPECT_EQ(Nerla_ErrorGetCode(), c.error);
        EXPECT_FLOAT_EQ(info.framesPerSecond, c.info.framesPerSecond);
        EXPECT_EQ(info.videoHeight, c.info.videoHeight);
        EXPECT_EQ(info.videoWidth, c.info.videoWidth);
        EXPECT_EQ(info.audioChannels, c.info.audioChannels);
        EXPECT_EQ(info.audioSampleRate, c.info.audioSampleRate);
        EXPECT_EQ(info.audioBitsPerSample, c.info.audioBitsPerSample);
        EXPECT_EQ(info.audioFloat, c.info.audioFloat);
        // A null record is refused with NERLA_ERROR_ILLPARAM.
        EXPECT_EQ(Nerla_ChannelGetInfo(channel, nullptr), 0);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
        Nerla_StreamFree(channel);
        // A stale handle still zeroes the record.
        std::memset(&info, 0x5A, sizeof info);
        // After the free, the same handle is stale. The call fails but still zeroes the fields
        // that were checked.
        EXPECT_EQ(Nerla_ChannelGetInfo(channel, &info), 0);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
        EXPECT_EQ(info.videoWidth, 0);
        EXPECT_EQ(info.audioSampleRate, 0);
        EXPECT_EQ(info.audioFloat, 0);
    }
}

}  // namespace
