// videocam-dummy: a stand-in virtual camera driver. Hosts ask it for its
// picture size and switch its user-draw mode through its socket and write
// pictures into its shared memory; where a v4l2loopback device exists it
// feeds that device so other programs see a webcam.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loopback_output.h"
#include "picture_section.h"
#include "request_socket.h"

namespace {

// Message numbers the request handler recognizes; any other message is answered with 0.
constexpr uint32_t kAskWidth = 1389;
constexpr uint32_t kAskHeight = 1390;
constexpr uint32_t kUserDraw = 1391;

// Defaults used when no flag overrides them; socketPath stays empty until parse fills it from
// XDG_RUNTIME_DIR.
struct Options {
    int width = 640;
    int height = 480;
    std::string socketPath;
    std::string pictureName = "/videoCamMappingObject";
    std::string device;  // empty: the first v4l2loopback device
    bool useDevice = true;
    int framesPerSecond = 30;
};

void usage(FILE* to) {
    std::fprintf(to,
                 "Usage: videocam-dummy [--size WxH] [--socket PATH] [--picture NAME]\n"
                 "                      [--device /dev/videoN | --no-device] [--fps N]\n"
                 "A stand-in virtual camera driver. Answers requests at PATH (default\n"
                 "$XDG_RUNTIME_DIR/videoCamDummy) and keeps a WxH picture of 32-bit BGRX\n"
                 "pixels, bottom row first, in the shared memory NAME (default\n"
                 "/videoCamMappingObject). While a host has switched user-draw on, the\n"
                 "picture is sent to the v4l2loopback device (the first one found unless\n"
                 "named), else colour bars are.\n");
}

// Reads "WxH", such as "640x480": strtol stops at the 'x', the height must run to the end of the
// text, and each side must lie in 1..16384.
bool parseSize(const char* text, int& width, int& height) {
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || *end != 'x') {
        return false;
    }
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// A flag that needs a value matches only when another argument follows; otherwise it falls through
// to the last branch and fails like an unknown flag.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size" && hasValue) {
            if (!parseSize(argv[++i], options.width, options.height)) {
                return false;
            }
        } else if (arg == "--socket" && hasValue) {
            options.socketPath = argv[++i];
        } else if (arg == "--picture" && hasValue) {
            options.pictureName = argv[++i];
        } else if (arg == "--device" && hasValue) {
            options.device = argv[++i];
        } else if (arg == "--no-device") {
            options.useDevice = false;
        } else if (arg == "--fps" && hasValue) {
            // atoi gives 0 for text that is not a number, which the range check rejects.
            options.framesPerSecond = std::atoi(argv[++i]);
            if (options.framesPerSecond <= 0 || options.framesPerSecond > 240) {
                return false;
            }
        } else {
            return false;
        }
    }
    // The default socket path is built only after every flag is read, so --socket anywhere on the
    // line wins.
    if (options.socketPath.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) {
            std::fprintf(stderr, "videocam-dummy: XDG_RUNTIME_DIR is not set; give --socket\n");
            return false;
        }
        options.socketPath = std::string(runtime) + "/videoCamDummy";
    }
    return true;
}

// Vertical colour bars, bottom row first like the picture.
std::vector<uint8_t> colourBars(int width, int height) {
    static const uint8_t kBars[8][3] = {{191, 191, 191}, {0, 191, 191}, {191, 191, 0},
                                        {0, 191, 0},     {191, 0, 191}, {0, 0, 191},
                                        {191, 0, 0},     {0, 0, 0}};  // B, G, R
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // x * 8 / width picks one of eight equal bars, 0 to 7; with width 640, x 0..79 is bar
            // 0, x 80 is bar 1 and x 639 is bar 7.
            const uint8_t* bar = kBars[x * 8 / width];
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            std::memcpy(pixel, bar, 3);
            // Every row is the same, so the bottom-row-first order needs no extra work.
            pixel[3] = 255;
        }
    }
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Help is recognized only as the sole argument; anywhere else it is an unknown flag.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (!parse(argc, argv, options)) {
        usage(stderr);
        return 2;
    }
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGHUP);
    // The stop signals are blocked so they arrive through signalfd instead of ending the process.
    // The loop can then break and main return, and the destructors remove the socket file and the
    // shared memory name.
    sigprocmask(SIG_BLOCK, &stopping, nullptr);
    const int signals = signalfd(-1, &stopping, SFD_CLOEXEC);

    // The socket first: a driver already running there keeps its picture.
    std::string error;
    const auto requests = RequestSocket::listenAt(options.socketPath, error);
    if (!requests) {
        std::fprintf(stderr, "videocam-dummy: %s\n", error.c_str());
        return 1;
    }
    const auto picture =
        PictureSection::create(options.pictureName, options.width, options.height, error);
    if (!picture) {
        std::fprintf(stderr, "videocam-dummy: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<LoopbackOutput> loopback;
    // A device named with --device must work; with no name, a missing loopback device leaves the
    // driver running with no output.
    if (options.useDevice) {
        loopback = LoopbackOutput::open(options.device, options.width, options.height, error);
        if (!loopback && !options.device.empty()) {
            std::fprintf(stderr, "videocam-dummy: %s\n", error.c_str());
            return 1;
        }
    }
    const std::vector<uint8_t> bars = colourBars(options.width, options.height);
    // userDraw is shared by reference: the handler sets it from wParam, and the loop uses it to
    // choose between the host's picture and the bars.
    bool userDraw = false;
    // lParam is ignored; kUserDraw turns user-draw on for any nonzero wParam and answers 1.
    const RequestSocket::Handler answer = [&](uint32_t message, uint32_t wParam,
                                              uint32_t) -> int64_t {
        switch (message) {
            case kAskWidth:
                return picture->width();
            case kAskHeight:
                return picture->height();
            case kUserDraw:
                userDraw = wParam != 0;
                return 1;
            default:
                return 0;
        }
    };

    std::printf("videocam-dummy: %dx%d at %s, picture %s, %s\n", options.width, options.height,
                options.socketPath.c_str(), options.pictureName.c_str(),
                loopback ? ("feeding " + loopback->path()).c_str() : "no v4l2loopback device");
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    // At 30 frames per second the period is 33333 microseconds.
    const auto period = std::chrono::microseconds(1000000 / options.framesPerSecond);
    auto nextFrame = Clock::now();
    for (;;) {
        int timeout = -1;
        if (loopback) {
            const auto now = Clock::now();
            // nextFrame moves on by one period per frame to keep a steady rate. When the loop has
            // fallen more than a period behind, it restarts from now instead of sending a burst of
            // late frames.
            if (now >= nextFrame) {
                loopback->write(userDraw ? picture->pixels() : bars.data());
                nextFrame += period;
                if (nextFrame < now) {
                    nextFrame = now + period;
                }
            }
            // The wait is rounded up to whole milliseconds, so 33.3 ms left becomes 34 and poll
            // does not wake before the frame is due; a negative wait becomes 0. Without a device
            // the timeout stays -1, and poll sleeps until a request or a signal.
            timeout = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(nextFrame - Clock::now()).count());
            timeout = timeout < 0 ? 0 : timeout;
        }
        pollfd watched[2] = {{requests->fd(), POLLIN, 0}, {signals, POLLIN, 0}};
        // Only the socket is watched when signalfd failed; watched[1].revents then stays 0.
        const int ready = poll(watched, signals >= 0 ? 2 : 1, timeout);
        if (ready < 0) {
            continue;  // EINTR
        }
        // A pending stop signal ends the loop before any waiting request is served.
        if (watched[1].revents != 0) {
            break;
        }
        if (watched[0].revents & POLLIN) {
            // One connection is served per wake-up; further waiting clients are taken on later
            // turns.
            requests->serveOne(answer);
        }
    }
    // Returning runs the destructors in reverse order: the loopback device is closed, the shared
    // memory is unmapped and its name removed, then the socket is closed and its file removed.
    return 0;
}
