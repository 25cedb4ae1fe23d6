// Where the 3D Vision drawing device shows its RGB surface: a GL ES context
// on EGL (one picture), or a quad-buffered stereo GLX context (one picture
// per eye). Used on the drawing device's thread only, where the output's
// context is current.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "video/stereo_eyes.h"
#include "video/stereo_surface.h"

namespace nerla {

class SurfaceOutput {
  public:
    virtual ~SurfaceOutput() = default;

    // Whether each eye gets a back buffer of its own.
    virtual bool stereo() const = 0;
    // Whether pictures reach a window (false: the surface is only kept).
    virtual bool showsWindow() const = 0;
    // Pictures go to the device window `window` from now on, once it is
    // shown in its target; false when they cannot.
    virtual bool showIn(unsigned long window) = 0;
    // Copies the surface into the output's texture.
    virtual bool upload(const StereoSurface& surface) = 0;
    // Draws the uploaded surface into the window of `width` x `height`,
    // scaled into `area` {x, y, width, height} (GL's, from the bottom left)
    // with black around it, and shows it. A stereo output draws `eyes` to
    // the left and right back buffers; others draw the whole surface.
    virtual bool present(int width, int height, const std::array<int, 4>& area,
                         const EyePair& eyes) = 0;
    // The uploaded surface read back: BGRA bytes, top row first; empty
    // without one.
    virtual std::vector<uint8_t> readSurface() = 0;
};

}  // namespace nerla
