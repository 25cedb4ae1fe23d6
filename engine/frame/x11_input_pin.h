// Keeps libXi's process-wide record of XInput displays alive.
//
// libXi 1.8 (Debian 12's libxi6 2:1.8-1) destroys that record when the last
// display registered in it closes (XInputClose sets `xinput_info` to NULL)
// and takes no lock to do so, while another thread's XInput_find_display may
// be reading it: a crash in XextAddDisplay (or a corrupted heap) when two of
// GStreamer's X video sinks open and close their displays on different
// threads. One connection of the engine's, registered with XInput and never
// closed, keeps the count above zero. No upstream report found as of
// 2026-12-13.
#pragma once

namespace nerla {

class X11InputPin {
  public:
    // Once per process, before the engine's first X video sink; does nothing
    // where no display can be opened.
    static void hold();
};

}  // namespace nerla
