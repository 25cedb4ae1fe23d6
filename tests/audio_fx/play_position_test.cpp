// The spectrum of a playing channel follows the position the channel
// reports: a tone that changes at 2 s shows the change there, even when the
// sound server starts playing late.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "nerla.h"
#include "wait_until.h"
#include "wav_writer.h"

namespace {

constexpr int kRate = 44100;
constexpr double kChange = 2.0;  // seconds
constexpr double kSeconds = 3.5;
// Peak bins of a 2048-point spectrum at 44.1 kHz.
constexpr long kBinBefore = 20;  // 440 Hz
constexpr long kBinAfter = 93;   // 2000 Hz
// The spectrum covers 46 ms from the position, which is read around it.
constexpr double kTolerance = 0.15;

// 16-bit mono: 440 Hz until kChange, then 2000 Hz.
std::string writeToneChange() {
    double phase = 0.0;
    return testwav::write(
        testing::TempDir() + "tone-change.wav", 1, kRate, kSeconds, [&](uint32_t i) {
            const double frequency = static_cast<double>(i) / kRate < kChange ? 440.0 : 2000.0;
            phase += 2.0 * std::numbers::pi * frequency / kRate;
            return std::sin(phase);
        });
}

TEST(PlayPosition, SpectrumChangesWhereThePositionSaysTheToneChanges) {
    const std::string path = writeToneChange();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    const NerlaHandle channel = Nerla_StreamCreateFile(path.c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);

    int before = 0;
    int after = 0;
    int silent = 0;
    std::vector<float> spectrum(1024);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    double last = 0.0;
    while (std::chrono::steady_clock::now() < until) {
        // The next reading once the position has moved on by 20 ms.
        testwait::until(
            [&] {
                return Nerla_ChannelGetState(channel) != NERLA_STATE_PLAYING ||
                       Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) / 1000.0 >=
                           last + 0.02;
            },
            std::chrono::seconds(2));
        const double from = Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) / 1000.0;
        ASSERT_EQ(Nerla_ChannelGetData(channel, spectrum.data(), NERLA_DATA_FFT2048), 2048);
        const double to = Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) / 1000.0;
        const double position = (from + to) / 2;
        last = position;
        if (position > kSeconds - 0.2) {
            break;
        }
        const auto top = std::max_element(spectrum.begin(), spectrum.end());
        if (*top < 0.05f) {
            ++silent;
            ADD_FAILURE() << "silence at " << position << " s";
            continue;
        }
        const long bin = top - spectrum.begin();
        if (position < kChange - kTolerance) {
            EXPECT_EQ(bin, kBinBefore) << "at " << position << " s";
            ++before;
        } else if (position > kChange + kTolerance) {
            EXPECT_EQ(bin, kBinAfter) << "at " << position << " s";
            ++after;
        }
    }
    EXPECT_GT(before, 20);
    EXPECT_GT(after, 10);
    EXPECT_EQ(silent, 0);
    Nerla_StreamFree(channel);
    Nerla_Free();
    std::remove(path.c_str());
}

}  // namespace
