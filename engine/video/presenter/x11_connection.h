// An X11 connection of the engine's own, its errors trapped (recorded
// instead of ending the process). Each presenter thread owns one for its
// device window and its events; one more, shared and kept for the life of
// the process, carries the EGL display (which cannot be ended).
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace nerla {

class X11Connection {
  public:
    // A new connection; null when no display can be opened.
    static std::unique_ptr<X11Connection> open();
    // The process's connection for EGL displays; null without a display.
    static X11Connection* shared();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    // Readable when the server has sent something.
    int fd() const { return ConnectionNumber(display_); }

    // True (and forgotten) when an X error named `resource` since the last call.
    bool takeError(XID resource) const;

  private:
    explicit X11Connection(Display* display) : display_(display) {}

    Display* display_;
};

}  // namespace nerla
