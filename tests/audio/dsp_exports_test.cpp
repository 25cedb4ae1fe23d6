// The DSP and effect exports on real channels: handles per channel, the
// results without a processor or a chain, and unknown handles.
#include <gtest/gtest.h>

#include <string>

#include "error_preset.h"
#include "nerla.h"
#include "sound_probe.h"

namespace {

std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

void NERLA_CALL nothing(uint32_t, NerlaHandle, void*, uint32_t, void*) {}

class DspExports : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override { Nerla_Free(); }
};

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
    for (uint32_t gone : {324187u, 5u}) {
        ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
        EXPECT_EQ(Nerla_ChannelRemoveDSP(a, gone), 0) << gone;
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM) << gone;
    }
    EXPECT_EQ(Nerla_ChannelSetDSP(a, &nothing, nullptr), 324189u);  // handles are not reused
    Nerla_StreamFree(a);
    Nerla_StreamFree(b);
}

TEST_F(DspExports, EffectCallsWithoutEffects) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    sound_probe::SoundProbe probe;
    ASSERT_NE(Nerla_ChannelSetDSP(channel, &sound_probe::SoundProbe::record, &probe), 0u);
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
    EXPECT_EQ(Nerla_ChannelRemoveFX(channel, 324571), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    for (int type : {0, -1, 99}) {
        EXPECT_EQ(Nerla_ChannelSetFX(channel, type), 0u) << type;
    }
    // The sound passes as it came.
    const sound_probe::Tone tone = sound_probe::toneAfterSeek(probe, channel, 1000);
    EXPECT_NEAR(tone.peak, sound_probe::kToneAmplitude, 0.01 * sound_probe::kToneAmplitude);
    EXPECT_LT(tone.residual, 8.0);
    // An effect removed again leaves it as it came too.
    const uint32_t echo = Nerla_ChannelSetFX(channel, NERLA_FX_ECHO);
    ASSERT_NE(echo, 0u);
    EXPECT_LT(sound_probe::toneAfterSeek(probe, channel, 1500).peak,
              0.6 * sound_probe::kToneAmplitude);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelRemoveFX(channel, echo), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);  // removed: no failure
    EXPECT_NEAR(sound_probe::toneAfterSeek(probe, channel, 2000).peak, sound_probe::kToneAmplitude,
                0.01 * sound_probe::kToneAmplitude);
    Nerla_StreamFree(channel);
    // A stale channel.
    EXPECT_EQ(Nerla_SetFXParameters(channel, 324571, record), 0);
    EXPECT_EQ(Nerla_ChannelSetDSP(channel, &nothing, nullptr), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

TEST_F(DspExports, ChannelsWithoutAudio) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("video-only.mp4").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(Nerla_ChannelSetDSP(channel, &nothing, nullptr), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    EXPECT_EQ(Nerla_ChannelSetFX(channel, 1), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    EXPECT_EQ(Nerla_ChannelRemoveDSP(channel, 324187), 0);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_SetFXParameters(channel, 324571, nullptr), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    Nerla_StreamFree(channel);
}

}  // namespace
