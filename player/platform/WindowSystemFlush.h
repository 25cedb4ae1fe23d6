// Native windows Qt has just made are known to the X server only once its
// requests are sent; the engine looks them up on a connection of its own.
#pragma once

namespace corvane {

// Waits until the X server has handled Qt's requests (nothing on other
// platforms).
void FlushWindowSystem();

}  // namespace corvane
