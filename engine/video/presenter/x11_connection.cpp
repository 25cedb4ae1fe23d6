/*
 * Opens X11 connections whose errors go to the process's error trap instead of ending it: open
 * installs the trap, connects, and registers each new display with the trap, the destructor closes
 * the display and unregisters it, and takeError asks the trap about one resource on this display.
 */
#include "video/presenter/x11_connection.h"

#include "frame/log.h"
#include "frame/x11_error_trap.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

std::unique_ptr<X11Connection> X11Connection::open() {
    X11ErrorTrap::install();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        GST_INFO("no X display; the presenter draws offscreen");
        return nullptr;
    }
    X11ErrorTrap::watch(display);
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection* X11Connection::shared() {
    // Lives for the process: the EGL display made on it cannot be ended.
    static X11Connection* connection = open().release();
    return connection;
}

X11Connection::~X11Connection() {
    XCloseDisplay(display_);
    X11ErrorTrap::forget(display_);
}

bool X11Connection::takeError(XID resource) const {
    return X11ErrorTrap::takeError(display_, resource);
}

}  // namespace nerla
