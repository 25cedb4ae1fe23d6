/*
 * Wraps an X11 window that the presenter draws into. create makes it unmapped at kWidth x kHeight
 * with the requested visual and a colormap of its own, listening for exposure and structure
 * events. setTarget reparents it into a foreign window and listens for structure events there, so
 * that handle follows the target's ConfigureNotify with a resize. X errors are taken per window
 * from the connection, and an error on the own window marks it destroyed_. The destructor stops
 * listening on the target, destroys the window unless it is already gone, syncs, and discards the
 * errors that result.
 */
#include "video/presenter/device_window.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <random>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

// The own window needs Expose and DestroyNotify; the target needs only structure events, for its
// size.
constexpr long kWindowEvents = ExposureMask | StructureNotifyMask;
constexpr long kTargetEvents = StructureNotifyMask;

}  // namespace

std::string DeviceWindow::randomTitle() {
    static constexpr char kCharacters[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // One generator per thread, seeded once from random_device.
    thread_local std::mt19937 random{std::random_device{}()};
    // random() % 128 gives a length from 0 to 127, and % 62 indexes the 62 characters in
    // kCharacters.
    std::string title(random() % 128, ' ');
    for (char& c : title) {
        c = kCharacters[random() % 62];
    }
    return title;
}

std::unique_ptr<DeviceWindow> DeviceWindow::create(X11Connection& connection, VisualID visualId) {
    Display* display = connection.display();
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    // The screen's default visual and depth remain when the ID is 0 or the server does not know
    // it.
    if (visualId) {
        XVisualInfo wanted{};
        wanted.visualid = visualId;
        int count = 0;
        std::unique_ptr<XVisualInfo, int (*)(void*)> info(
            XGetVisualInfo(display, VisualIDMask, &wanted, &count), &XFree);
        if (info && count > 0) {
            visual = info->visual;
            depth = info->depth;
        }
    }
    XSetWindowAttributes attributes{};
    // A window whose visual differs from its parent's needs a matching colormap and border pixel,
    // or XCreateWindow fails with BadMatch. A None background keeps the server from clearing the
    // window on expose.
    attributes.colormap = XCreateColormap(display, root, visual, AllocNone);
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = kWindowEvents;
    const Window window =
        XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, depth, InputOutput, visual,
                      CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    if (!window) {
        // On failure nothing else owns the colormap, so it is freed here.
        XFreeColormap(display, attributes.colormap);
        return nullptr;
    }
    const std::string title = randomTitle();
    XStoreName(display, window, title.c_str());
    XFlush(display);
    GST_DEBUG("device window 0x%lx", window);
    return std::unique_ptr<DeviceWindow>(new DeviceWindow(connection, window, attributes.colormap));
}

DeviceWindow::~DeviceWindow() {
    Display* display = connection_.display();
    if (target_) {
        // Stops event delivery from a target that the engine does not own.
        XSelectInput(display, target_, NoEventMask);
    }
    if (!destroyed_) {
        XDestroyWindow(display, window_);
    }
    XFreeColormap(display, colormap_);
    // Events still queued for the window are dropped by whoever reads next.
    XSync(display, False);
    connection_.takeError(window_);
    if (target_) {
        connection_.takeError(target_);
    }
}

bool DeviceWindow::setTarget(Window target) {
    if (destroyed_ || !target) {
        return false;
    }
    Display* display = connection_.display();
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // Checks that the target is a window; the error the check raises is consumed so that it does
    // not count against a later call.
    if (!XGetGeometry(display, target, &root, &x, &y, &width, &height, &border, &depth)) {
        connection_.takeError(target);
        GST_WARNING("target 0x%lx is not a window", target);
        return false;
    }
    if (target_ && target_ != target) {
        // A previous target stops sending events before the new one is selected.
        XSelectInput(display, target_, NoEventMask);
    }
    target_ = target;
    XSelectInput(display, target_, kTargetEvents);
    XReparentWindow(display, window_, target_, 0, 0);
    // X windows cannot be 0 in size, so a 0 dimension becomes 1.
    width_ = static_cast<int>(std::max(1u, width));
    height_ = static_cast<int>(std::max(1u, height));
    XMoveResizeWindow(display, window_, 0, 0, width_, height_);
    XMapWindow(display, window_);
    XWindowAttributes state{};
    // Viewable only if the whole chain of ancestors is mapped; otherwise the first Expose sets
    // shown_.
    shown_ = XGetWindowAttributes(display, window_, &state) && state.map_state == IsViewable;
    checkErrors();
    GST_DEBUG("device window 0x%lx in 0x%lx at %dx%d%s", window_, target_, width_, height_,
              shown_ ? "" : ", not shown yet");
    return !destroyed_;
}

bool DeviceWindow::screenPosition(int& x, int& y) {
    if (destroyed_) {
        return false;
    }
    Display* display = connection_.display();
    Window child = 0;
    // Maps the window's origin (0, 0) to root coordinates.
    const bool known = XTranslateCoordinates(display, window_, DefaultRootWindow(display), 0, 0, &x,
                                             &y, &child) != 0;
    checkErrors();
    return known && !destroyed_;
}

void DeviceWindow::resize(int width, int height) {
    // With a target, the target's size governs, so requests are ignored; sizes that are not
    // positive are ignored too.
    if (target_ || destroyed_ || width <= 0 || height <= 0) {
        return;
    }
    width_ = width;
    height_ = height;
    XResizeWindow(connection_.display(), window_, width_, height_);
    XFlush(connection_.display());
}

DeviceWindow::Changes DeviceWindow::handle(const XEvent& event) {
    Changes changes;
    if (destroyed_) {
        return changes;
    }
    Display* display = connection_.display();
    if (event.xany.window == window_) {
        // count 0 marks the last Expose of a series, so a series yields one repaint.
        if (event.type == Expose && event.xexpose.count == 0) {
            changes.exposed = true;
            shown_ = true;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
            destroyed_ = true;
        }
    } else if (target_ && event.type == ConfigureNotify && event.xconfigure.window == target_) {
        const int width = std::max(1, event.xconfigure.width);
        const int height = std::max(1, event.xconfigure.height);
        // A ConfigureNotify that only moves the target leaves the size unchanged and reports
        // nothing.
        if (width != width_ || height != height_) {
            width_ = width;
            height_ = height;
            changes.resized = true;
            XResizeWindow(display, window_, width_, height_);
            // The drawing connection sees the new size from here on.
            XSync(display, False);
        }
    }
    checkErrors();
    return changes;
}

void DeviceWindow::checkErrors() {
    // Any X error reported for the own window is treated as its loss.
    if (connection_.takeError(window_)) {
        destroyed_ = true;
    }
}

}  // namespace nerla
