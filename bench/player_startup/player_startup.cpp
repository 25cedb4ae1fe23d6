// Corvane's start-up beside mpv's on the same clip in the same run: the time
// from starting `corvane -sbs CLIP` to the first picture of the film on
// screen (the player prints a line once its main window is exposed and its
// presenter has put a picture into it, CORVANE_REPORT_FIRST_FRAME) and from
// starting mpv to its "first video frame after restart shown", with the
// processor time each has used by then; then the resident memory of each
// after two seconds of playing, anonymous and mapped from files apart. Corvane's start-up steps ("corvane: step NAME",
// printed with the same variable set) are shown as times from the start, so
// the time to the first frame can be broken down. Both are started
// the same way and timed the same way: from before the spawn to the arrival
// of the line on their output. Needs a display (run it inside
// scripts/test-session without one).
//   bench_player_startup [ROUNDS] [CLIP]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_timing.h"

extern char** environ;

namespace {

struct Run {
    double firstFrame = 0;       // seconds
    double cpuAtFirstFrame = 0;  // seconds of processor time, all threads
    long residentKiB = 0;
    long anonymousKiB = 0;  // heaps, frames, GL buffers
    long fileKiB = 0;       // mapped libraries and files
    // Corvane's start-up steps ("corvane: step NAME NANOSECONDS"), in
    // seconds from the spawn, in the order they came.
    std::vector<std::pair<std::string, double>> steps;
};

// The steps' lines in `output`, the wall-clock nanoseconds they carry
// turned into seconds from `spawnedNs`.
std::vector<std::pair<std::string, double>> stepsIn(const std::string& output,
                                                    long long spawnedNs) {
    std::vector<std::pair<std::string, double>> steps;
    const std::string prefix = "corvane: step ";
    for (size_t at = output.find(prefix); at != std::string::npos;
         at = output.find(prefix, at + 1)) {
        const size_t end = output.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        const std::string line = output.substr(at + prefix.size(), end - at - prefix.size());
        const size_t space = line.rfind(' ');
        if (space == std::string::npos) {
            continue;
        }
        const long long ns = std::atoll(line.c_str() + space + 1);
        steps.emplace_back(line.substr(0, space), static_cast<double>(ns - spawnedNs) / 1e9);
    }
    return steps;
}

// The processor time `pid` has used so far (user and system, all threads).
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // Fields 14 and 15 (utime, stime) follow the command name in brackets.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            user = std::strtoull(field.c_str(), nullptr, 10);
        } else if (i == 15) {
            system = std::strtoull(field.c_str(), nullptr, 10);
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A figure of /proc/PID/status in KiB ("VmRSS", "RssAnon", "RssFile", "RssShmem").
long statusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return 0;
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end - start);
        if (access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// Starts `argv` with its output (both streams) on a pipe, waits up to 30 s
// for a line containing `marker`, lets it play two more seconds, reads its
// memory and stops it.
std::optional<Run> timeRun(const std::vector<std::string>& argv, const std::string& marker,
                           const std::vector<std::string>& extraEnvironment) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e; ++e) {
        environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args(argv);
    std::vector<char*> argp;
    for (std::string& a : args) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);

    pid_t pid = 0;
    const long long spawnedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    const bench::Clock::time_point start = bench::Clock::now();
    const int spawned = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argp[0], std::strerror(spawned));
        return std::nullopt;
    }
    std::string output;
    std::optional<Run> run;
    while (!run && bench::secondsSince(start) < 30) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        output.append(buffer, static_cast<size_t>(got));
        if (output.find(marker) != std::string::npos) {
            run = Run{bench::secondsSince(start), cpuSeconds(pid), 0, 0, 0,
                      stepsIn(output, spawnedNs)};
        }
    }
    if (run) {
        // Keep the pipe drained while it plays on.
        const bench::Clock::time_point playing = bench::Clock::now();
        while (bench::secondsSince(playing) < 2.0) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buffer[4096];
                if (read(fds[0], buffer, sizeof buffer) <= 0) {
                    break;
                }
            }
        }
        run->residentKiB = statusKiB(pid, "VmRSS");
        run->anonymousKiB = statusKiB(pid, "RssAnon") + statusKiB(pid, "RssShmem");
        run->fileKiB = statusKiB(pid, "RssFile");
    } else {
        std::fprintf(stderr, "%s showed no first frame; its output:\n%s\n", argp[0],
                     output.c_str());
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string clip = argc > 2 ? argv[2] : NERLA_FIXTURES "/sbs-1080p.mp4";
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr,
                     "bench_player_startup needs a display; without one run it as\n"
                     "  scripts/test-session build/bin/bench_player_startup\n");
        return 2;
    }
    const bool haveMpv = onPath("mpv");
    if (!haveMpv) {
        std::printf("mpv is not installed (apt-get install mpv): Corvane's figures only\n");
    }
    char configTemplate[] = "/tmp/corvane-bench.XXXXXX";
    const char* config = mkdtemp(configTemplate);
    if (!config) {
        return 1;
    }

    std::vector<double> corvaneTimes, mpvTimes;
    std::vector<double> corvaneCpu, mpvCpu;
    std::vector<double> corvaneMemory, mpvMemory;
    std::vector<double> corvaneAnonymous, mpvAnonymous, corvaneFiles, mpvFiles;
    std::vector<std::string> stepNames;
    std::vector<std::vector<double>> stepTimes;  // per name, seconds from the spawn
    for (int round = 0; round < rounds; ++round) {
        if (auto run = timeRun(
                {CORVANE_PROGRAM, "-sbs", clip}, "corvane: first frame presented",
                {"CORVANE_REPORT_FIRST_FRAME=1", std::string("XDG_CONFIG_HOME=") + config})) {
            corvaneTimes.push_back(run->firstFrame);
            corvaneCpu.push_back(run->cpuAtFirstFrame);
            corvaneMemory.push_back(static_cast<double>(run->residentKiB));
            corvaneAnonymous.push_back(static_cast<double>(run->anonymousKiB));
            corvaneFiles.push_back(static_cast<double>(run->fileKiB));
            for (const auto& [name, seconds] : run->steps) {
                const auto known = std::find(stepNames.begin(), stepNames.end(), name);
                const size_t index = static_cast<size_t>(known - stepNames.begin());
                if (known == stepNames.end()) {
                    stepNames.push_back(name);
                    stepTimes.emplace_back();
                }
                stepTimes[index].push_back(seconds);
            }
        }
        if (haveMpv) {
            // The same software GL (llvmpipe) as Corvane's presenter.
            if (auto run = timeRun({"mpv", "--no-config", "--vo=gpu", "--gpu-sw",
                                    "--msg-level=all=warn,cplayer=v", clip},
                                   "first video frame after restart shown", {})) {
                mpvTimes.push_back(run->firstFrame);
                mpvCpu.push_back(run->cpuAtFirstFrame);
                mpvMemory.push_back(static_cast<double>(run->residentKiB));
                mpvAnonymous.push_back(static_cast<double>(run->anonymousKiB));
                mpvFiles.push_back(static_cast<double>(run->fileKiB));
            }
        }
    }
    std::string removeConfig = std::string("rm -rf ") + config;
    if (std::system(removeConfig.c_str()) != 0) {
        std::fprintf(stderr, "could not remove %s\n", config);
    }

    std::printf("clip: %s, %d rounds (medians)\n", clip.c_str(), rounds);
    if (corvaneTimes.empty()) {
        std::printf("corvane: no first frame\n");
        return 1;
    }
    const double corvane = median(corvaneTimes);
    std::printf("start to first frame: corvane %.0f ms", corvane * 1000);
    if (!mpvTimes.empty()) {
        const double mpv = median(mpvTimes);
        std::printf(", mpv %.0f ms, corvane/mpv %.2f", mpv * 1000, corvane / mpv);
    }
    std::printf("\nprocessor time used by then (all threads): corvane %.0f ms",
                median(corvaneCpu) * 1000);
    if (!mpvCpu.empty()) {
        std::printf(", mpv %.0f ms, corvane/mpv %.2f", median(mpvCpu) * 1000,
                    median(corvaneCpu) / median(mpvCpu));
    }
    std::printf("\ncorvane's steps, ms from the start (medians; each step ends there):\n");
    double previous = 0;
    for (size_t i = 0; i < stepNames.size(); ++i) {
        const double at = median(stepTimes[i]) * 1000;
        std::printf("  %-24s %6.0f ms  (+%4.0f)\n", stepNames[i].c_str(), at, at - previous);
        previous = at;
    }
    std::printf("  %-24s %6.0f ms  (+%4.0f)\n", "first frame on screen", corvane * 1000,
                corvane * 1000 - previous);
    std::printf("resident memory while playing: corvane %.1f MiB", median(corvaneMemory) / 1024);
    if (!mpvMemory.empty()) {
        std::printf(", mpv %.1f MiB, corvane/mpv %.2f", median(mpvMemory) / 1024,
                    median(corvaneMemory) / median(mpvMemory));
    }
    std::printf("\n  anonymous (heaps, frames, GL): corvane %.1f MiB",
                median(corvaneAnonymous) / 1024);
    if (!mpvMemory.empty()) {
        std::printf(", mpv %.1f MiB", median(mpvAnonymous) / 1024);
    }
    std::printf("\n  mapped files (libraries):      corvane %.1f MiB", median(corvaneFiles) / 1024);
    if (!mpvMemory.empty()) {
        std::printf(", mpv %.1f MiB", median(mpvFiles) / 1024);
    }
    std::printf("\n");
    return 0;
}
