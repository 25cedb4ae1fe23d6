// A Blu-ray playlist through the engine: the splitter plug-in loaded with
// Nerla_LoadPlugin builds the channel, which plays both clips to the end as
// one medium.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "graph/playback.h"
#include "nerla.h"
#include "plugins/bluray_fixture.h"

namespace {

using fixture::kTicksPerFrame;

int gEnds = 0;
void NERLA_CALL onSync(NerlaHandle, uint32_t type, uintptr_t, uintptr_t) {
    gEnds += type == 1 ? 1 : 0;
}

TEST(BlurayChannel, PlaysBothClipsAsOneMedium) {
    gEnds = 0;
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    fixture::TempDir dir;
    const std::filesystem::path streams = dir.path() / "BDMV" / "STREAM";
    const std::filesystem::path playlists = dir.path() / "BDMV" / "PLAYLIST";
    std::filesystem::create_directories(streams);
    std::filesystem::create_directories(playlists);
    ASSERT_TRUE(fixture::makeClip(streams / "00001.m2ts", 25, 0xffc02020, 0));
    ASSERT_TRUE(fixture::makeClip(streams / "00002.m2ts", 25, 0xff2020c0, 0));
    const uint32_t in1 = static_cast<uint32_t>(fixture::firstVideoPts(streams / "00001.m2ts") / 2);
    const uint32_t in2 = static_cast<uint32_t>(fixture::firstVideoPts(streams / "00002.m2ts") / 2);
    const std::filesystem::path playlist = playlists / "00000.mpls";
    fixture::writeFile(playlist, fixture::mplsBytes({{"00001", in1, in1 + 25 * kTicksPerFrame},
                                                     {"00002", in2, in2 + 25 * kTicksPerFrame}}));

    EXPECT_NE(Nerla_LoadPlugin(QUARNEX_PATH, 0), 0u);
    const NerlaHandle channel = Nerla_StreamCreateFile(playlist.c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    EXPECT_NEAR(Nerla_ChannelGetLength(channel, NERLA_UNIT_SECONDS), 2.0, 0.05);

    Nerla_ChannelSetCallbackSync(channel, &onSync);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    double furthest = 0;
    EXPECT_TRUE(playback::pumpUntil(
        [&] {
            furthest =
                std::max(furthest, Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS));
            return gEnds > 0;
        },
        std::chrono::seconds(30)));
    EXPECT_GT(furthest, 1500);  // well into the second clip before the end
    EXPECT_EQ(gEnds, 1);
    Nerla_StreamFree(channel);
    Nerla_Free();
}

// The first clip is a single packet: the open fails while the second clip's
// demuxer waits for its turn. Freeing the failed graph waited forever for
// that thread about one time in five; each open must come back.
TEST(BlurayChannel, FailedOpenWithAWaitingClipReturns) {
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    fixture::TempDir dir;
    const std::filesystem::path streams = dir.path() / "BDMV" / "STREAM";
    ASSERT_TRUE(fixture::makeClip(streams / "00002.m2ts", 10, 0xff2020c0, 0));
    ASSERT_TRUE(fixture::makeClip(streams / "whole.m2ts", 10, 0xffc02020, 0));
    const uint32_t in = static_cast<uint32_t>(fixture::firstVideoPts(streams / "whole.m2ts") / 2);
    {
        std::ifstream whole(streams / "whole.m2ts", std::ios::binary);
        std::vector<uint8_t> packet(192);
        whole.read(reinterpret_cast<char*>(packet.data()), 192);
        fixture::writeFile(streams / "00001.m2ts", packet);
    }
    const std::filesystem::path playlist = dir.path() / "BDMV" / "PLAYLIST" / "00000.mpls";
    fixture::writeFile(playlist, fixture::mplsBytes({{"00001", in, in + 10 * kTicksPerFrame},
                                                     {"00002", in, in + 10 * kTicksPerFrame}}));
    EXPECT_NE(Nerla_LoadPlugin(QUARNEX_PATH, 0), 0u);
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE(attempt);
        auto opened = std::async(std::launch::async, [&] {
            const NerlaHandle channel = Nerla_StreamCreateFile(playlist.c_str(), 0, 0, 0);
            if (channel) {
                Nerla_StreamFree(channel);
            }
        });
        if (opened.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the open did not come back within 60 s";
            std::_Exit(1);  // the stuck thread cannot be joined
        }
    }
    Nerla_Free();
}

}  // namespace
