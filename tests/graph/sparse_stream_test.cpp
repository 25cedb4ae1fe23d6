// A medium with a subtitle stream plays like the same medium without one:
// the position runs on from 0 without going back, levels and spectra stay
// live after the last cue, and the sound plays to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "graph/playback.h"
#include "nerla.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLength = 4.0;     // seconds, both fixtures
constexpr double kCueEnd = 3.0;     // the subtitle's only cue: 0.5 s to 3 s
constexpr double kFirstMost = 0.2;  // the first position read after Play

struct Reading {
    double position;  // seconds
    uint32_t level;
    float spectrumPeak;
};

class SparseStream : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override { Nerla_Free(); }
};

TEST_P(SparseStream, PositionAndLevelsFollowTheSound) {
    const NerlaHandle channel =
        Nerla_StreamCreateFile(playback::fixture(GetParam()).c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);

    std::vector<Reading> readings;
    std::vector<float> spectrum(1024);
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until && Nerla_ChannelGetState(channel) == NERLA_STATE_PLAYING) {
        Reading r{};
        r.position = Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) / 1000.0;
        r.level = Nerla_ChannelGetLevel(channel);
        ASSERT_EQ(Nerla_ChannelGetData(channel, spectrum.data(), NERLA_DATA_FFT2048), 2048);
        r.spectrumPeak = *std::max_element(spectrum.begin(), spectrum.end());
        readings.push_back(r);
        // The next reading once the position has moved on by 20 ms.
        playback::pumpUntil(
            [&] {
                return Nerla_ChannelGetState(channel) != NERLA_STATE_PLAYING ||
                       Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) / 1000.0 >=
                           r.position + 0.02;
            },
            std::chrono::seconds(2));
    }
    ASSERT_GT(readings.size(), 50u);
    EXPECT_LT(readings.front().position, kFirstMost);
    size_t late = 0;
    for (size_t i = 0; i < readings.size(); ++i) {
        const Reading& r = readings[i];
        if (i > 0) {
            EXPECT_GE(r.position, readings[i - 1].position) << "reading " << i;
        }
        // Clear of the start, the cue's end and the end of the tone.
        if (r.position > kCueEnd + 0.2 && r.position < kLength - 0.3) {
            ++late;
            EXPECT_GT(r.level & 0xFFFF, 1000u) << "at " << r.position << " s";
            EXPECT_GT(r.spectrumPeak, 0.05f) << "at " << r.position << " s";
        }
    }
    EXPECT_GT(late, 10u);
    EXPECT_GT(readings.back().position, kLength - 0.3);
    Nerla_StreamFree(channel);
}

INSTANTIATE_TEST_SUITE_P(Media, SparseStream, testing::Values("subtitles.mkv", "no-subtitles.mkv"),
                         [](const auto& param) {
                             return std::string(param.param).starts_with("no-") ? "WithoutSubtitles"
                                                                                : "WithSubtitles";
                         });

}  // namespace
