#include "frame/x11_input_pin.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <mutex>

#include "frame/log.h"
#include "frame/x11_error_trap.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

void X11InputPin::hold() {
    static std::once_flag once;
    std::call_once(once, [] {
        X11ErrorTrap::install();
        // Deliberately kept for the life of the process.
        static Display* const pinned = XOpenDisplay(nullptr);
        if (!pinned) {
            return;
        }
        X11ErrorTrap::watch(pinned);
        int major = 2;
        int minor = 0;
        // Registers the connection with libXi, whether or not the server
        // has XInput 2.
        const Status status = XIQueryVersion(pinned, &major, &minor);
        GST_DEBUG("XInput record held (server answers %d, version %d.%d)", status, major, minor);
    });
}

}  // namespace nerla
