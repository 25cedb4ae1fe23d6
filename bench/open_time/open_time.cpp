// Time to open a medium: Nerla_StreamCreateFile (create to return, prerolled)
// against GStreamer's discoverer on the same file, in one run; then the time
// each takes to answer damaged files (the engine refuses them).
//   bench_open_time [FILE] [ROUNDS]
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nerla.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// No empty check; rounds is at least 1 in main, and damagedFiles gets min(rounds, 5), which is
// also at least 1.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Turns the discoverer's result into the label printed beside its time; a value outside these
// cases prints "?".
const char* discovererResult(GstDiscovererResult result) {
    switch (result) {
        case GST_DISCOVERER_OK:
            return "ok";
        case GST_DISCOVERER_URI_INVALID:
            return "uri invalid";
        case GST_DISCOVERER_ERROR:
            return "error";
        case GST_DISCOVERER_TIMEOUT:
            return "timeout";
        case GST_DISCOVERER_BUSY:
            return "busy";
        case GST_DISCOVERER_MISSING_PLUGINS:
            return "missing plug-ins";
    }
    return "?";
}

// Median time to the engine's answer and the discoverer's for each damaged
// fixture, with what each answered.
void damagedFiles(GstDiscoverer* discoverer, int rounds) {
    std::printf(
        "\ndamaged files, %d rounds, medians   engine (answer)          discoverer (answer)\n",
        rounds);
    for (const char* name : {"cut-header.mkv", "cut-2pc.mkv", "truncated.mp4", "not-media.mp4"}) {
        const std::string file = std::string(NERLA_FIXTURES "/") + name;
        // An absolute file URI, as the discoverer wants; it is released with g_free after the
        // fixture's rounds.
        gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
        std::vector<double> engine, discover;
        int code = 0;
        GstDiscovererResult result = GST_DISCOVERER_OK;
        for (int i = 0; i < rounds; ++i) {
            Clock::time_point start = Clock::now();
            // The engine's time is taken whether it opens the file or refuses it.
            const NerlaHandle channel =
                Nerla_StreamCreateFile(file.c_str(), 0, 0, NERLA_FLAG_SIDE_BY_SIDE);
            engine.push_back(millisecondsSince(start));
            // 0 stands for opened, otherwise the engine's error code; only the last round's code
            // and result are printed.
            code = channel ? 0 : Nerla_ErrorGetCode();
            Nerla_StreamFree(channel);

            start = Clock::now();
            // Synchronous discovery blocks for at most the discoverer's 10-second timeout.
            GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri, nullptr);
            discover.push_back(millisecondsSince(start));
            // A null info is reported as an error.
            result = info ? gst_discoverer_info_get_result(info) : GST_DISCOVERER_ERROR;
            // g_clear_object drops the reference and does nothing when info is null.
            g_clear_object(&info);
        }
        const std::string answer = code ? "error " + std::to_string(code) : "opened";
        std::printf("%-34s %8.1f ms (%-12s) %8.1f ms (%s)\n", name, median(engine), answer.c_str(),
                    median(discover), discovererResult(result));
        g_free(uri);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : NERLA_FIXTURES "/sbs-1080p.mp4";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    // The discoverer needs GStreamer initialised in this process, separately from the engine's own
    // start.
    gst_init(nullptr, nullptr);
    if (!Nerla_Init(0, 0)) {
        std::fprintf(stderr, "engine did not start\n");
        return 1;
    }
    gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
    // Each discovery gives up after 10 seconds with a timeout result.
    GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, nullptr);

    // One warm-up each: the registry and the decoders' libraries load once.
    Nerla_StreamFree(Nerla_StreamCreateFile(file.c_str(), 0, 0, NERLA_FLAG_SIDE_BY_SIDE));
    // These warm-up calls are not timed, so the first measured round does not carry the one-time
    // loading.
    GstDiscovererInfo* warm = gst_discoverer_discover_uri(discoverer, uri, nullptr);
    g_clear_object(&warm);

    std::vector<double> engine, discover, tool;
    for (int i = 0; i < rounds; ++i) {
        Clock::time_point start = Clock::now();
        const NerlaHandle channel =
            Nerla_StreamCreateFile(file.c_str(), 0, 0, NERLA_FLAG_SIDE_BY_SIDE);
        engine.push_back(millisecondsSince(start));
        if (!channel) {
            std::fprintf(stderr, "open failed: error %d\n", Nerla_ErrorGetCode());
            return 1;
        }
        Nerla_StreamFree(channel);

        start = Clock::now();
        GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri, nullptr);
        discover.push_back(millisecondsSince(start));
        g_clear_object(&info);

        // The file name is single-quoted for the shell, and the tool's output is discarded, so
        // only its exit code and time count.
        const std::string command = "gst-discoverer-1.0 '" + file + "' >/dev/null 2>&1";
        start = Clock::now();
        // A nonzero exit ends the benchmark.
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "gst-discoverer-1.0 failed\n");
            return 1;
        }
        tool.push_back(millisecondsSince(start));
    }
    // Ratios below 1 mean the engine answered faster; for example, 80 ms against 100 ms gives
    // 0.80.
    const double e = median(engine);
    const double d = median(discover);
    const double t = median(tool);
    std::printf("file: %s, %d rounds, medians\n", file.c_str(), rounds);
    std::printf("Nerla_StreamCreateFile (prerolled)   %8.1f ms\n", e);
    std::printf("GstDiscoverer, in process             %8.1f ms   ratio engine/discoverer %.2f\n",
                d, e / d);
    std::printf("gst-discoverer-1.0, whole process     %8.1f ms   ratio engine/tool %.2f\n", t,
                e / t);
    // At most five rounds are run per damaged file, fewer when ROUNDS is smaller.
    damagedFiles(discoverer, std::min(rounds, 5));
    // The discoverer is released only after damagedFiles has used it.
    g_object_unref(discoverer);
    g_free(uri);
    Nerla_Free();
    return 0;
}
