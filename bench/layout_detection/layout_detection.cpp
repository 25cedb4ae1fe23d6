// What finding the layout costs: the time to open a side-by-side clip with
// the layout named against the same clip found by its picture (names that
// tell nothing), and the examination of one picture at 1080p on its own.
//   bench_layout_detection [ROUNDS]
// Run inside scripts/test-session for a display like the player's.
#include <gst/video/video.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "nerla.h"
#include "video/picture_layout.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// There is no empty check; every caller passes at least one round, since main raises rounds to 1
// or more. An even count gives the upper middle value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median milliseconds from create to return (prerolled, first picture drawn).
double openTime(const std::string& path, uint32_t flags, int rounds, int32_t* origin) {
    // Only the create call is timed; the layout query and the free come after the time is taken.
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        // A zero handle ends the whole program with the engine's error code, so a missing fixture
        // shows up at once.
        const NerlaHandle channel = Nerla_StreamCreateFile(path.c_str(), 0, 0, flags);
        times.push_back(millisecondsSince(start));
        if (channel == 0) {
            std::fprintf(stderr, "%s does not open: %d\n", path.c_str(), Nerla_ErrorGetCode());
            std::exit(1);
        }
        // Each round overwrites *origin, so the caller sees the last round's layout origin.
        Nerla_ChannelGetLayout(channel, origin);
        Nerla_StreamFree(channel);
    }
    return median(times);
}

void pictureExamination(int rounds) {
    GstVideoInfo info;
    // I420 at 1920x1080 takes 1920*1080*1.5 = 3110400 bytes, the size allocated below.
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, 1920, 1080);
    nerla::BufferPtr buffer(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
    GstMapInfo map;
    gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE);
    for (gsize i = 0; i < map.size; ++i) {
        // Each byte is the index times a constant, shifted down 24 bits and cut to a byte, so the
        // picture is not one flat colour.
        map.data[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    }
    gst_buffer_unmap(buffer.get(), &map);
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        GstVideoFrame frame;
        // Mapping and unmapping fall inside the timed span, as they would for each decoded
        // picture.
        gst_video_frame_map(&frame, &info, buffer.get(), GST_MAP_READ);
        const std::optional<nerla::CoarsePicture> picture = nerla::coarsePictureOf(frame);
        gst_video_frame_unmap(&frame);
        // The verdict is thrown away and is computed only so its cost is timed; when no coarse
        // picture is made, only the mapping and sampling are timed.
        if (picture) {
            (void)nerla::verdictOf(nerla::matchOf(*picture));
        }
        times.push_back(millisecondsSince(start));
    }
    std::printf("one 1920x1080 I420 picture examined: median %.2f ms of %d\n", median(times),
                rounds);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (Nerla_Init(0, 0) != 1) {
        std::fprintf(stderr, "the engine does not start\n");
        return 1;
    }
    // Names without markers, so that the picture must tell.
    char dir[] = "/tmp/layout-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        return 1;
    }
    const std::string big = std::string(dir) + "/clip-1080p.mp4";
    // The link's name carries no layout marker, so detection must rely on the picture.
    if (symlink(NERLA_FIXTURES "/sbs-1080p.mp4", big.c_str()) != 0) {
        return 1;
    }
    std::printf("open time, median of %d      layout named   found in the picture   added\n",
                rounds);
    // Each clip is opened first with the layout named and then with detection, and the difference
    // is the cost of detection.
    for (const std::string& path : {std::string(NERLA_FIXTURES "/holiday.mp4"), big}) {
        int32_t named = 0;
        int32_t found = 0;
        const double plain = openTime(path, NERLA_FLAG_SIDE_BY_SIDE, rounds, &named);
        const double detected = openTime(path, NERLA_FLAG_DETECT_LAYOUT, rounds, &found);
        std::printf("%-28s %8.1f ms %14.1f ms %14.1f ms%s\n",
                    path.substr(path.find_last_of('/') + 1).c_str(), plain, detected,
                    detected - plain,
                    found == NERLA_LAYOUT_FROM_PICTURE ? "" : "  (NOT found in the picture)");
    }
    // A single examination is short, so ten times as many rounds are run.
    pictureExamination(rounds * 10);
    // The link is removed first, because rmdir only removes an empty directory.
    unlink(big.c_str());
    rmdir(dir);
    Nerla_Free();
    return 0;
}
