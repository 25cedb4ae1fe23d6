// A picture made in memory, copied 1:1 into the viewport of the bound draw
// framebuffer: uploaded to a texture it keeps and blitted from there.
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>

#include "video/gl/gl_object.h"

namespace nerla {

class PictureCopy {
  public:
    // Whether the pixels handed to copy are in BGRA order (else RGBA); needs
    // a current context. BGRA where GL takes it: Mesa's software rasterizer
    // blits a BGRA texture into its window buffers (and into BGRA offscreen
    // targets) as a row copy, an RGBA one through its shading pipeline.
    bool takesBgra();
    enum class Rows { TopFirst, BottomFirst };
    // The row order the bound draw framebuffer keeps in memory on Mesa's
    // software rasterizer (window buffers top row first, framebuffer objects
    // GL's bottom row first), where a picture in that order is copied without
    // turning it over. Either order shows the same picture anywhere.
    static Rows rowsOfDrawTarget();
    // Uploads width x height pixels in the given row order and copies them
    // into the viewport {x, y, width, height}; needs a current context. False
    // (nothing drawn) into a multisampled target, for a picture larger than
    // GL's textures, or when GL refuses to read the texture (a refused BGRA
    // one is RGBA from then on; a refused RGBA one fails from then on).
    bool copy(const uint8_t* pixels, Rows rows, const std::array<int, 4>& viewport);
    // Leaves the GL objects to their context without deleting them.
    void abandon();

  private:
    void allocate(int width, int height);

    int bgra_ = -1;  // unknown until asked in a context
    bool failed_ = false;
    GlTexture texture_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace nerla
