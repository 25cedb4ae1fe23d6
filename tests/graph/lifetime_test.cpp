// Channels called from many threads at once: a call holds its channel alive,
// commands on one channel run one at a time, and graph events never make the
// host's loop wait for the pipeline.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "graph/playback.h"
#include "nerla.h"

namespace {

using namespace std::chrono_literals;
using playback::fixture;
using playback::pumpUntil;

class Lifetime : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Nerla_Init(0, 0), 1);
        playback::SyncLog::instance().clear();
    }
    void TearDown() override { Nerla_Free(); }
};

// The first sink of the channel's pipeline (a new reference), or null.
GstElement* firstSink(NerlaHandle channel) {
    auto* pipeline = static_cast<GstBin*>(Nerla_GetGraph(channel));
    if (!pipeline) {
        return nullptr;
    }
    GstIterator* sinks = gst_bin_iterate_sinks(pipeline);
    GValue item = G_VALUE_INIT;
    GstElement* sink = nullptr;
    if (gst_iterator_next(sinks, &item) == GST_ITERATOR_OK) {
        sink = GST_ELEMENT(g_value_dup_object(&item));
        g_value_unset(&item);
    }
    gst_iterator_free(sinks);
    return sink;
}

// Holds every buffer that reaches a pad until released; counts the held ones.
class PadGate {
  public:
    explicit PadGate(GstElement* sink) : pad_(gst_element_get_static_pad(sink, "sink")) {
        id_ = gst_pad_add_probe(
            pad_, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BLOCK),
            &PadGate::onBuffer, this, nullptr);
    }
    ~PadGate() {
        release();
        gst_object_unref(pad_);
    }
    void release() {
        if (id_) {
            gst_pad_remove_probe(pad_, id_);
            id_ = 0;
        }
    }
    int held() const { return held_.load(); }

  private:
    static GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo*, gpointer self) {
        ++static_cast<PadGate*>(self)->held_;
        return GST_PAD_PROBE_OK;
    }

    GstPad* pad_;
    gulong id_ = 0;
    std::atomic<int> held_{0};
};

TEST_F(Lifetime, FreeWaitsForASeekInProgressOnAnotherThread) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("video-only.mp4").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    GstElement* sink = firstSink(channel);
    ASSERT_NE(sink, nullptr);
    // Prerolling after the seek cannot finish while the gate holds the sink's
    // first buffer: the seek stays inside the engine.
    auto gate = std::make_unique<PadGate>(sink);
    gst_object_unref(sink);
    std::atomic<bool> seekDone{false};
    std::atomic<bool> freeDone{false};
    std::atomic<bool> freeBeforeSeek{false};
    auto seek = std::async(std::launch::async, [&] {
        const int32_t result = Nerla_ChannelSetPosition(channel, 1000, NERLA_UNIT_MILLISECONDS);
        seekDone = true;
        return result;
    });
    ASSERT_TRUE(pumpUntil([&] { return gate->held() > 0; }));
    auto freeing = std::async(std::launch::async, [&] {
        const int32_t result = Nerla_StreamFree(channel);
        freeBeforeSeek = !seekDone.load();
        freeDone = true;
        return result;
    });
    // Unlinked at once: new calls on the handle fail while the free waits.
    ASSERT_TRUE(pumpUntil([&] { return Nerla_ChannelGetState(channel) == 0; }));
    EXPECT_FALSE(freeDone.load());
    gate->release();
    EXPECT_EQ(seek.get(), 1);
    EXPECT_EQ(freeing.get(), 1);
    EXPECT_FALSE(freeBeforeSeek.load());
    EXPECT_EQ(Nerla_ChannelPlay(channel), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

// A host may free a channel from code the engine runs inside a call on that
// channel (a message hook): the free does not wait for its own thread, and
// the channel goes when that call ends.
TEST_F(Lifetime, FreedInsideACallOnItGoesWhenTheCallEnds) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    std::atomic<bool> finalised{false};
    g_object_weak_ref(
        G_OBJECT(Nerla_GetGraph(channel)),
        [](gpointer flag, GObject*) { static_cast<std::atomic<bool>*>(flag)->store(true); },
        &finalised);
    {
        const nerla::ChannelUse call = nerla::ChannelList::instance().use(channel);
        ASSERT_TRUE(call);
        EXPECT_EQ(Nerla_StreamFree(channel), 1);
        EXPECT_EQ(Nerla_ChannelGetState(channel), 0);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
        EXPECT_FALSE(finalised.load());
        EXPECT_EQ(call->GetState(), NERLA_STATE_STOPPED);  // still whole for the running call
    }
    EXPECT_TRUE(finalised.load());
}

// Records the threads that flushing seeks reach a pad from.
class FlushWatch {
  public:
    explicit FlushWatch(GstElement* sink) : pad_(gst_element_get_static_pad(sink, "sink")) {
        gst_pad_add_probe(pad_, GST_PAD_PROBE_TYPE_EVENT_FLUSH, &FlushWatch::onEvent, this,
                          nullptr);
    }
    ~FlushWatch() { gst_object_unref(pad_); }
    std::vector<std::thread::id> threads() {
        std::lock_guard guard(lock_);
        return threads_;
    }

  private:
    static GstPadProbeReturn onEvent(GstPad*, GstPadProbeInfo* info, gpointer self) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_START) {
            auto* watch = static_cast<FlushWatch*>(self);
            std::lock_guard guard(watch->lock_);
            watch->threads_.push_back(std::this_thread::get_id());
        }
        return GST_PAD_PROBE_OK;
    }

    GstPad* pad_;
    std::mutex lock_;
    std::vector<std::thread::id> threads_;
};

TEST_F(Lifetime, TheLoopSeekAfterAnEndLeavesTheHostsLoopThread) {
    const NerlaHandle channel =
        Nerla_StreamCreateFile(fixture("video-only.mp4").c_str(), 0, 0, NERLA_FLAG_LOOP);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelSetCallbackSync(channel, &playback::SyncLog::first), 1);
    ASSERT_EQ(Nerla_ChannelSetPosition(channel, 2600, NERLA_UNIT_MILLISECONDS), 1);
    GstElement* sink = firstSink(channel);
    ASSERT_NE(sink, nullptr);
    FlushWatch flushes(sink);
    gst_object_unref(sink);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    ASSERT_TRUE(pumpUntil([] { return playback::SyncLog::instance().count(NERLA_SYNC_END) > 0; }));
    // The loop seek's flush reaches the sink from the thread that seeks.
    ASSERT_TRUE(pumpUntil([&] { return !flushes.threads().empty(); }));
    for (const std::thread::id thread : flushes.threads()) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    ASSERT_TRUE(pumpUntil(
        [&] { return Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) < 2000.0; }));
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_PLAYING);
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
}

// Host threads command whatever channel is current while others open, play
// briefly and free channels, and the host's loop handles their events. Every
// call answers; none touches a freed channel (the sanitizer run checks).
TEST_F(Lifetime, CommandsFreesAndEventsFromManyThreads) {
    constexpr int kOpensPerThread = 12;
    const std::array<const char*, 3> clips = {"video-only.mp4", "sbs.mp4", "audio.wav"};
    std::array<std::atomic<NerlaHandle>, 2> current{};
    std::atomic<int> openersLeft{2};
    std::atomic<int> opened{0};

    std::vector<std::thread> threads;
    for (int opener = 0; opener < 2; ++opener) {
        threads.emplace_back([&, opener] {
            std::minstd_rand random(100 + opener);
            for (int i = 0; i < kOpensPerThread; ++i) {
                const char* clip = clips[random() % clips.size()];
                const uint32_t flags = (random() % 2 ? NERLA_FLAG_LOOP : 0) |
                                       (clip == clips[1] ? NERLA_FLAG_SIDE_BY_SIDE : 0);
                const NerlaHandle channel =
                    Nerla_StreamCreateFile(fixture(clip).c_str(), 0, 0, flags);
                if (!channel) {
                    ADD_FAILURE() << "cannot open " << clip;
                    continue;
                }
                ++opened;
                Nerla_ChannelSetCallbackSync(channel, &playback::SyncLog::first);
                Nerla_ChannelSetPosition(channel, 2500 + random() % 500, NERLA_UNIT_MILLISECONDS);
                current[opener] = channel;
                Nerla_ChannelPlay(channel);
                // Plays a little while the others command it.
                const auto until = std::chrono::steady_clock::now() + 1ms * (random() % 40);
                while (std::chrono::steady_clock::now() < until) {
                    Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS);
                    std::this_thread::yield();
                }
                EXPECT_EQ(Nerla_StreamFree(channel), 1);
            }
            current[opener] = 0;
            --openersLeft;
        });
    }
    for (int commander = 0; commander < 3; ++commander) {
        threads.emplace_back([&, commander] {
            std::minstd_rand random(200 + commander);
            while (openersLeft.load() > 0) {
                const NerlaHandle channel = current[random() % current.size()].load();
                switch (random() % 10) {
                    case 0:
                        Nerla_ChannelSetPosition(channel, random() % 3000, NERLA_UNIT_MILLISECONDS);
                        break;
                    case 1:
                        Nerla_ChannelPlay(channel);
                        break;
                    case 2:
                        Nerla_ChannelPause(channel);
                        break;
                    case 3:
                        Nerla_ChannelStop(channel);
                        break;
                    case 4: {
                        NerlaChannelInfo info;
                        Nerla_ChannelGetInfo(channel, &info);
                        break;
                    }
                    case 5:
                        Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VOLUME, random() % 100);
                        break;
                    case 6:
                        Nerla_ChannelGetLevel(channel);
                        break;
                    case 7:
                        Nerla_ChannelRepaint(channel, 0, 0, 0);
                        break;
                    case 8:
                        Nerla_ChannelGetLength(channel, NERLA_UNIT_FRAMES);
                        break;
                    default: {
                        const int32_t state = Nerla_ChannelGetState(channel);
                        EXPECT_GE(state, 0);
                        EXPECT_LE(state, NERLA_STATE_STOPPED);
                        break;
                    }
                }
            }
        });
    }
    // This thread is the host's loop: end-of-stream events arrive here.
    EXPECT_TRUE(pumpUntil([&] { return openersLeft.load() == 0; }, 240s));
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(opened.load(), 2 * kOpensPerThread);
}

}  // namespace
