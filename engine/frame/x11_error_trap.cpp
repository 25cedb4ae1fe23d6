#include "frame/x11_error_trap.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// Errors on the engine's connections are recorded (bounded per connection:
// nobody asks about the oldest) and ignored. Errors on other connections go
// to the handler the host installed before us; where that is Xlib's default,
// which prints and exits, they are logged and ignored instead: the engine's
// elements (GStreamer's X sinks) open connections of their own, and a window
// the host destroys under them must not end the host.
struct TrapState {
    std::mutex lock;
    std::vector<std::pair<Display*, std::vector<XID>>> displays;
    ErrorHandler previous = nullptr;
};

TrapState& state() {
    static TrapState trap;
    return trap;
}

constexpr size_t kRemembered = 64;

void describe(Display* display, const XErrorEvent* event, const char* whose) {
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    GST_INFO("X error on %s connection: %s (request %d, resource 0x%lx)", whose, text,
             event->request_code, event->resourceid);
}

int onError(Display* display, XErrorEvent* event) {
    TrapState& trap = state();
    bool ours = false;
    ErrorHandler previous = nullptr;
    {
        std::lock_guard lock(trap.lock);
        for (auto& [watched, failed] : trap.displays) {
            if (watched == display) {
                if (failed.size() >= kRemembered) {
                    failed.erase(failed.begin());
                }
                failed.push_back(event->resourceid);
                ours = true;
                break;
            }
        }
        previous = trap.previous;
    }
    if (!ours && previous) {
        return previous(display, event);
    }
    describe(display, event, ours ? "an engine" : "a foreign");
    return 0;
}

}  // namespace

void X11ErrorTrap::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Before any other Xlib call of ours (libX11 1.8 does this by itself
        // on the first XOpenDisplay; older ones need it first).
        XInitThreads();
        // Passing null puts Xlib's default back and answers the host's
        // handler; the next call answers the default itself.
        const ErrorHandler host = XSetErrorHandler(nullptr);
        const ErrorHandler xlibDefault = XSetErrorHandler(&onError);
        std::lock_guard lock(state().lock);
        state().previous = host == xlibDefault || host == &onError ? nullptr : host;
    });
}

void X11ErrorTrap::watch(Display* display) {
    install();
    std::lock_guard lock(state().lock);
    state().displays.emplace_back(display, std::vector<XID>{});
}

void X11ErrorTrap::forget(Display* display) {
    std::lock_guard lock(state().lock);
    auto& displays = state().displays;
    displays.erase(std::remove_if(displays.begin(), displays.end(),
                                  [display](const auto& d) { return d.first == display; }),
                   displays.end());
}

bool X11ErrorTrap::takeError(Display* display, XID resource) {
    std::lock_guard lock(state().lock);
    for (auto& [watched, failed] : state().displays) {
        if (watched == display) {
            const auto at = std::find(failed.begin(), failed.end(), resource);
            if (at == failed.end()) {
                return false;
            }
            failed.erase(at);
            return true;
        }
    }
    return false;
}

}  // namespace nerla
