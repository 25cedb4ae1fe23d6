// Every fuzz target's seeds and the inputs that once broke something, fed
// to the same entry functions in the ordinary build. A broken check aborts
// the run with the file's name printed before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets.h"

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;  // the folder of its cases under corpus/ and regressions/
    nerlafuzz::Entry entry;
    bool player;  // needs the player's libraries
};

const Target kTargets[] = {
    {"mpls_reader", &nerlafuzz::mplsReader, false},
    {"bluray_folder", &nerlafuzz::blurayFolder, false},
    {"path_text", &nerlafuzz::pathText, false},
    {"clip_probe", &nerlafuzz::clipProbe, false},
    {"text", &nerlafuzz::textConversions, false},
    {"sample_convert", &nerlafuzz::sampleConversions, false},
    {"wav_encoder", &nerlafuzz::wavEncoder, false},
    {"user_stream", &nerlafuzz::userStream, false},
#ifdef NERLA_FUZZ_PLAYER
    {"ini_file", &nerlafuzz::iniFile, true},
    {"playlist_file", &nerlafuzz::playlistFile, true},
    {"update_check", &nerlafuzz::updateCheck, true},
#endif
};

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegressions, SeedsAndFoundCasesPass) {
    for (const Target& target : kTargets) {
        SCOPED_TRACE(target.name);
        int cases = 0;
        for (const char* kind : {"corpus", "regressions"}) {
            const fs::path folder = fs::path(NERLA_FUZZ_CASES) / kind / target.name;
            std::error_code error;
            for (fs::directory_iterator it(folder, error), end; !error && it != end;
                 it.increment(error)) {
                if (!it->is_regular_file()) {
                    continue;
                }
                // Printed first: a failing case aborts the program.
                std::fprintf(stderr, "%s: %s\n", target.name, it->path().c_str());
                const std::vector<uint8_t> bytes = readAll(it->path());
                target.entry(bytes.data(), bytes.size());
                ++cases;
            }
        }
        EXPECT_GT(cases, 0) << "no seeds for " << target.name;
    }
}

}  // namespace
