/*
 * Answers display queries: monitor rectangles, whether a display can be reached, and the active
 * window. Each query opens a short-lived connection through `openDisplay`, and `DisplayPtr` closes
 * it when the function returns. The error trap is installed before the open and watches the
 * connection, so X errors on it are recorded instead of going to the host's handler.
 */
#include "frame/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

#include "frame/x11_error_trap.h"

namespace nerla {
namespace {

// The display is removed from the trap only after it has closed, so errors raised while closing
// still count as the engine's.
struct DisplayClose {
    void operator()(Display* display) const {
        XCloseDisplay(display);
        X11ErrorTrap::forget(display);
    }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

// A short-lived connection of the engine's own, its errors trapped.
DisplayPtr openDisplay() {
    // The trap's install comes before XOpenDisplay, so XInitThreads runs before the first Xlib
    // call made here.
    X11ErrorTrap::install();
    DisplayPtr display(XOpenDisplay(nullptr));
    if (display) {
        X11ErrorTrap::watch(display.get());
    }
    return display;
}

}  // namespace

std::optional<std::vector<NerlaRect>> X11Display::monitors() {
    DisplayPtr display = openDisplay();
    if (!display) {
        return std::nullopt;
    }
    std::vector<NerlaRect> rects;
    int event = 0;
    int error = 0;
    const Window root = DefaultRootWindow(display.get());
    if (XRRQueryExtension(display.get(), &event, &error)) {
        int count = 0;
        // Rectangles are left, top, right, bottom. For example, a 2560x1440 monitor at (1920, 0)
        // becomes {1920, 0, 4480, 1440}. The list is freed with XRRFreeMonitors.
        std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> list(
            XRRGetMonitors(display.get(), root, True, &count), &XRRFreeMonitors);
        for (int i = 0; list && i < count; ++i) {
            const XRRMonitorInfo& m = list.get()[i];
            rects.push_back({m.x, m.y, m.x + m.width, m.y + m.height});
        }
    }
    // The same fallback applies when XRandR is present but returns a null list or no monitors.
    if (rects.empty()) {  // no XRandR: the screen is the one monitor
        const int screen = DefaultScreen(display.get());
        rects.push_back(
            {0, 0, DisplayWidth(display.get(), screen), DisplayHeight(display.get(), screen)});
    }
    return rects;
}

bool X11Display::available() {
    // The temporary connection closes at once; true only means a connection could be opened.
    return openDisplay() != nullptr;
}

NerlaWindow X11Display::activeWindow() {
    DisplayPtr display = openDisplay();
    if (!display) {
        return 0;
    }
    // With only_if_exists set to True, an atom that was never interned gives None, and the call
    // answers 0 without creating the atom.
    const Atom property = XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", True);
    if (property == None) {
        return 0;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), property, 0, 1, False,
                           XA_WINDOW, &type, &format, &items, &remaining, &raw) != Success) {
        return 0;
    }
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    // Xlib returns format-32 property data as an array of long, so the single item is read as an
    // unsigned long.
    if (type != XA_WINDOW || format != 32 || items != 1 || !data) {
        return 0;
    }
    return static_cast<NerlaWindow>(*reinterpret_cast<const unsigned long*>(data.get()));
}

}  // namespace nerla
