// Effects, levels and data through the exports on real channels: handles
// per channel, every type on a 16-bit stereo file, parameter records, and
// the answers without audio, without a buffer and with renderer data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "nerla.h"
#include "sound_probe.h"

namespace {

std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

class FxExports : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override { Nerla_Free(); }
};

TEST_F(FxExports, EffectHandlesCountPerChannel) {
    const NerlaHandle a = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    const NerlaHandle b = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    for (int type : {0, -1, 9}) {
        EXPECT_EQ(Nerla_ChannelSetFX(a, type), 0u) << type;
    }
    // audio.wav is 16-bit stereo: every type takes it.
    for (int type = 1; type <= 8; ++type) {
        EXPECT_EQ(Nerla_ChannelSetFX(a, type), 324571u + type - 1) << type;
    }
    EXPECT_EQ(Nerla_ChannelSetFX(b, NERLA_FX_ECHO), 324571u);
    EXPECT_EQ(Nerla_ChannelRemoveFX(a, 324571), 0);
    EXPECT_EQ(Nerla_ChannelSetFX(a, NERLA_FX_ECHO), 324579u);  // not reused
    Nerla_StreamFree(a);
    Nerla_StreamFree(b);
}

// Removal shown through the sound each channel's DSP callback records after
// its effects. A 1 ms echo (44 frames, nearly half a cycle of 440 Hz) mixed
// half wet without feedback nearly cancels the tone: 0.5 x[n] + 0.5 x[n-44]
// is a sine of 0.8 |cos(pi 440 44 / 44100)| of full scale.
TEST_F(FxExports, RemovedEffectLeavesTheSoundAsItCame) {
    using namespace sound_probe;
    const double echoed = kToneAmplitude * std::abs(std::cos(M_PI * kToneHz * 44.0 / kRate));
    const DSFXEcho shortEcho{50.0f, 0.0f, 1.0f, 1.0f, 0};
    NerlaHandle channels[2] = {};
    SoundProbe probes[2];
    uint32_t echoes[2] = {};
    for (int i = 0; i < 2; ++i) {
        channels[i] = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
        ASSERT_NE(channels[i], 0u);
        ASSERT_NE(Nerla_ChannelSetDSP(channels[i], &SoundProbe::record, &probes[i]), 0u);
        const Tone input = toneAfterSeek(probes[i], channels[i], 500);
        EXPECT_NEAR(input.peak, kToneAmplitude, 0.01 * kToneAmplitude) << i;
        EXPECT_LT(input.residual, 8.0) << i;

        echoes[i] = Nerla_ChannelSetFX(channels[i], NERLA_FX_ECHO);
        ASSERT_NE(echoes[i], 0u);
        ASSERT_EQ(Nerla_SetFXParameters(channels[i], echoes[i], &shortEcho), 1);
        EXPECT_NEAR(toneAfterSeek(probes[i], channels[i], 1000).peak, echoed, 0.03 * kToneAmplitude)
            << i;
    }
    // Both echoes have the same handle, each in its own channel.
    ASSERT_EQ(echoes[0], echoes[1]);

    // A handle no effect has removes nothing.
    EXPECT_EQ(Nerla_ChannelRemoveFX(channels[0], echoes[0] + 1), 0);
    EXPECT_NEAR(toneAfterSeek(probes[0], channels[0], 1500).peak, echoed, 0.03 * kToneAmplitude);

    // Removed from the second channel: its sound is the input again, the
    // first channel keeps its echo.
    EXPECT_EQ(Nerla_ChannelRemoveFX(channels[1], echoes[1]), 0);
    const Tone restored = toneAfterSeek(probes[1], channels[1], 1500);
    EXPECT_NEAR(restored.peak, kToneAmplitude, 0.01 * kToneAmplitude);
    EXPECT_LT(restored.residual, 8.0);
    EXPECT_NEAR(toneAfterSeek(probes[0], channels[0], 2000).peak, echoed, 0.03 * kToneAmplitude);

    EXPECT_EQ(Nerla_ChannelRemoveFX(channels[0], echoes[0]), 0);
    EXPECT_NEAR(toneAfterSeek(probes[0], channels[0], 2500).peak, kToneAmplitude,
                0.01 * kToneAmplitude);
    for (NerlaHandle channel : channels) {
        Nerla_StreamFree(channel);
    }
}

TEST_F(FxExports, ParameterRecordsGoThroughTheExports) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    const uint32_t echo = Nerla_ChannelSetFX(channel, NERLA_FX_ECHO);
    ASSERT_NE(echo, 0u);
    const DSFXEcho set{30.0f, 40.0f, 250.0f, 125.0f, 1};
    EXPECT_EQ(Nerla_SetFXParameters(channel, echo, &set), 1);
    DSFXEcho got{};
    EXPECT_EQ(Nerla_GetFXParameters(channel, echo, &got), 1);
    EXPECT_EQ(std::memcmp(&got, &set, sizeof set), 0);
    // Refused: answered with 1, nothing changed.
    const DSFXEcho tooLong{30.0f, 40.0f, 2500.0f, 125.0f, 1};
    EXPECT_EQ(Nerla_SetFXParameters(channel, echo, &tooLong), 1);
    EXPECT_EQ(Nerla_GetFXParameters(channel, echo, &got), 1);
    EXPECT_EQ(std::memcmp(&got, &set, sizeof set), 0);

    const uint32_t tempo = Nerla_ChannelSetFX(channel, NERLA_FX_TEMPO);
    NerlaTempoParameters t{};
    EXPECT_EQ(Nerla_GetFXParameters(channel, tempo, &t), 1);
    EXPECT_EQ(t.tempo, 1.0f);
    EXPECT_EQ(t.pitch, 0.0f);
    EXPECT_EQ(t.rate, 1.0f);
    Nerla_StreamFree(channel);
}

TEST_F(FxExports, LevelAndDataOfAPausedChannel) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    // Prerolled at 0: the ring holds the start of the 440 Hz tone, about
    // 0.8 of full scale on both sides.
    const uint32_t level = Nerla_ChannelGetLevel(channel);
    EXPECT_NEAR(static_cast<double>(level & 0xFFFF), 26214.0, 400.0);
    EXPECT_NEAR(static_cast<double>(level >> 16), 26214.0, 400.0);
    // The spectrum runs over the interleaved samples of both sides, a series
    // at twice the rate: 440 Hz lies at bin 10.2 of 2048 points; far from it
    // only leakage remains.
    std::vector<float> spectrum(1024, -1.0f);
    EXPECT_EQ(Nerla_ChannelGetData(channel, spectrum.data(), NERLA_DATA_FFT2048), 2048);
    const auto top = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
    EXPECT_EQ(top, 10);
    EXPECT_GT(spectrum[static_cast<size_t>(top)], 0.6f);
    EXPECT_LE(spectrum[static_cast<size_t>(top)], 0.81f);
    for (size_t bin : {0u, 3u, 30u, 200u, 1023u}) {
        EXPECT_LT(spectrum[bin], 0.05f) << bin;
        EXPECT_GE(spectrum[bin], 0.0f) << bin;
    }
    // The first 32 frames of the tone, the same on both sides (the generator
    // steps its phase before the first sample).
    std::vector<int16_t> pcm(64, 12345);
    EXPECT_EQ(Nerla_ChannelGetData(channel, pcm.data(), 128), 128);
    for (size_t i = 0; i < 32; ++i) {
        const double expected =
            sound_probe::kToneAmplitude * std::sin(2.0 * M_PI * sound_probe::kToneHz *
                                                   static_cast<double>(i + 1) / sound_probe::kRate);
        EXPECT_NEAR(pcm[2 * i], expected, 2.0) << i;
        EXPECT_EQ(pcm[2 * i + 1], pcm[2 * i]) << i;
    }
    EXPECT_EQ(Nerla_ChannelGetData(channel, nullptr, 128), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    Nerla_StreamFree(channel);
    EXPECT_EQ(Nerla_ChannelGetLevel(channel), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

TEST_F(FxExports, ChannelsWithoutProcessorData) {
    std::vector<float> buffer(1024);
    const NerlaHandle video = Nerla_StreamCreateFile(fixture("video-only.mp4").c_str(), 0, 0, 0);
    ASSERT_NE(video, 0u);
    EXPECT_EQ(Nerla_ChannelGetLevel(video), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    EXPECT_EQ(Nerla_ChannelGetData(video, buffer.data(), NERLA_DATA_FFT256), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    Nerla_StreamFree(video);

    // Renderer data: the renderer answers, and it has none.
    const NerlaHandle fromRenderer =
        Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, NERLA_FLAG_RENDERER_DATA);
    ASSERT_NE(fromRenderer, 0u);
    EXPECT_EQ(Nerla_ChannelGetLevel(fromRenderer), 0u);
    EXPECT_EQ(Nerla_ChannelGetData(fromRenderer, buffer.data(), 400), 0);
    Nerla_StreamFree(fromRenderer);
}

}  // namespace
