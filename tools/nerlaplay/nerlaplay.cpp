// nerlaplay: the engine's command-line host. Opens a file or URL with the
// flag word of the chosen layout, plays it to the end (in a window of the
// video sink's own when there is a display, or in its own window) and prints
// what the engine reports: position, length and state once a second, and the
// sync events. It also takes snapshots of the presented picture and measures
// the presenter's frame rate.
#include <glib-unix.h>
#include <gst/gst.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_references.h"
#include "host_window.h"
#include "nerla.h"
#include "video_output.h"

// Attribute 3 (the rate) comes with the engine's attribute exports; an
// engine without them leaves these null.
#pragma weak Nerla_ChannelSetAttribute
#pragma weak Nerla_ChannelGetAttribute

namespace {

// Returns 2 so that main can end with `return usage()` as its exit status.
int usage() {
    std::fprintf(stderr,
                 "usage: nerlaplay [--layout sbs|tb|2d] [--start SECONDS] [--loop | --loops N]\n"
                 "                 [--rate RATE] [--mode N] [--swap] [--eye FACTOR] [--window]\n"
                 "                 [--size WxH] [--snapshot FILE.png --at SECONDS] [--bench]\n"
                 "                 FILE|URL\n"
                 "  --start SECONDS  start at this position\n"
                 "  --loop           play again from the start at every end (Ctrl+C stops)\n"
                 "  --loops N        the same, quitting after N ends\n"
                 "  --rate RATE      playback rate, 1.0 normal\n"
                 "  --mode N         view mode 0..12\n"
                 "  --swap           swap the eyes\n"
                 "  --eye FACTOR     eye factor 0.9..1.5\n"
                 "  --window         show the video in a window of --size (default 1280x720;\n"
                 "                   on a display, layout channels always get one)\n"
                 "  --size WxH       the size the picture is presented at\n"
                 "  --snapshot FILE  write the presented picture at --at SECONDS as PNG and quit\n"
                 "  --bench          null audio, no clock, every frame presented offscreen at\n"
                 "                   --size (default 1920x1080); prints frames per second and\n"
                 "                   CPU per frame beside decoding alone and mpv at that size,\n"
                 "                   the engine's start and end, and this whole process run\n"
                 "                   again beside mpv's whole process\n"
                 "  --bench-alone    --bench without the figures beside it (how --bench times\n"
                 "                   its own whole process)\n");
    return 2;
}

// ORs the layout's flag into `flags` and leaves them unchanged for an unknown name. A repeated
// --layout adds a second flag, so "--layout sbs --layout tb" sets both.
bool layoutFlags(std::string_view layout, uint32_t& flags) {
    if (layout == "sbs") {
        flags |= NERLA_FLAG_SIDE_BY_SIDE;
    } else if (layout == "tb") {
        flags |= NERLA_FLAG_TOP_BOTTOM;
    } else if (layout == "2d") {
        flags |= NERLA_FLAG_SINGLE_VIEW;
    } else {
        return false;
    }
    return true;
}

// Takes "WxH" with each side in 1..16384, e.g. "1920x1080"; sscanf ignores anything after the
// height. On failure width and height may be partly written, but main then stops with usage().
bool parseSize(const char* text, int& width, int& height) {
    return std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0 &&
           width <= 16384 && height <= 16384;
}

// The whole text must be the number: "1.5" passes, while "1.5s" and "" fail.
bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Any text containing "://" counts as a URL; everything else is opened as a file.
bool isUrl(const std::string& text) {
    return text.find("://") != std::string::npos;
}

// The type is a bit set tested in this order, so a stream with both video and audio bits reports
// video.
const char* streamKind(GstStream* stream) {
    const GstStreamType type = gst_stream_get_stream_type(stream);
    if (type & GST_STREAM_TYPE_VIDEO) {
        return "video";
    }
    if (type & GST_STREAM_TYPE_AUDIO) {
        return "audio";
    }
    if (type & GST_STREAM_TYPE_TEXT) {
        return "text";
    }
    return "other";
}

// Lists the streams that reach the pipeline's sinks, with their formats.
void printStreams(GstPipeline* pipeline) {
    // The loop also stops on a resync or an error from the iterator. Sinks whose input pad is not
    // linked are skipped, and a linked pad without negotiated caps prints "(no format yet)".
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* sink = GST_ELEMENT(g_value_get_object(&item));
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        if (pad && gst_pad_is_linked(pad)) {
            GstCaps* caps = gst_pad_get_current_caps(pad);
            GstStream* stream = gst_pad_get_stream(pad);
            gchar* text = caps ? gst_caps_to_string(caps) : g_strdup("(no format yet)");
            std::printf("stream: %s -> \"%s\": %s\n", stream ? streamKind(stream) : "?",
                        GST_OBJECT_NAME(sink), text);
            g_free(text);
            if (stream) {
                gst_object_unref(stream);
            }
            if (caps) {
                gst_caps_unref(caps);
            }
        }
        if (pad) {
            gst_object_unref(pad);
        }
        // Drops this item's sink reference before the iterator fills item again.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

// Any other value maps to "no graph".
const char* stateName(int32_t state) {
    switch (state) {
        case NERLA_STATE_PLAYING:
            return "playing";
        case NERLA_STATE_PAUSED:
            return "paused";
        case NERLA_STATE_STOPPED:
            return "stopped";
        default:
            return "no graph";
    }
}

// h:mm:ss of whole seconds.
std::string clockText(double seconds) {
    // Negative positions show as 0:00:00; 3725.9 s becomes whole 3725 and prints "1:02:05".
    const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

// What the sync callback and the timers share; the callback has no user value.
struct Session {
    NerlaHandle channel = 0;
    GMainLoop* loop = nullptr;
    bool quiet = false;  // --bench: no status lines
    bool looping = false;
    long endsToQuit = 0;  // 0: never
    // Ends of stream seen so far, counted by onSync.
    long ends = 0;
};
// The single instance: main fills it before the loop, and the callbacks read and update it.
Session session;

void printStatus() {
    if (session.quiet) {
        return;
    }
    // Position is read in milliseconds so the seconds column keeps its fraction; length comes in
    // seconds.
    const double position = Nerla_ChannelGetPosition(session.channel, NERLA_UNIT_MILLISECONDS);
    const double length = Nerla_ChannelGetLength(session.channel, NERLA_UNIT_SECONDS);
    const int32_t state = Nerla_ChannelGetState(session.channel);
    std::printf("position %s  %8.3f s  length %8.3f s  state %s\n",
                clockText(position / 1000).c_str(), position / 1000, length, stateName(state));
    std::fflush(stdout);
}

gboolean quitLoop(gpointer) {
    g_main_loop_quit(session.loop);
    return G_SOURCE_REMOVE;
}

// Prints each sync event. On an end it counts the end and quits once looping is off or the --loops
// count is reached. With --loops 3 the third end quits; with --loop alone endsToQuit is 0 and no
// end quits.
void NERLA_CALL onSync(NerlaHandle channel, uint32_t type, uintptr_t data1, uintptr_t data2) {
    switch (type) {
        case NERLA_SYNC_END:
            ++session.ends;
            std::printf("sync %u: end of stream (%u, %lu, %lu), end %ld\n", channel, type,
                        static_cast<unsigned long>(data1), static_cast<unsigned long>(data2),
                        session.ends);
            // Without the loop the channel stops; with it, it plays on.
            if (!session.looping ||
                (session.endsToQuit > 0 && session.ends >= session.endsToQuit)) {
                // Quits through an idle source on the default main context, so the loop stops at
                // its next dispatch rather than inside this callback.
                g_idle_add(&quitLoop, nullptr);
            }
            break;
        case NERLA_SYNC_REPAINT:
            std::printf("sync %u: repaint (%u)\n", channel, type);
            break;
        case NERLA_SYNC_SIZE_CHANGED:
            // Width is the low 16 bits of data1 and height the next 16 bits: 0x04380780 prints
            // 1920x1080.
            std::printf("sync %u: native video size %lux%lu (%u, 0x%lx)\n", channel,
                        static_cast<unsigned long>(data1 & 0xFFFF),
                        static_cast<unsigned long>((data1 >> 16) & 0xFFFF), type,
                        static_cast<unsigned long>(data1));
            break;
        case NERLA_SYNC_PAUSED:
            std::printf("sync %u: paused or output device lost (%u)\n", channel, type);
            break;
        default:
            std::printf("sync %u: type %u (%lu, %lu)\n", channel, type,
                        static_cast<unsigned long>(data1), static_cast<unsigned long>(data2));
            break;
    }
    std::fflush(stdout);
}

gboolean onSecond(gpointer) {
    printStatus();
    return G_SOURCE_CONTINUE;
}

gboolean onSignal(gpointer) {
    std::printf("interrupted\n");
    g_main_loop_quit(session.loop);
    // The handler stays installed, so a later signal again asks the loop to quit.
    return G_SOURCE_CONTINUE;
}

// The rate goes through attribute 3, like any host's.
bool applyRate(double rate) {
    if (!Nerla_ChannelSetAttribute || !Nerla_ChannelGetAttribute) {
        std::fprintf(stderr,
                     "nerlaplay: this engine build has no attribute exports; "
                     "playing at the normal rate\n");
        return false;
    }
    const int32_t result =
        Nerla_ChannelSetAttribute(session.channel, NERLA_ATTRIB_RATE, static_cast<float>(rate));
    // Prints the rate read back from the engine beside the set call's result and the last error
    // code.
    std::printf("rate: %.3f (result %d, error %d)\n",
                Nerla_ChannelGetAttribute(session.channel, NERLA_ATTRIB_RATE), result,
                Nerla_ErrorGetCode());
    return result != 0;
}

}  // namespace

// The host window's events: the video follows its size and repaints.
struct WindowWatch {
    HostWindow* window;
    VideoOutput* video;
};

// Polled every 20 ms on the main loop. A resize reaches the video before an expose repaints, so
// the repaint uses the new size; closing the window quits the loop.
gboolean onWindowEvents(gpointer data) {
    auto* watch = static_cast<WindowWatch*>(data);
    const HostWindow::Events events = watch->window->poll();
    if (events.resized) {
        watch->video->resize(events.width, events.height);
    }
    if (events.exposed) {
        watch->video->repaint(watch->window->id());
    }
    if (events.closed) {
        g_main_loop_quit(session.loop);
    }
    return G_SOURCE_CONTINUE;
}

// The view options as attribute 5 values, in order.
bool applyView(VideoOutput& video, int mode, bool swap, double eye) {
    bool ok = true;
    if (mode >= 0) {
        ok = video.setViewValue(mode) && ok;
    }
    if (swap) {
        ok = video.setViewValue(NERLA_VIEW_SWAP_ON) && ok;
    }
    if (eye > 0) {
        ok = video.setViewValue(static_cast<int>(std::lround(eye * NERLA_VIEW_EYE_FACTOR_SCALE))) &&
             ok;
    }
    if (!ok) {
        std::fprintf(stderr, "nerlaplay: this channel takes no view values\n");
    }
    return ok;
}

// Milliseconds the engine's start, the open and the end took in --bench.
struct EngineLifetime {
    double init = 0.0;        // Nerla_Init
    double open = 0.0;        // Nerla_StreamCreateFile / URL, prerolled
    double freeStream = 0.0;  // Nerla_StreamFree
    double free = 0.0;        // Nerla_Free
};

// Fractional milliseconds since `start` on the steady clock.
double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The engine's whole run beside decoding alone and mpv at the same size, as
// ratios; then this program's whole process (run again, without these
// figures) beside mpv's. Runs after the engine has closed, so nothing else
// competes.
void printBenchFigures(const figures::Figure& engine, const EngineLifetime& lifetime,
                       const std::vector<std::string>& aloneCommand, const std::string& medium,
                       const std::string& layout, int mode, int width, int height) {
    // decodeAlone needs a URI. A file path is converted to one, and the path itself is used when
    // conversion fails.
    std::string uri = medium;
    if (!isUrl(medium)) {
        gchar* converted = gst_filename_to_uri(medium.c_str(), nullptr);
        uri = converted ? converted : medium;
        g_free(converted);
    }
    const figures::Figure decode = figures::decodeAlone(uri);
    figures::Figure mpv = figures::mpvPresenting(medium, layout, mode, width, height);
    // mpv presents every decoded frame.
    mpv.frames = decode.ok ? decode.frames : engine.frames;
    std::printf("bench: whole runs, %ld frames:\n", engine.frames);
    std::printf("bench:   engine         %8.1f frames/s, %6.2f ms CPU per frame\n",
                engine.framesPerSecond(), engine.cpuPerFrameMs());
    if (decode.ok) {
        std::printf("bench:   decoding alone %8.1f frames/s, %6.2f ms CPU per frame\n",
                    decode.framesPerSecond(), decode.cpuPerFrameMs());
    } else {
        std::printf("bench:   decoding alone: no figure (%s)\n", decode.note.c_str());
    }
    if (mpv.ok) {
        std::printf("bench:   mpv            %8.1f frames/s, %6.2f ms CPU per frame (%s)\n",
                    mpv.framesPerSecond(), mpv.cpuPerFrameMs(), mpv.note.c_str());
    } else {
        std::printf("bench:   mpv: no figure (%s)\n", mpv.note.c_str());
    }
    // Each ratio is printed only when its reference figure exists; the engine's value is divided
    // by the reference's.
    if (decode.ok) {
        std::printf("bench: engine / decoding alone: %.2f of the rate (goal 0.5)\n",
                    engine.framesPerSecond() / decode.framesPerSecond());
    }
    if (mpv.ok) {
        std::printf(
            "bench: engine / mpv at %dx%d: %.2fx the rate (goal 3), %.2f of the CPU per "
            "frame (goal below 1)\n",
            width, height, engine.framesPerSecond() / mpv.framesPerSecond(),
            engine.cpuPerFrameMs() / mpv.cpuPerFrameMs());
    }
    std::printf(
        "bench: engine start and end around the open: Nerla_Init %.1f ms, open %.1f ms, "
        "Nerla_StreamFree %.1f ms, Nerla_Free %.1f ms (%.1f ms)\n",
        lifetime.init, lifetime.open, lifetime.freeStream, lifetime.free,
        lifetime.init + lifetime.open + lifetime.freeStream + lifetime.free);
    // Runs this program again with --bench-alone, so the child skips these figures, and credits it
    // with the frames this run presented.
    const figures::Figure whole = figures::wholeProcess(aloneCommand, engine.frames);
    if (!whole.ok) {
        std::printf("bench:   whole process: no figure (%s failed)\n", aloneCommand[0].c_str());
        return;
    }
    std::printf("bench: whole processes (start, open, %ld frames, exit):\n", engine.frames);
    std::printf("bench:   nerlaplay      %8.1f frames/s, %6.2f ms CPU per frame, %.0f ms\n",
                whole.framesPerSecond(), whole.cpuPerFrameMs(), whole.wall * 1000.0);
    if (mpv.ok) {
        std::printf("bench:   mpv            %8.1f frames/s, %6.2f ms CPU per frame, %.0f ms\n",
                    mpv.framesPerSecond(), mpv.cpuPerFrameMs(), mpv.wall * 1000.0);
        std::printf(
            "bench: nerlaplay / mpv, whole processes: %.2fx the rate, %.2f of the CPU per frame\n",
            whole.framesPerSecond() / mpv.framesPerSecond(),
            whole.cpuPerFrameMs() / mpv.cpuPerFrameMs());
    }
}

int main(int argc, char** argv) {
    uint32_t flags = 0;
    std::string medium;
    double start = -1.0;
    double rate = 1.0;
    int mode = -1;
    bool swap = false;
    double eye = 0.0;
    bool window = false;
    int width = 0;
    int height = 0;
    std::string snapshot;
    double snapshotAt = 0.0;
    bool bench = false;
    bool references = true;  // --bench-alone: none
    std::string layout = "sbs";
    // An option whose value is missing or rejected falls through to the "--" branch and ends in
    // usage(). "--rate 0" does, and so does "--mode" as the last argument. A second non-option
    // argument ends there too.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double number = 0.0;
        if (arg == "--layout" && hasValue) {
            layout = argv[++i];
            if (!layoutFlags(layout, flags)) {
                return usage();
            }
        } else if (arg == "--start" && hasValue && parseNumber(argv[i + 1], number) &&
                   number >= 0) {
            start = number;
            ++i;
        } else if (arg == "--rate" && hasValue && parseNumber(argv[i + 1], number) && number > 0) {
            rate = number;
            ++i;
        } else if (arg == "--mode" && hasValue && parseNumber(argv[i + 1], number) && number >= 0 &&
                   number < NERLA_VIEW_MODE_COUNT) {
            mode = static_cast<int>(number);
            ++i;
        } else if (arg == "--swap") {
            swap = true;
        } else if (arg == "--eye" && hasValue && parseNumber(argv[i + 1], number) &&
                   number * NERLA_VIEW_EYE_FACTOR_SCALE >= NERLA_VIEW_EYE_FACTOR_BASE &&
                   number <= 1.5) {
            // Accepted only when the scaled factor reaches the base and the factor is at most 1.5.
            eye = number;
            ++i;
        } else if (arg == "--window") {
            window = true;
        } else if (arg == "--size" && hasValue && parseSize(argv[i + 1], width, height)) {
            ++i;
        } else if (arg == "--snapshot" && hasValue) {
            snapshot = argv[++i];
        } else if (arg == "--at" && hasValue && parseNumber(argv[i + 1], number) && number >= 0) {
            snapshotAt = number;
            ++i;
        } else if (arg == "--bench" || arg == "--bench-alone") {
            // Whichever of --bench and --bench-alone comes last decides whether the reference
            // figures are taken.
            bench = true;
            references = arg == "--bench";
        } else if (arg == "--loop") {
            session.looping = true;
        } else if (arg == "--loops" && hasValue && parseNumber(argv[i + 1], number) &&
                   number >= 1) {
            session.looping = true;
            session.endsToQuit = static_cast<long>(number);
            ++i;
        } else if (arg.starts_with("--") || !medium.empty()) {
            return usage();
        } else {
            medium = arg;
        }
    }
    if (medium.empty()) {
        return usage();
    }
    // --bench's own run again, for its whole process.
    std::vector<std::string> aloneCommand = {"/proc/self/exe"};
    // Passes the same arguments, with every --bench changed to --bench-alone. /proc/self/exe names
    // this program's own binary, a path posix_spawn can run without a PATH search.
    for (int i = 1; i < argc; ++i) {
        aloneCommand.emplace_back(std::string_view(argv[i]) == "--bench" ? "--bench-alone"
                                                                         : argv[i]);
    }
    if (session.looping) {
        flags |= NERLA_FLAG_LOOP;
    }
    // --bench presents offscreen, so it takes neither --window nor --snapshot.
    if (bench && (window || !snapshot.empty())) {
        return usage();
    }
    // Without --size the picture is 1280x720 for --window, and otherwise 1920x1080, the --bench
    // default.
    const bool sizeGiven = width != 0;
    if (!sizeGiven) {
        width = window ? 1280 : 1920;
        height = window ? 720 : 1080;
    }

    // --bench: the whole run, opening to closing, as the references are timed.
    const auto runStarted = std::chrono::steady_clock::now();
    // Engine wall and CPU time run from before Nerla_Init until after Nerla_Free, to match the
    // references, which time whole runs.
    const double runCpuBefore = figures::processCpuSeconds();
    EngineLifetime lifetime;
    auto step = std::chrono::steady_clock::now();
    const bool engineStarted = Nerla_Init(0, 0) != 0;
    lifetime.init = msSince(step);
    if (!engineStarted) {
        std::fprintf(stderr, "nerlaplay: the engine did not start (error %d)\n",
                     Nerla_ErrorGetCode());
        return 1;
    }
    // No host window: the video sink opens a window of its own (or none
    // without a display) instead of drawing into whatever window is active.
    Nerla_SetConfig(NERLA_CONFIG_DEFAULT_WINDOW, 0);
    if (bench) {
        // --bench uses the null audio renderer, so audio output plays no part in its figures.
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, NERLA_AUDIO_RENDERER_NULL);
    }
    step = std::chrono::steady_clock::now();
    const NerlaHandle channel = isUrl(medium) ? Nerla_StreamCreateURL(medium.c_str(), 0, 0, flags)
                                              : Nerla_StreamCreateFile(medium.c_str(), 0, 0, flags);
    lifetime.open = msSince(step);
    const int error = Nerla_ErrorGetCode();
    std::printf("medium: %s\nflags: 0x%08X\nhandle: %u\nerror: %d\n", medium.c_str(), flags,
                channel, error);
    // Frees the engine before leaving; the exit status is the engine's error code, or 1 when that
    // code is 0.
    if (!channel) {
        std::fprintf(stderr, "nerlaplay: cannot open %s (error %d)\n", medium.c_str(), error);
        Nerla_Free();
        return error ? error : 1;
    }
    session.channel = channel;
    // The channel's GStreamer pipeline, used for the stream list, the video output and, in
    // --bench, the clock.
    auto* pipeline = static_cast<GstPipeline*>(Nerla_GetGraph(channel));
    printStreams(pipeline);
    NerlaChannelInfo info{};
    Nerla_ChannelGetInfo(channel, &info);
    std::printf("video: %dx%d at %.3f frames/s\naudio: %d channels, %d Hz, %d bits%s\n",
                info.videoWidth, info.videoHeight, info.framesPerSecond, info.audioChannels,
                info.audioSampleRate, info.audioBitsPerSample, info.audioFloat ? " float" : "");

    // Set before playing, so the first events already reach onSync.
    Nerla_ChannelSetCallbackSync(channel, &onSync);
    VideoOutput video(channel, pipeline);
    std::unique_ptr<HostWindow> host;
    // The stereoscopic renderer has no window of its own: on a display, the
    // picture goes into one of ours.
    if (!window && !bench && snapshot.empty() && video.presenterSink() && std::getenv("DISPLAY")) {
        // The automatic window gets 1280x720 unless --size was given, replacing the 1920x1080
        // default chosen above.
        window = true;
        if (!sizeGiven) {
            width = 1280;
            height = 720;
        }
    }
    if (window) {
        host = HostWindow::open(width, height);
        // Without a host window or a binding the run goes on; the message is the only sign.
        if (!host) {
            std::fprintf(stderr, "nerlaplay: no display for --window\n");
        } else if (!video.bindWindow(host->id())) {
            std::fprintf(stderr, "nerlaplay: the video cannot be bound to a window\n");
        }
    }
    // width is never 0 here because defaults were filled in above, so the last test comes down to
    // having a presenter sink.
    if (window || bench || !snapshot.empty() || (width && video.presenterSink())) {
        video.resize(width, height);
    }
    if (mode >= 0 || swap || eye > 0) {
        applyView(video, mode, swap, eye);
    }
    if (!snapshot.empty()) {
        // The snapshot path seeks to --at, writes the file, frees the channel and the engine, and
        // exits without starting the loop. A refused seek leaves the file unwritten.
        const bool moved =
            Nerla_ChannelSetPosition(channel, snapshotAt * 1000.0, NERLA_UNIT_MILLISECONDS) != 0;
        const bool written = moved && video.writeSnapshot(snapshot);
        std::printf("snapshot at %.3f s: %s\n", snapshotAt,
                    written ? snapshot.c_str() : "not written");
        Nerla_StreamFree(channel);
        Nerla_Free();
        return written ? 0 : 1;
    }
    if (bench) {
        session.quiet = true;
        // With no clock the pipeline does not wait for buffer timestamps, so frames are presented
        // as fast as they come.
        gst_pipeline_use_clock(pipeline, nullptr);
    }
    if (start >= 0) {
        const int32_t moved =
            Nerla_ChannelSetPosition(channel, start * 1000.0, NERLA_UNIT_MILLISECONDS);
        // Seeks before play; a refusal is only reported.
        std::printf("start at %.3f s: %s\n", start, moved ? "done" : "refused");
    }
    if (rate != 1.0) {
        applyRate(rate);
    }

    // The engine delivers the channel's events through this thread's main
    // context; the loop dispatches them.
    session.loop = g_main_loop_new(nullptr, FALSE);
    // Prints status once a second; printStatus returns at once in --bench.
    g_timeout_add_seconds(1, &onSecond, nullptr);
    // watch lives on main's stack for as long as the loop runs, and it is registered only when a
    // host window exists.
    WindowWatch watch{host.get(), &video};
    if (host) {
        g_timeout_add(20, &onWindowEvents, &watch);
    }
    // Signals arrive as main loop sources, so onSignal runs on this thread.
    g_unix_signal_add(SIGINT, &onSignal, nullptr);
    g_unix_signal_add(SIGTERM, &onSignal, nullptr);
    // Sets a baseline, so frames presented before play, during preroll or seeking, are not
    // counted.
    const uint64_t framesBefore = video.framesPresented();
    const auto started = std::chrono::steady_clock::now();
    // Play starts the pipeline; the loop then runs until an end, a signal or the window's close
    // asks it to quit.
    const bool playing = Nerla_ChannelPlay(channel) != 0;
    if (!playing) {
        std::fprintf(stderr, "nerlaplay: cannot play (error %d)\n", Nerla_ErrorGetCode());
    } else {
        printStatus();
        g_main_loop_run(session.loop);
        printStatus();
    }
    if (bench && playing) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Counts only the play period, from play until the loop ends.
        const uint64_t frames = video.framesPresented() - framesBefore;
        std::printf("bench: %llu frames in %.3f s: %.1f frames/s at %dx%d\n",
                    static_cast<unsigned long long>(frames), seconds,
                    seconds > 0 ? static_cast<double>(frames) / seconds : 0.0, width, height);
    }
    g_main_loop_unref(session.loop);
    // Taken before Nerla_StreamFree; the engine figure below uses this count.
    const uint64_t presented = video.framesPresented() - framesBefore;
    step = std::chrono::steady_clock::now();
    Nerla_StreamFree(channel);
    lifetime.freeStream = msSince(step);
    step = std::chrono::steady_clock::now();
    Nerla_Free();
    lifetime.free = msSince(step);
    if (bench && playing && references) {
        figures::Figure engine;
        engine.ok = true;
        engine.frames = static_cast<long>(presented);
        // Wall time from before Nerla_Init to after Nerla_Free.
        engine.wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - runStarted).count();
        engine.cpu = figures::processCpuSeconds() - runCpuBefore;
        printBenchFigures(engine, lifetime, aloneCommand, medium, layout, mode, width, height);
    }
    // Exits with 0 whenever play started, whatever ended the loop.
    return playing ? 0 : 1;
}
