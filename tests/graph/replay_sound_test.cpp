// A looping channel with sound replayed many times: each rewind after an end
// must play on. The desktop sound server's clock once read about 10^10 s
// ahead now and then after such a rewind, and the pipeline stood still. The
// test jumps near the end after each rewind so that the replays come fast;
// NERLA_TEST_REPLAYS sets how many (default 60).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "nerla.h"
#include "playback.h"

namespace {

using playback::SyncLog;

int replays() {
    const char* value = std::getenv("NERLA_TEST_REPLAYS");
    const int n = value ? std::atoi(value) : 0;
    return n > 0 ? n : 60;
}

double position(NerlaHandle channel) {
    return Nerla_ChannelGetPosition(channel, NERLA_UNIT_SECONDS);
}

// A looping channel on a clip with sound, playing from `length` - 0.3 s.
NerlaHandle playNearTheEnd(double& length) {
    const NerlaHandle channel =
        Nerla_StreamCreateFile(playback::fixture("sbs.mp4").c_str(), 0, 0, NERLA_FLAG_LOOP);
    EXPECT_NE(channel, 0u);
    length = Nerla_ChannelGetLength(channel, NERLA_UNIT_SECONDS);
    EXPECT_GT(length, 1.0);
    Nerla_ChannelSetCallbackSync(channel, &SyncLog::first);
    EXPECT_EQ(Nerla_ChannelSetPosition(channel, length - 0.3, NERLA_UNIT_SECONDS), 1);
    EXPECT_EQ(Nerla_ChannelPlay(channel), 1);
    return channel;
}

TEST(ReplayWithSound, EveryRewindAfterAnEndPlaysOn) {
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    SyncLog::instance().clear();
    double length = 0;
    NerlaHandle channel = playNearTheEnd(length);
    ASSERT_NE(channel, 0u);
    const int total = replays();
    int stalls = 0;
    // A channel that stood still never moves again: counted, and replaced.
    const auto stoodStill = [&](const char* where, int replay) {
        ++stalls;
        std::fprintf(stderr, "replay %d stood still %s at %.3f s\n", replay, where,
                     position(channel));
        EXPECT_EQ(Nerla_StreamFree(channel), 1);
        SyncLog::instance().clear();
        channel = playNearTheEnd(length);
    };
    for (int i = 0; i < total; ++i) {
        SCOPED_TRACE(i);
        if (!playback::pumpUntil([&] { return SyncLog::instance().count(NERLA_SYNC_END) > 0; },
                                 std::chrono::seconds(10))) {
            stoodStill("before its end", i);
            continue;
        }
        // Rewound by the engine after the end, then playing on from there.
        ASSERT_TRUE(
            playback::pumpUntil([&] { return position(channel) < 1.0; }, std::chrono::seconds(10)));
        const double rewound = position(channel);
        SyncLog::instance().clear();
        if (!playback::pumpUntil([&] { return position(channel) > rewound + 0.25; },
                                 std::chrono::seconds(5))) {
            stoodStill("after the rewind", i);
            continue;
        }
        ASSERT_EQ(Nerla_ChannelSetPosition(channel, length - 0.3, NERLA_UNIT_SECONDS), 1);
    }
    std::printf("stalls: %d in %d replays\n", stalls, total);
    EXPECT_EQ(stalls, 0);
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
    Nerla_Free();
}

}  // namespace
