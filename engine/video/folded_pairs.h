// Eye pairs drawn through one matrix: the view's eye mix (probed from its
// program) composed with the frame's colour matrix, so an output pixel is
// its two texture fetches and one multiply-add per texel channel. The
// weights reach the fragments as flat varyings set by the vertex stage.
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <string_view>

#include "video/eye_mix_probe.h"
#include "video/frame_sampling.h"

namespace nerla {

// Both stages; the vertex stage takes the quad's attributes as
// quadVertexSource's does, and the planes' maps as the paired sampling.
std::string_view foldedPairsVertexSource();
std::string_view foldedPairsFragmentSource();

// The output colour's weight for each fetched channel (first eye's Y,
// second eye's Y, first eye's U and V, second eye's U and V) and the
// constant, four floats each.
using FoldedWeights = std::array<float, 28>;

// `mix` applied after `colorMatrix` (frameColorMatrix's columns: texel to
// RGB, whose alpha the eyes take as 1).
FoldedWeights foldWeights(const EyeMix& mix, const std::array<float, 16>& colorMatrix);

// The folded program's weights (the planes and their maps are
// FrameSamplingUniforms').
class FoldedPairUniforms {
  public:
    void locate(GLuint program);
    // Sets this frame's weights on the program in use; `colorMatrix` is the
    // frame's frameColorMatrix.
    void apply(const EyeMix& mix, const std::array<float, 16>& colorMatrix) const;

  private:
    GLint weights_ = -1;
};

}  // namespace nerla
