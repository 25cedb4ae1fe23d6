// The engine draws into X11 windows: the player asks Qt for its xcb platform
// (XWayland under a Wayland session) unless another one was chosen on purpose.
#pragma once

namespace corvane {

// Before QApplication: sets QT_QPA_PLATFORM=xcb when it is unset or names
// Wayland.
void RequestXcbPlatform();

}  // namespace corvane
