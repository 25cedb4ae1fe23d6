// A picture made in memory, drawn 1:1 into the bound viewport: uploaded to a
// texture it keeps and copied by the quad the scene draws.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>

#include "video/gl/gl_object.h"

namespace nerla {

class PictureCopy {
  public:
    // Uploads width x height RGBA pixels (top row first) and binds the
    // program and texture for the next draw of the quad; needs a current
    // context. False when the program cannot be built.
    bool prepare(const uint8_t* rgba, int width, int height);
    // Unbinds what prepare bound.
    void finish() const;
    // Leaves the GL objects to their context without deleting them.
    void abandon();

  private:
    GlProgram program_;
    bool failed_ = false;
    GlTexture texture_;
    GlSampler sampler_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace nerla
