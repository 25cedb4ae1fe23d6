// Xlib's error handler for the whole process, installed once. Errors on the
// engine's own connections are recorded for the code that made the request
// and never end the host; see the .cpp for the others.
#pragma once

#include <X11/Xlib.h>

namespace nerla {

class X11ErrorTrap {
  public:
    // XInitThreads and the handler, once per process, before the engine's
    // first Xlib call.
    static void install();
    // `display` is one of the engine's connections from now on (until forget).
    static void watch(Display* display);
    static void forget(Display* display);
    // True (and forgotten) when an X error on `display` named `resource`.
    static bool takeError(Display* display, XID resource);
};

}  // namespace nerla
