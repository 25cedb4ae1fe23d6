// The engine's small drawing interface: a device that shows frames of one
// size and pixel format in a window.
#pragma once

#include <cstdint>

#include "nerla.h"

namespace nerla {

enum class DrawResult {
    Shown,     // drawn and shown in the window
    Kept,      // drawn into the surface; no window to show it in
    NoData,    // no frame data: nothing drawn
    NoDevice,  // not open, or without an output
    Failed,
};

class IVideoRender {
  public:
    virtual ~IVideoRender() = default;

    // Frames of `width` x |`height`| in pixel format `format` (the engine's
    // codes 1..9) from now on; `parent` is shown in while no other window
    // is set (0: none). False for a size or format that cannot be drawn.
    virtual bool Open(NerlaWindow parent, int32_t width, int32_t height, int32_t format) = 0;
    // One frame, packed (no row padding), in the opened format.
    virtual DrawResult Draw(const uint8_t* frame) = 0;
    // Frames are shown in `window` from now on, filling it.
    virtual bool SetWindow(NerlaWindow window) = 0;
    // The picture's place while no window is set.
    virtual void SetPosition(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

}  // namespace nerla
