// Seek latency: from the seek call to the picture at the new position on
// screen, the engine's Nerla_ChannelSetPosition on a side-by-side channel
// presenting into a window against mpv seeking the same file to the same
// points in a window of the same size (JSON IPC; "playback-restart" comes
// once its first picture after the seek is shown), in one run, keyframe and
// exact seeks, paused and playing. The engine has one kind of seek (to the
// frame); its keyframe row seeks to the file's keyframes, which mpv's
// keyframe seeks reach too. Then a user dragging the seek bar: ten seeks in
// one second, each to a later point, and where and when each ends.
// Needs a display and a sound server: run it inside scripts/test-session.
//   bench_seek_latency [FILE] [ROUNDS]
#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine_seeker.h"
#include "mpv_ipc.h"
#include "nerla.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr auto kLimit = std::chrono::milliseconds(10000);

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The fixture has a keyframe every second; the exact points lie between.
const std::vector<double> kKeyframes = {1.0, 3.0, 2.0, 4.0, 1.0, 2.0, 4.0, 3.0, 1.0, 4.0, 2.0};
const std::vector<double> kExact = {0.5, 3.7, 1.2, 4.5, 2.3, 0.9, 3.1, 1.8, 4.1, 2.6, 0.2};

struct Row {
    const char* name;
    bool exact;
    bool playing;
    std::vector<double> engine;
    std::vector<double> engineReturns;  // when the engine's call returned
    std::vector<double> mpv;
};

// Milliseconds to the picture, and to the call's return (it returns with
// the pipeline settled at the new position).
std::optional<std::pair<double, double>> engineSeek(bench::EngineSeeker& engine, double target,
                                                    bool playing) {
    if (playing) {
        engine.setPlaying(true);
    }
    engine.arm(target);
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> shown;
    Clock::time_point returned = start;
    if (engine.seek(target)) {
        returned = Clock::now();
        shown = engine.waitForPicture(kLimit);
    }
    if (playing) {
        engine.setPlaying(false);
    }
    if (!shown) {
        return std::nullopt;
    }
    return std::make_pair(msBetween(start, *shown), msBetween(start, returned));
}

std::optional<double> mpvSeek(bench::MpvIpc& mpv, double target, bool exact, bool playing) {
    if (playing) {
        mpv.setPaused(false);
    }
    const Clock::time_point start = Clock::now();
    mpv.sendSeek(target, exact);
    const std::optional<Clock::time_point> shown = mpv.waitForRestart(kLimit);
    if (playing) {
        mpv.setPaused(true);
    }
    return shown ? std::optional<double>(msBetween(start, *shown)) : std::nullopt;
}

// Alternates the two, seek for seek and each first in turn, so both see the
// same machine load; only the one measured runs.
void measure(Row& row, bench::EngineSeeker& engine, bench::MpvIpc* mpv, int rounds) {
    const std::vector<double>& targets = row.exact ? kExact : kKeyframes;
    for (int i = -1; i < rounds; ++i) {  // -1: warm-up
        const double target = targets[static_cast<size_t>(i + 1) % targets.size()];
        for (int turn = 0; turn < 2; ++turn) {
            const bool engineTurn = (turn == 0) == ((i & 1) == 0);
            if (engineTurn) {
                const auto ms = engineSeek(engine, target, row.playing);
                if (i >= 0 && ms) {
                    row.engine.push_back(ms->first);
                    row.engineReturns.push_back(ms->second);
                }
            } else if (mpv) {
                const std::optional<double> ms = mpvSeek(*mpv, target, row.exact, row.playing);
                if (i >= 0 && ms) {
                    row.mpv.push_back(*ms);
                }
            }
        }
    }
}

struct Burst {
    bool ended = false;      // the last point's picture came
    double position = 0.0;   // seconds, read once it came
    double fromFirst = 0.0;  // ms from the first seek call to that picture
    double fromLast = 0.0;   // ms from the last seek call
    double callsTook = 0.0;  // ms the ten calls took
};

constexpr int kBurstSeeks = 10;
constexpr int kBurstRuns = 3;
constexpr auto kBurstSpacing = std::chrono::milliseconds(100);

double burstTarget(int i) {
    return 1.0 + 0.3 * i;
}

Burst engineBurst(bench::EngineSeeker& engine) {
    Burst burst;
    engine.setPlaying(true);
    const Clock::time_point first = Clock::now();
    Clock::time_point last = first;
    for (int i = 0; i < kBurstSeeks; ++i) {
        std::this_thread::sleep_until(first + i * kBurstSpacing);  // late calls go at once
        if (i == kBurstSeeks - 1) {
            engine.arm(burstTarget(i));
        }
        last = Clock::now();
        engine.seek(burstTarget(i));
    }
    burst.callsTook = msBetween(first, Clock::now());
    if (const std::optional<Clock::time_point> shown = engine.waitForPicture(kLimit)) {
        burst.ended = true;
        burst.position = engine.position();
        burst.fromFirst = msBetween(first, *shown);
        burst.fromLast = msBetween(last, *shown);
    }
    engine.setPlaying(false);
    return burst;
}

Burst mpvBurst(bench::MpvIpc& mpv) {
    Burst burst;
    mpv.setPaused(false);
    const Clock::time_point first = Clock::now();
    Clock::time_point last = first;
    for (int i = 0; i < kBurstSeeks; ++i) {
        std::this_thread::sleep_until(first + i * kBurstSpacing);
        last = Clock::now();
        mpv.sendSeek(burstTarget(i), true);
    }
    burst.callsTook = msBetween(first, Clock::now());
    const double wanted = burstTarget(kBurstSeeks - 1);
    // Restarts of earlier seeks may still come: the one showing the last point.
    while (const std::optional<Clock::time_point> shown = mpv.waitForRestart(kLimit)) {
        const std::optional<double> position = mpv.position();
        if (position && *position > wanted - 0.2 && *position < wanted + 0.2) {
            burst.ended = true;
            burst.position = *position;
            burst.fromFirst = msBetween(first, *shown);
            burst.fromLast = msBetween(last, *shown);
            break;
        }
    }
    mpv.setPaused(true);
    return burst;
}

// The median run of several (by the time to the last picture); one that
// never showed the last point counts as the slowest.
Burst medianBurst(std::vector<Burst> runs) {
    std::sort(runs.begin(), runs.end(), [](const Burst& a, const Burst& b) {
        return a.ended != b.ended ? a.ended : a.fromFirst < b.fromFirst;
    });
    return runs.empty() ? Burst{} : runs[runs.size() / 2];
}

void printBurst(const char* who, const std::vector<Burst>& runs) {
    const auto ended =
        std::count_if(runs.begin(), runs.end(), [](const Burst& b) { return b.ended; });
    const Burst burst = medianBurst(runs);
    if (!burst.ended) {
        std::printf("  %-7s never showed the last point\n", who);
        return;
    }
    std::printf(
        "  %-7s %d/%d on the last point; median: calls took %5.0f ms, ends at %.2f s %5.0f ms "
        "after the first seek, %5.1f ms after the last\n",
        who, static_cast<int>(ended), static_cast<int>(runs.size()), burst.callsTook,
        burst.position, burst.fromFirst, burst.fromLast);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : NERLA_FIXTURES "/sbs-1080p.mp4";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr,
                     "bench_seek_latency needs a display; run it as\n"
                     "  scripts/test-session build/bin/bench_seek_latency\n");
        return 2;
    }
    gst_init(nullptr, nullptr);
    if (!Nerla_Init(0, 0)) {
        std::fprintf(stderr, "engine did not start\n");
        return 1;
    }
    Nerla_SetConfig(NERLA_CONFIG_DEFAULT_WINDOW, 0);
    std::vector<Row> rows = {{"keyframe, paused", false, false, {}, {}},
                             {"exact, paused", true, false, {}, {}},
                             {"keyframe, playing", false, true, {}, {}},
                             {"exact, playing", true, true, {}, {}}};
    std::vector<Burst> engineDrag;
    std::vector<Burst> mpvDrag;
    std::string mpvNote;
    {
        std::string why;
        std::unique_ptr<bench::EngineSeeker> engine =
            bench::EngineSeeker::open(file, kWidth, kHeight, why);
        if (!engine) {
            std::fprintf(stderr, "bench_seek_latency: %s\n", why.c_str());
            Nerla_Free();
            return 1;
        }
        engine->setPlaying(false);
        std::unique_ptr<bench::MpvIpc> mpv = bench::MpvIpc::start(file, kWidth, kHeight, mpvNote);
        for (Row& row : rows) {
            measure(row, *engine, mpv.get(), rounds);
        }
        for (int run = 0; run < kBurstRuns; ++run) {
            engineDrag.push_back(engineBurst(*engine));
            if (mpv) {
                mpvDrag.push_back(mpvBurst(*mpv));
            }
        }
    }
    Nerla_Free();

    std::printf("file: %s, windows of %dx%d, %d seeks per row, medians\n", file.c_str(), kWidth,
                kHeight, rounds);
    if (!mpvNote.empty()) {
        std::printf("mpv: no figures (%s)\n", mpvNote.c_str());
    }
    std::printf(
        "seek call to the new picture on screen   engine        mpv   engine/mpv   (engine's call "
        "returned)\n");
    for (const Row& row : rows) {
        if (row.engine.empty()) {
            std::printf("%-40s no picture\n", row.name);
            continue;
        }
        const double ours = median(row.engine);
        const double returned = median(row.engineReturns);
        if (row.mpv.empty()) {
            std::printf("%-40s %6.1f ms                        (%6.1f ms)\n", row.name, ours,
                        returned);
            continue;
        }
        const double theirs = median(row.mpv);
        std::printf("%-40s %6.1f ms  %6.1f ms   %6.2f       (%6.1f ms)\n", row.name, ours, theirs,
                    ours / theirs, returned);
    }
    std::printf(
        "ten exact seeks in one second while playing (%.1f s to %.1f s, every %d ms), %d runs:\n",
        burstTarget(0), burstTarget(kBurstSeeks - 1), static_cast<int>(kBurstSpacing.count()),
        kBurstRuns);
    printBurst("engine", engineDrag);
    if (mpvNote.empty()) {
        printBurst("mpv", mpvDrag);
    }
    return 0;
}
