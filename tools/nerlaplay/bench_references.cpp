/*
 * Measures the reference figures that the bench prints beside the engine's. decodeAlone runs a
 * GStreamer decode-to-fakesink pipeline inside this process and counts buffers with a pad probe.
 * It times wall and process CPU until end of stream or an error. mpvPresenting builds an mpv
 * command for the layout and view mode and hands it to wholeProcess. wholeProcess spawns a child
 * with stdout and stderr sent to /dev/null and takes wall time, plus CPU time from wait4's rusage.
 * Each function returns a Figure whose ok is false, with a note saying why, when it cannot
 * measure.
 */
#include "bench_references.h"

#include <fcntl.h>
#include <gst/gst.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

// The process environment, passed unchanged to the spawned child.
extern char** environ;

namespace figures {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
}

// Buffer probe on the fakesink's input: it adds one per buffer to the long that `frames` points
// at, which in decodeAlone is the Figure's own count.
GstPadProbeReturn countFrame(GstPad*, GstPadProbeInfo*, gpointer frames) {
    ++*static_cast<long*>(frames);
    return GST_PAD_PROBE_OK;
}

// The output format of mpv's stereo3d filter showing what view mode `mode`
// shows, or null without a counterpart; "" for the picture as it is.
const char* mpvOutput(int mode) {
    // Modes 0 and 6 map to the unchanged picture; 7, 10 and any value outside the cases return
    // null.
    switch (mode) {
        case 0:
        case 6:
            return "";
        case 1:
            return "aybc";
        case 2:
            return "arcc";
        case 3:
            return "agmc";
        case 4:
            return "ml";
        case 5:
            return "mr";
        case 8:
            return "arcg";
        case 9:
            return "arch";
        case 11:
            return "arcd";
        case 12:
            return "irl";
        default:
            return nullptr;
    }
}

}  // namespace

// Counts the CPU time of all threads in this process, so GStreamer's streaming threads are
// included.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

Figure decodeAlone(const std::string& uri) {
    Figure figure;
    figure.note = "uridecodebin caps=video/x-raw ! fakesink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "uridecodebin name=decode caps=video/x-raw ! fakesink name=sink sync=false", &error);
    if (!pipeline) {
        figure.note = error ? error->message : "no pipeline";
        g_clear_error(&error);
        return figure;
    }
    // gst_parse_launch can return a pipeline and still set an error for a problem it got past.
    g_clear_error(&error);  // a warning only
    GstElement* decode = gst_bin_get_by_name(GST_BIN(pipeline), "decode");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_object_set(decode, "uri", uri.c_str(), nullptr);
    GstPad* input = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_BUFFER, &countFrame, &figure.frames, nullptr);
    gst_object_unref(input);
    gst_object_unref(sink);
    gst_object_unref(decode);

    const double cpuBefore = processCpuSeconds();
    const Clock::time_point start = Clock::now();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Blocks with no time limit until the pipeline posts end of stream or an error.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, GST_CLOCK_TIME_NONE, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    figure.wall = secondsSince(start);
    figure.cpu = processCpuSeconds() - cpuBefore;
    // An end of stream with no frame counted is still not ok.
    figure.ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS && figure.frames > 0;
    if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        gst_message_parse_error(message, &error, nullptr);
        figure.note = error ? error->message : "decoding failed";
        g_clear_error(&error);
    }
    if (message) {
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return figure;
}

Figure mpvPresenting(const std::string& medium, const std::string& layout, int mode, int width,
                     int height) {
    Figure figure;
    gchar* mpv = g_find_program_in_path("mpv");
    if (!mpv) {
        figure.note = "mpv is not installed";
        return figure;
    }
    const std::string program = mpv;
    g_free(mpv);
    if (!std::getenv("DISPLAY")) {
        figure.note = "mpv needs a display";
        return figure;
    }
    // A negative mode, meaning none was chosen, is looked up as mode 0.
    const char* output = mpvOutput(mode < 0 ? 0 : mode);
    // In the 2d layout only modes that leave the picture as it is are accepted; a real filter on a
    // single view has no counterpart.
    if (layout == "2d" && output && *output) {
        output = nullptr;
    }
    if (!output) {
        figure.note = "view mode " + std::to_string(mode) + " has no mpv counterpart";
        return figure;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> command = {program,          "--no-config",     "--no-audio",
                                        "--really-quiet", "--vo=gpu",        "--gpu-context=x11egl",
                                        "--untimed",      "--keepaspect=no", "--geometry=" + size};
    if (*output) {
        // Any layout other than "tb" is taken as side by side.
        const std::string input = layout == "tb" ? "abl" : "sbsl";
        command.push_back("--vf=stereo3d=" + input + ":" + output);
    }
    command.push_back(medium);
    // Starts at index 1 so the note shows "mpv" instead of the full program path.
    for (size_t i = 1; i < command.size(); ++i) {
        figure.note += (i > 1 ? " " : "mpv ") + command[i];
    }

    // frames stays 0 here; the caller fills it in.
    const Figure run = wholeProcess(command, 0);
    figure.wall = run.wall;
    figure.cpu = run.cpu;
    figure.ok = run.ok;
    if (!figure.ok) {
        figure.note += " failed";
    }
    return figure;
}

Figure wholeProcess(const std::vector<std::string>& command, long frames) {
    Figure figure;
    figure.frames = frames;
    std::vector<char*> argv;
    for (const std::string& arg : command) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    // posix_spawn does no PATH search, so command[0] must be a path: the mpv path found by
    // g_find_program_in_path, or /proc/self/exe from nerlaplay.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        figure.note = command[0] + " did not start";
        return figure;
    }
    int status = 0;
    rusage usage{};
    // wait4 blocks until the child exits and fills in its user and system CPU time.
    if (wait4(pid, &status, 0, &usage) != pid) {
        figure.note = command[0] + " was lost";
        return figure;
    }
    figure.wall = secondsSince(start);
    figure.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // An exit by a signal, or with a nonzero status, is not ok.
    figure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figure;
}

}  // namespace figures
