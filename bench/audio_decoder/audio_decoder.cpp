// What decoding a film's AAC costs a fresh process: the engine's own decoder
// (libavcodec alone) against gst-libav's avdec_aac (its plug-in and all it
// links). Each decoder runs in processes of its own; the figures are the
// medians of the time from the start to the end of the stream, the resident
// memory and the shared objects mapped.
//   bench_audio_decoder [FILE] [ROUNDS]
#include <gst/gst.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "codec/audio_decoder.h"
#include "frame/gst_ptr.h"
#include "frame/log.h"

namespace {

using Clock = std::chrono::steady_clock;

// One child's figures as runChild reads them back: milliseconds from process start to end of
// stream, resident MiB and the count of distinct shared-object paths, all doubles so that a single
// sscanf with %lf fills them.
struct Figures {
    double milliseconds = 0;
    double residentMiB = 0;
    double sharedObjects = 0;
};

// Scans /proc/self/status for the VmRSS line, which the kernel gives in kB; skipping the six
// characters of "VmRSS:" leaves the number, and strtod skips the spaces before it. For example,
// "VmRSS:   20480 kB" gives 20.0 MiB. The function returns 0 when no such line is read.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0;
}

// Counts distinct paths in /proc/self/maps that contain ".so" after their first slash. The set
// merges the several mappings of one library into one entry, and a versioned name such as
// libx.so.6 also counts.
size_t sharedObjects() {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> paths;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t path = line.find('/');
        if (path != std::string::npos && line.find(".so", path) != std::string::npos) {
            paths.insert(line.substr(path));
        }
    }
    return paths.size();
}

// The child: decodes the file's first AAC stream and prints its figures.
int decodeOnce(const char* decoder, const char* file) {
    // The clock starts before GStreamer and the decoder are set up, so the plug-in loading a fresh
    // process pays is part of the time.
    const Clock::time_point start = Clock::now();
    // A false from either call ends the child with 1, which runChild takes as a failed round.
    if (!nerla::ensureGstreamer() || !nerla::registerAudioDecoder()) {
        return 1;
    }
    // Only the decoder element changes between the two runs; the rest of the pipeline is the same
    // text for both.
    const std::string description = std::string("filesrc location=\"") + file +
                                    "\" ! parsebin ! aacparse ! " + decoder + " ! fakesink";
    // A description that does not parse, such as an unknown decoder name, gives a null pipeline;
    // no error detail is asked for.
    nerla::GstPtr<GstElement> pipeline(gst_parse_launch(description.c_str(), nullptr));
    if (!pipeline) {
        return 1;
    }
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const nerla::GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    // Blocks for at most 30 seconds until end of stream or an error; a timeout gives a null
    // message.
    const nerla::MessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), 30 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // Only EOS counts as success. An error or a timeout still prints figures, but the exit code is
    // 1, so runChild drops the round.
    const bool ended = message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
    const double milliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // stdout is the pipe runChild reads; the three numbers are in the order of its sscanf.
    std::printf("%.2f %.2f %zu\n", milliseconds, residentMiB(), sharedObjects());
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return ended ? 0 : 1;
}

// Runs this program again as the child for `decoder`; false when it failed.
bool runChild(const char* decoder, const char* file, Figures& figures) {
    int out[2];
    if (pipe(out) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // /proc/self/exe runs this same program again, and "--child" makes main go straight to
        // decodeOnce.
        execl("/proc/self/exe", "bench_audio_decoder", "--child", decoder, file, nullptr);
        // Reached only when exec fails; _exit keeps the forked copy from running the parent's exit
        // handlers.
        _exit(127);
    }
    // The parent closes its write end so that read returns end of file once the child's copy
    // closes; otherwise the loop would never end.
    close(out[1]);
    std::string printed;
    char chunk[256];
    ssize_t n = 0;
    while ((n = read(out[0], chunk, sizeof chunk)) > 0) {
        printed.append(chunk, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // The wait comes after the pipe is drained, so a child blocked on a full pipe cannot stall it.
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(printed.c_str(), "%lf %lf %lf", &figures.milliseconds, &figures.residentMiB,
                       &figures.sharedObjects) == 3;
}

// For an even count, this takes the upper of the two middle values: {1,2,3,4} gives 3. An empty
// list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child") {
        return decodeOnce(argv[2], argv[3]);
    }
    // A non-numeric ROUNDS makes atoi return 0, which is raised to 1.
    const std::string file = argc > 1 ? argv[1] : NERLA_FIXTURES "/sbs.mp4";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::printf("%s, %d rounds, medians\n", file.c_str(), rounds);
    std::printf("%-14s %14s %14s %15s\n", "decoder", "start to end", "resident", "shared objects");
    for (const char* decoder : {"nerlaaudiodec", "avdec_aac"}) {
        std::vector<double> times, resident, objects;
        for (int i = 0; i < rounds; ++i) {
            Figures figures;
            if (runChild(decoder, file.c_str(), figures)) {
                times.push_back(figures.milliseconds);
                resident.push_back(figures.residentMiB);
                objects.push_back(figures.sharedObjects);
            }
        }
        // Every round of this decoder failed, so there is no median to print.
        if (times.empty()) {
            std::printf("%-14s did not decode the file\n", decoder);
            continue;
        }
        // Each median is taken on its own, so the three figures can come from different rounds.
        std::printf("%-14s %11.1f ms %10.1f MiB %15.0f\n", decoder, median(times), median(resident),
                    median(objects));
    }
    return 0;
}
