// Draws one mixer layer: the layer's frame planes on its quad, converted to
// RGB, with the alpha of the quad's diffuse colour blended over what is
// drawn already. Needs its context current for every call, also when it dies.
#pragma once

#include <array>
#include <optional>

#include "video/frame_planes.h"
#include "video/frame_sampling.h"
#include "video/gl/gl_object.h"
#include "video/mixer/mix_geometry.h"

namespace nerla {

class LayerQuadProgram {
  public:
    // Sets the blending up on the current context and draws `planes` on
    // `quad`; false when the program does not build (logged once per kind).
    bool draw(const FramePlanes& planes, const std::array<MixVertex, 4>& quad);

  private:
    struct Built {
        GlProgram program;
        FrameSamplingUniforms sampling;
        bool failed = false;
    };
    Built* programFor(SamplingKind kind);

    std::array<Built, 2> built_;  // semi-planar, RGB
    GlBuffer vertices_;
    GlSampler sampler_;
};

}  // namespace nerla
