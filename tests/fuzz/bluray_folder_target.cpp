// The Blu-ray folder reader: the input is a playlist path inside a real
// folder and a clip name, split at the first line break. A folder is only
// taken from a .mpls file in BDMV/PLAYLIST, and a clip path found is a
// regular file of that clip's name.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "quarnex/bluray_folder.h"
#include "targets.h"

namespace nerlafuzz {
namespace {

namespace fs = std::filesystem;

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// <tmp>/disc/BDMV/{PLAYLIST/00000.mpls, STREAM/00001.m2ts, stream/00002.M2TS}
// (the last in a second spelling of the folder), made once per process and
// removed at its end.
struct Disc {
    fs::path root;
    Disc() {
        std::string pattern = (fs::temp_directory_path() / "nerla-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        root = pattern;
        fs::create_directories(root / "disc/BDMV/PLAYLIST");
        fs::create_directories(root / "disc/BDMV/STREAM");
        fs::create_directories(root / "disc/BDMV/STREAM/00003.m2ts");  // a folder, not a clip
        std::ofstream(root / "disc/BDMV/PLAYLIST/00000.mpls") << "MPLS";
        std::ofstream(root / "disc/BDMV/STREAM/00001.m2ts") << "clip";
        std::ofstream(root / "disc/BDMV/STREAM/00002.M2TS") << "clip";
    }
    ~Disc() {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

}  // namespace

int blurayFolder(const uint8_t* data, size_t size) {
    static const Disc disc;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string relative = input.substr(0, split);
    const std::string clip = split == std::string::npos ? "" : input.substr(split + 1);
    if (relative.find('\0') != std::string::npos || clip.find('\0') != std::string::npos ||
        relative.find("..") != std::string::npos || clip.find("..") != std::string::npos) {
        return 0;  // stays inside the folder
    }
    const std::string playlist = (disc.root / "disc").string() + "/" + relative;
    const auto folder = quarnex::BlurayFolder::fromPlaylist(playlist);
    if (!folder) {
        return 0;
    }
    const fs::path path(playlist);
    FUZZ_CHECK(sameText(path.extension().string(), ".mpls"));
    FUZZ_CHECK(sameText(path.parent_path().filename().string(), "PLAYLIST"));
    const fs::path found = folder->clipPath(clip);
    if (!found.empty()) {
        std::error_code error;
        FUZZ_CHECK(fs::is_regular_file(found, error));
        FUZZ_CHECK(sameText(found.filename().string(), clip + ".m2ts"));
    }
    return 0;
}

}  // namespace nerlafuzz
