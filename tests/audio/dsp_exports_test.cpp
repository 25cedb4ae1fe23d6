// The DSP and effect exports on real channels: handles per channel, the
// results without a processor or a chain, and unknown handles.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "error_preset.h"
#include "nerla.h"
#include "sound_probe.h"
#include "wait_until.h"

namespace {

// Joins a fixture name onto the NERLA_FIXTURES directory, which is fixed at compile time, giving
// the path passed to Nerla_StreamCreateFile.
std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

// A DSP callback that does nothing, used where only the returned handle or the refusal matters.
void NERLA_CALL nothing(uint32_t, NerlaHandle, void*, uint32_t, void*) {}

class DspExports : public ::testing::Test {
  protected:
    // Each test runs between Nerla_Init and Nerla_Free, so channels and DSP handles start fresh; a
    // failed init ends the test before its body runs.
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override { Nerla_Free(); }
};

// DSP handles are numbered per channel: the first on a and the first on b both get 324187, and a
// second on a gets 324188.
TEST_F(DspExports, HandlesCountPerChannel) {
    const NerlaHandle a = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    const NerlaHandle b = Nerla_StreamCreateFile(fixture("sbs.mp4").c_str(), 0, 0, 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(Nerla_ChannelSetDSP(a, &nothing, nullptr), 324187u);
    EXPECT_EQ(Nerla_ChannelSetDSP(a, &nothing, nullptr), 324188u);
    EXPECT_EQ(Nerla_ChannelSetDSP(b, &nothing, nullptr), 324187u);
    // Refusals name their argument; a removal leaves the code as it was.
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelSetDSP(a, nullptr, nullptr), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelRemoveDSP(a, 324187), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    // The handle just removed and a handle never issued on this channel are refused alike, with 0
    // and ILLPARAM.
    for (uint32_t gone : {324187u, 5u}) {
        ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
        EXPECT_EQ(Nerla_ChannelRemoveDSP(a, gone), 0) << gone;
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM) << gone;
    }
    // With 324187 removed and 324188 still live, the next handle is 324189 and not the freed
    // 324187.
    EXPECT_EQ(Nerla_ChannelSetDSP(a, &nothing, nullptr), 324189u);  // handles are not reused
    Nerla_StreamFree(a);
    Nerla_StreamFree(b);
}

TEST_F(DspExports, EffectCallsWithoutEffects) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    sound_probe::SoundProbe probe;
    // The probe is the callback's user value, so it must outlive the channel; toneAfterSeek
    // measures the samples it records.
    ASSERT_NE(Nerla_ChannelSetDSP(channel, &sound_probe::SoundProbe::record, &probe), 0u);
    // A zeroed parameter block for the Set and Get calls; its contents are never checked.
    int record[16] = {};
    // No effect yet: parameter calls answer 1, create nothing and name the
    // unknown effect.
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_SetFXParameters(channel, 324571, record), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_GetFXParameters(channel, 324571, record), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    // Unlike the parameter calls, removing an unknown effect answers 0.
    EXPECT_EQ(Nerla_ChannelRemoveFX(channel, 324571), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    // 0, -1 and 99 are all refused as effect types, each with handle 0.
    for (int type : {0, -1, 99}) {
        EXPECT_EQ(Nerla_ChannelSetFX(channel, type), 0u) << type;
    }
    // The sound passes as it came.
    const sound_probe::Tone tone = sound_probe::toneAfterSeek(probe, channel, 1000);
    // The peak within 1% of the generated amplitude and a residual under 8 show that no refused
    // call changed the sound.
    EXPECT_NEAR(tone.peak, sound_probe::kToneAmplitude, 0.01 * sound_probe::kToneAmplitude);
    EXPECT_LT(tone.residual, 8.0);
    // An effect removed again leaves it as it came too.
    const uint32_t echo = Nerla_ChannelSetFX(channel, NERLA_FX_ECHO);
    ASSERT_NE(echo, 0u);
    // The echo must change the tone: its peak at 1500 ms falls below 60% of the amplitude.
    EXPECT_LT(sound_probe::toneAfterSeek(probe, channel, 1500).peak,
              0.6 * sound_probe::kToneAmplitude);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    // RemoveFX answers 0 here even though the removal succeeds; only the unchanged HANDLE code
    // tells it apart from a refusal.
    EXPECT_EQ(Nerla_ChannelRemoveFX(channel, echo), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);  // removed: no failure
    // At 2000 ms the peak is back within 1% of the amplitude, so nothing of the echo remains.
    EXPECT_NEAR(sound_probe::toneAfterSeek(probe, channel, 2000).peak, sound_probe::kToneAmplitude,
                0.01 * sound_probe::kToneAmplitude);
    Nerla_StreamFree(channel);
    // A stale channel.
    EXPECT_EQ(Nerla_SetFXParameters(channel, 324571, record), 0);
    EXPECT_EQ(Nerla_ChannelSetDSP(channel, &nothing, nullptr), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

// A callback held inside a buffer until the test lets it go.
struct HeldCallback {
    // lock guards every field below; changed is notified whenever inside, release or the remover's
    // result changes.
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    int calls = 0;

    // Counts the call, marks itself inside and wakes the test, then blocks the streaming thread
    // until release is set; inside turns false only after that, under lock.
    static void NERLA_CALL run(uint32_t, NerlaHandle, void*, uint32_t, void* user) {
        auto* self = static_cast<HeldCallback*>(user);
        std::unique_lock hold(self->lock);
        ++self->calls;
        self->inside = true;
        self->changed.notify_all();
        // The wait gives up lock while blocked, so the test thread can take it to read inside and
        // set release.
        self->changed.wait(hold, [self] { return self->release; });
        self->inside = false;
    }
};

// A removal from another thread returns only once a call in progress has
// ended, and no call starts after it: the host may then free the callback's
// user value.
TEST_F(DspExports, RemovalWaitsForTheCallInProgress) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    auto held = std::make_unique<HeldCallback>();
    // held lives until the test ends, after the stream is freed, so no callback can see a freed
    // user value.
    const uint32_t dsp = Nerla_ChannelSetDSP(channel, &HeldCallback::run, held.get());
    ASSERT_NE(dsp, 0u);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    {
        // Waits up to 20 s for the first call to be blocked inside; only then does the removal
        // race a call in progress.
        std::unique_lock wait(held->lock);
        ASSERT_TRUE(
            held->changed.wait_for(wait, std::chrono::seconds(20), [&] { return held->inside; }));
    }
    bool returned = false;
    bool insideAtReturn = true;
    int callsAtReturn = 0;
    // The remover records inside and calls as they stand when RemoveDSP returns; a removal that
    // did not wait would see inside still true.
    std::thread remover([&] {
        EXPECT_EQ(Nerla_ChannelRemoveDSP(channel, dsp), 1);
        std::lock_guard look(held->lock);
        insideAtReturn = held->inside;
        callsAtReturn = held->calls;
        returned = true;
        held->changed.notify_all();
    });
    {
        // The callback stays inside for a while: a removal that did not wait
        // returns meanwhile.
        std::unique_lock let(held->lock);
        // Gives an early return 300 ms to appear before the callback is let go; a removal that
        // waits cannot return meanwhile, so this wait just times out.
        held->changed.wait_for(let, std::chrono::milliseconds(300), [&] { return returned; });
        // Setting release under lock and notifying lets the blocked call finish, which is what a
        // waiting removal needs to return.
        held->release = true;
        held->changed.notify_all();
    }
    remover.join();
    EXPECT_FALSE(insideAtReturn);
    Nerla_StreamFree(channel);
    // Checked after StreamFree, so any call begun after the removal would have raised calls above
    // callsAtReturn.
    EXPECT_EQ(held->calls, callsAtReturn);  // none after the removal
}

// channel and dsp are filled in before play so the callback can name its own entry; removed stays
// -1 until the callback stores RemoveDSP's result.
struct SelfRemoving {
    NerlaHandle channel = 0;
    uint32_t dsp = 0;
    std::atomic<int> removed{-1};
    std::atomic<int> calls{0};

    static void NERLA_CALL run(uint32_t, NerlaHandle, void*, uint32_t, void* user) {
        auto* self = static_cast<SelfRemoving*>(user);
        // fetch_add returns the old count, so only the first call removes; a removal that waited
        // for calls in progress would wait on itself here and never return.
        if (self->calls.fetch_add(1) == 0) {
            self->removed = Nerla_ChannelRemoveDSP(self->channel, self->dsp);
        }
    }
};

TEST_F(DspExports, ACallbackRemovesItselfWithoutWaitingOnItself) {
    SelfRemoving self;
    self.channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(self.channel, 0u);
    self.dsp = Nerla_ChannelSetDSP(self.channel, &SelfRemoving::run, &self);
    ASSERT_NE(self.dsp, 0u);
    ASSERT_EQ(Nerla_ChannelPlay(self.channel), 1);
    EXPECT_TRUE(testwait::until([&] { return self.removed >= 0; }));
    EXPECT_EQ(self.removed, 1);
    // It plays on, without the callback.
    const double now = Nerla_ChannelGetPosition(self.channel, NERLA_UNIT_MILLISECONDS);
    EXPECT_TRUE(testwait::until([&] {
        return Nerla_ChannelGetPosition(self.channel, NERLA_UNIT_MILLISECONDS) > now + 200;
    }));
    // Exactly one call: none came after the self-removal.
    EXPECT_EQ(self.calls, 1);
    Nerla_StreamFree(self.channel);
}

TEST_F(DspExports, ChannelsWithoutAudio) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("video-only.mp4").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    // A video-only file still opens as a channel, but adding a DSP or an effect fails with
    // NOAUDIO.
    EXPECT_EQ(Nerla_ChannelSetDSP(channel, &nothing, nullptr), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    EXPECT_EQ(Nerla_ChannelSetFX(channel, 1), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    EXPECT_EQ(Nerla_ChannelRemoveDSP(channel, 324187), 0);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    // SetFXParameters answers 1 as on an audio channel without effects, but sets NOAUDIO rather
    // than ILLPARAM.
    EXPECT_EQ(Nerla_SetFXParameters(channel, 324571, nullptr), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    Nerla_StreamFree(channel);
}

}  // namespace
