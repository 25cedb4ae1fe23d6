// Loads the system's GL driver (Mesa's EGL and its gallium libraries, about
// 20 ms of dynamic loading) by starting EGL once on an X connection of its
// own and ending it again, its libraries kept; the engine's presenter then
// starts its own display in a few milliseconds. Nothing stays open. Any
// thread.
#pragma once

namespace corvane {

void LoadGlDriver();

}  // namespace corvane
