// Attribute slides: the values each tick sends and the completion call, on a
// recording target and on real channels; slides that never start, slides
// whose period the timer refuses, and slides that outlive their channel or
// the library.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/attribute_slide.h"
#include "audio/slide_registry.h"
#include "error_preset.h"
#include "frame/media_timer.h"
#include "nerla.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the slides sent and the completion calls they made.
class Recorder {
  public:
    // Recorder is a single process-wide instance so that the static set, get and done functions
    // reach the same record. They are passed as plain function pointers and carry no context of
    // their own. The mutex orders writes from timer threads against reads from the test thread.
    static Recorder& instance() {
        static Recorder recorder;
        return recorder;
    }
    // Called before each case. The start value is what get returns as the attribute's current
    // value, so every step is computed from it. Clearing both lists keeps the sends and calls of a
    // previous case out of the checks.
    void reset(float start) {
        std::lock_guard guard(lock_);
        start_ = start;
        sent_.clear();
        done_.clear();
    }
    // Setter for kRecorded. It ignores the channel and attribute, appends the value and returns 1
    // so the slide goes on.
    static int32_t NERLA_CALL set(NerlaHandle, int32_t, float value) {
        std::lock_guard guard(instance().lock_);
        instance().sent_.push_back(value);
        return 1;
    }
    // Getter for kRecorded. Every read returns the start given to reset, whatever channel or
    // attribute is asked for.
    static float NERLA_CALL get(NerlaHandle, int32_t) {
        std::lock_guard guard(instance().lock_);
        return instance().start_;
    }
    // Records the arguments and arrival time under the lock, then notifies after releasing it, so
    // a thread woken in waitDone can take the mutex at once.
    static void NERLA_CALL done(NerlaHandle channel, uint32_t type, uintptr_t data1,
                                uintptr_t data2) {
        {
            std::lock_guard guard(instance().lock_);
            instance().done_.push_back({channel, type, data1, data2, Clock::now()});
        }
        instance().changed_.notify_all();
    }

    // One completion call as it arrived. The at field is taken on arrival and backs the
    // minimum-duration check.
    struct Done {
        NerlaHandle channel;
        uint32_t type;
        uintptr_t data1;
        uintptr_t data2;
        Clock::time_point at;
    };
    // Returns true as soon as one completion is recorded, or false when the timeout passes first.
    // The predicate also covers a call that landed before the wait began.
    bool waitDone(std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [&] { return !done_.empty(); });
    }
    // Both accessors return copies taken under the lock, so callers can inspect them while timer
    // threads keep appending.
    std::vector<float> sent() {
        std::lock_guard guard(lock_);
        return sent_;
    }
    std::vector<Done> done() {
        std::lock_guard guard(lock_);
        return done_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    float start_ = 0.0f;
    std::vector<float> sent_;
    std::vector<Done> done_;
};

// Waits until `done` holds, up to a generous limit.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // Polls every 2 ms rather than waiting on a signal, so done may be any condition. Because it
    // is checked before the deadline, a condition that already holds returns true without
    // sleeping.
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Lets `n` ticks of a timer of `period` ms pass: proof that at least that
// long went by with timer threads running, for checks that a slide did not
// tick or call back.
void letTicksPass(uint32_t period, int n) {
    // The lambda below captures nothing so that it converts to a plain function pointer. It
    // reaches these locals through the Witness passed as its void* argument instead.
    std::mutex lock;
    std::condition_variable changed;
    int ticks = 0;
    struct Witness {
        std::mutex* lock;
        std::condition_variable* changed;
        int* ticks;
    } witness{&lock, &changed, &ticks};
    nerla::IWinMediaTimer timer;
    timer.SetCallback(
        [](void* self) {
            auto* w = static_cast<Witness*>(self);
            {
                std::lock_guard guard(*w->lock);
                ++*w->ticks;
            }
            w->changed->notify_all();
        },
        &witness);
    // A failed ASSERT here returns only from this helper. The calling test carries on with its
    // later checks.
    ASSERT_EQ(timer.Start(period), 1);
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return ticks >= n; }));
    // The tick callback takes this same lock, so the lock is released before Stop. Otherwise a
    // tick arriving meanwhile would stay blocked on it.
    guard.unlock();
    timer.Stop();
}

// Sends the slide's reads and writes to Recorder instead of a channel, so startSlide runs without
// the library's channels.
constexpr nerla::AttributeAccess kRecorded{&Recorder::set, &Recorder::get};
// An arbitrary non-null marker, checked to come back as data2 of the completion.
const auto kUser = reinterpret_cast<void*>(uintptr_t{0x5EED});

TEST(Slide, SendsOneUnitPerTickThenCallsBack) {
    struct Case {
        int32_t attribute;
        float start;
        float target;
        float timeMs;
        // Not passed to startSlide. It is the expected spacing, for example 250 ms over 0.5 to 3.0
        // gives 100 ms, and serves only the timing check.
        float period;  // ms
        std::vector<float> sent;
    };
    std::vector<float> down;
    for (int v = 99; v >= 0; --v) {
        down.push_back(static_cast<float>(v));
    }
    std::vector<float> across;
    for (int v = -99; v <= 100; ++v) {
        across.push_back(static_cast<float>(v));
    }
    for (const Case& c : {
             Case{NERLA_ATTRIB_VOLUME, 100.0f, 0.0f, 1000.0f, 10.0f, down},
             Case{NERLA_ATTRIB_BALANCE, -100.0f, 100.0f, 2000.0f, 10.0f, across},
             // The last value is not held at the target.
             Case{NERLA_ATTRIB_RATE, 0.5f, 3.0f, 250.0f, 100.0f, {1.5f, 2.5f, 3.5f}},
             Case{NERLA_ATTRIB_VOLUME, 10.0f, 7.5f, 150.0f, 60.0f, {9.0f, 8.0f, 7.0f}},
         }) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.target);
        Recorder::instance().reset(c.start);
        const auto started = Clock::now();
        // Handle 7 is arbitrary. kRecorded never looks at it, but it must come back in the
        // completion.
        ASSERT_EQ(nerla::startSlide(7, c.attribute, c.target, c.timeMs, &Recorder::done, kUser,
                                    kRecorded),
                  1);
        // This only shows that a completion arrived. The size check below catches repeated calls.
        ASSERT_TRUE(Recorder::instance().waitDone(std::chrono::seconds(30)));
        EXPECT_EQ(Recorder::instance().sent(), c.sent);
        const auto done = Recorder::instance().done();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].channel, 7u);
        EXPECT_EQ(done[0].type, 10u);
        EXPECT_EQ(done[0].data1, 0u);
        EXPECT_EQ(done[0].data2, reinterpret_cast<uintptr_t>(kUser));
        // Ticks at the period, never faster (a busy machine may drop some).
        EXPECT_GE(done[0].at - started,
                  std::chrono::milliseconds(static_cast<int>(c.period * c.sent.size())));
        // The finished slide has removed its record, so the next case starts with none running.
        EXPECT_EQ(nerla::SlideRegistry::instance().running(), 0u);
    }
}

TEST(Slide, APeriodTheTimerRefusesIsStartedButNeverTicks) {
    struct Case {
        float start;
        float target;
        float timeMs;
    };
    // As timeMs / distance, the periods here are 1000/0 (infinite), 0/100 = 0, -500/100 = -5 ms,
    // 0.5/100 = 0.005 ms, 2e6/1 = 2e6 ms and NaN. Each startSlide call still answers 1.
    for (Case c : {
             Case{50.0f, 50.0f, 1000.0f},  // no distance: an infinite period
             Case{0.0f, 100.0f, 0.0f},
             Case{0.0f, 100.0f, -500.0f},
             Case{0.0f, 100.0f, 0.5f},  // under a millisecond
             Case{0.0f, 1.0f, 2.0e6f},  // beyond the timer's range
             Case{0.0f, NAN, 100.0f},
         }) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.target << " in " << c.timeMs);
        Recorder::instance().reset(c.start);
        EXPECT_EQ(nerla::startSlide(7, NERLA_ATTRIB_VOLUME, c.target, c.timeMs, &Recorder::done,
                                    kUser, kRecorded),
                  1);
        // Its record is gone at once: nothing is left to tick.
        EXPECT_EQ(nerla::SlideRegistry::instance().running(), 0u);
    }
    // The empty checks below mean something only after time has passed with timer threads alive.
    letTicksPass(10, 10);
    EXPECT_TRUE(Recorder::instance().sent().empty());
    EXPECT_TRUE(Recorder::instance().done().empty());
}

TEST(Slide, EndingAllStopsRunningSlidesWithoutTheirCallbacks) {
    Recorder::instance().reset(0.0f);
    for (int i = 0; i < 3; ++i) {
        // Three slides from 0 to 100 over 10000 ms, each ticking every 100 ms.
        ASSERT_EQ(nerla::startSlide(7, NERLA_ATTRIB_VOLUME, 100.0f, 10000.0f, &Recorder::done,
                                    kUser, kRecorded),
                  1);
    }
    EXPECT_EQ(nerla::SlideRegistry::instance().running(), 3u);
    // A first send proves the timers are live before endAll. The unchanged count later then
    // reflects stopping, not a slow start.
    ASSERT_TRUE(waitUntil([] { return !Recorder::instance().sent().empty(); }));
    nerla::SlideRegistry::instance().endAll();
    EXPECT_EQ(nerla::SlideRegistry::instance().running(), 0u);
    // The count is taken after endAll, so any later growth could only come from a tick after
    // stopping.
    const size_t sent = Recorder::instance().sent().size();
    EXPECT_GT(sent, 0u);
    letTicksPass(100, 3);  // three of the slides' periods
    EXPECT_EQ(Recorder::instance().sent().size(), sent);
    // Slides ended this way make no completion call.
    EXPECT_TRUE(Recorder::instance().done().empty());
}

// On real channels, through the exports.
std::string fixture(const char* name) {
    // NERLA_FIXTURES is a string literal joined to "/" at compile time, then to the name.
    return std::string(NERLA_FIXTURES "/") + name;
}

// Each test gets a freshly initialized library and a cleared Recorder. TearDown frees the library
// even after a failed assertion.
class ChannelSlides : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Nerla_Init(0, 0), 1);
        Recorder::instance().reset(0.0f);
    }
    void TearDown() override { Nerla_Free(); }
};

TEST_F(ChannelSlides, VolumeAndRateReachTheirEnds) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelSlideAttrib(channel, NERLA_ATTRIB_VOLUME, 0.0f, 300.0f, &Recorder::done,
                                       kUser),
              1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    ASSERT_TRUE(Recorder::instance().waitDone(std::chrono::seconds(20)));
    EXPECT_EQ(Recorder::instance().done()[0].channel, channel);
    EXPECT_EQ(Recorder::instance().done()[0].type, 10u);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VOLUME), 1.0f);  // 0 reads 1

    // A fresh reset makes waitDone wait for this slide's completion rather than finding the first
    // one still recorded.
    Recorder::instance().reset(0.0f);
    ASSERT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_RATE, 0.5f), 1);
    ASSERT_EQ(
        Nerla_ChannelSlideAttrib(channel, NERLA_ATTRIB_RATE, 3.0f, 250.0f, &Recorder::done, kUser),
        1);
    ASSERT_TRUE(Recorder::instance().waitDone(std::chrono::seconds(30)));
    // Ends at 3.5, like the last send of the recorded 0.5 to 3.0 case.
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_RATE), 3.5f);
    Nerla_StreamFree(channel);
}

TEST_F(ChannelSlides, OnlyWhereThereIsSomethingToSlide) {
    const NerlaHandle video = Nerla_StreamCreateFile(fixture("video-only.mp4").c_str(), 0, 0, 0);
    const NerlaHandle sound = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(video, 0u);
    ASSERT_NE(sound, 0u);
    struct Case {
        NerlaHandle channel;
        int32_t attribute;
    };
    for (Case c : {Case{video, NERLA_ATTRIB_VOLUME}, Case{video, NERLA_ATTRIB_BALANCE},
                   Case{sound, NERLA_ATTRIB_VIDEO_ALPHA}}) {
        SCOPED_TRACE(testing::Message() << c.channel << " attribute " << c.attribute);
        // The refusal leaves the last-error code as it was, whatever it was.
        for (const bool onChannel : {false, true}) {
            // Each pass sets a known last-error code first and compares against it after the
            // refusal: once without a channel and once with the sound channel.
            const int32_t before =
                onChannel ? error_preset::presetError(sound) : error_preset::presetError();
            EXPECT_EQ(Nerla_ChannelSlideAttrib(c.channel, c.attribute, 50.0f, 100.0f,
                                               &Recorder::done, kUser),
                      0);
            EXPECT_EQ(Nerla_ErrorGetCode(), before);
        }
    }
    error_preset::presetError(sound);
    // Unlike the refusals above, an unknown handle overwrites the preset code with
    // NERLA_ERROR_HANDLE.
    EXPECT_EQ(Nerla_ChannelSlideAttrib(999, NERLA_ATTRIB_RATE, 2.0f, 100.0f, nullptr, nullptr), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(nerla::SlideRegistry::instance().running(), 0u);
    letTicksPass(10, 20);  // ten of a refused slide's periods
    EXPECT_TRUE(Recorder::instance().done().empty());
    Nerla_StreamFree(video);
    Nerla_StreamFree(sound);
}

TEST_F(ChannelSlides, AFreedChannelsSlideRunsToItsEnd) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelSlideAttrib(channel, NERLA_ATTRIB_VOLUME, 50.0f, 250.0f, &Recorder::done,
                                       kUser),
              1);
    // Freed while it runs.
    ASSERT_TRUE(waitUntil(
        [&] { return Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VOLUME) < 100.0f; }));
    // Freed only after the volume has dropped below 100, which proves at least one tick has
    // landed.
    Nerla_StreamFree(channel);
    ASSERT_TRUE(Recorder::instance().waitDone(std::chrono::seconds(20)));
    // The completion still arrives after the free and carries the freed handle.
    EXPECT_EQ(Recorder::instance().done()[0].channel, channel);
    EXPECT_EQ(Recorder::instance().done()[0].type, 10u);
}

TEST_F(ChannelSlides, TheLibraryStopsWhileSlidesRun) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    for (int32_t attribute : {NERLA_ATTRIB_VOLUME, NERLA_ATTRIB_BALANCE}) {
        ASSERT_EQ(
            Nerla_ChannelSlideAttrib(channel, attribute, -100.0f, 2000.0f, &Recorder::done, kUser),
            1);
    }
    ASSERT_TRUE(waitUntil([&] {
        return Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VOLUME) < 100.0f &&
               Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_BALANCE) < 0.0f;
    }));
    // Freeing the library ends both running slides: the registry is empty right away and no
    // completion follows.
    EXPECT_EQ(Nerla_Free(), 1);
    EXPECT_EQ(nerla::SlideRegistry::instance().running(), 0u);
    letTicksPass(20, 15);  // past the slides' 20 ms periods many times
    EXPECT_TRUE(Recorder::instance().done().empty());
    // TearDown calls Nerla_Free, so the library is brought up again here.
    ASSERT_EQ(Nerla_Init(0, 0), 1);  // for TearDown
}

}  // namespace
