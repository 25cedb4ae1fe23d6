// Writes a small Blu-ray folder for scripts/mutate-open: two clips of ten
// frames in BDMV/STREAM and a playlist of both in BDMV/PLAYLIST/00000.mpls.
// usage: bluray_folder_maker FOLDER
#include <gst/gst.h>

#include <cstdio>
#include <filesystem>

#include "plugins/bluray_fixture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bluray_folder_maker FOLDER\n");
        return 2;
    }
    gst_init(nullptr, nullptr);
    const std::filesystem::path root = argv[1];
    const std::filesystem::path streams = root / "BDMV" / "STREAM";
    constexpr unsigned kFrames = 10;
    if (!fixture::makeClip(streams / "00001.m2ts", kFrames, 0xffc02020, 0) ||
        !fixture::makeClip(streams / "00002.m2ts", kFrames, 0xff2020c0, 1)) {
        std::fprintf(stderr, "bluray_folder_maker: the clips could not be made\n");
        return 1;
    }
    std::vector<fixture::MplsItem> items;
    for (const char* clip : {"00001", "00002"}) {
        const auto in = static_cast<uint32_t>(
            fixture::firstVideoPts(streams / (std::string(clip) + ".m2ts")) / 2);
        items.push_back({clip, in, in + kFrames * fixture::kTicksPerFrame});
    }
    fixture::writeFile(root / "BDMV" / "PLAYLIST" / "00000.mpls", fixture::mplsBytes(items));
    return 0;
}
