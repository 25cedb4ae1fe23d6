// The functions in front of every view program that read the frame planes and
// return the frame as full-range RGB (black 0, white 1), with the colour
// controls applied on the way. One variant per plane layout, so a
// frame costs only its own texture fetches.
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <string>
#include <string_view>

#include "video/frame_planes.h"

namespace nerla {

// Neutral values leave the picture unchanged.
struct ColorControls {
    float brightness = 0.0f;  // added to luma, in 8-bit luma steps
    float contrast = 1.0f;    // luma gain about black
    float hue = 0.0f;         // chroma rotation in degrees
    float saturation = 1.0f;  // chroma gain

    bool operator==(const ColorControls&) const = default;
};

// How the textures are read: Y and interleaved UV (I420 frames are uploaded
// that way too: one chroma fetch instead of two); one RGB texture; both eyes'
// Y and UV paired (EyePairing), fetched once per pixel for both eyes by
// `fetchPairs(tex)` at the start of main (see withPairFetch).
enum class SamplingKind { SemiPlanar, Rgb, EyePairs };

SamplingKind samplingKind(FrameFormat format);
// The frame's kind with its pairing.
SamplingKind samplingKind(const FramePlanes& frame);

// GLSL ES 3.00 text defining `vec4 frame(vec2 coordinate)` and, for one
// view of a packed frame, `vec4 frameInColumns(vec2 coordinate, float first,
// float last)` and `frameInRows(...)`, which read no texel outside those
// columns or rows (fractions of the frame), starting with the #version line.
// The planes are sampled clamped to their edges. It reads the colour matrix from quadVertexSource's
// `texelToRgb`.
std::string_view frameSamplingSource(SamplingKind kind);

// The affine map from the fetched texel (Y, Cb, Cr or R, G, B, each 0..1) to
// full-range RGB, column-major as GL takes it: the source's matrix and range
// and the colour controls in one. RGB texels are always full range.
std::array<float, 16> frameColorMatrix(SamplingKind kind, ColorMatrix matrix, ColorRange range,
                                       const ColorControls& controls);

// A copy of a view program's text whose main fetches the eye pairs first,
// with its calls at the eyes' own coordinates reading those eyes directly;
// empty when the text has no main to put it in.
std::string withPairFetch(std::string_view text);

// The sampling function's uniforms in one linked program.
class FrameSamplingUniforms {
  public:
    // Looks the uniforms up and points the plane samplers at texture units
    // 0..2; uses `program` on the current context.
    void locate(GLuint program);
    // Sets the per-frame values on the program in use; `colorMatrix` is the
    // frame's frameColorMatrix.
    void apply(const FramePlanes& frame, const std::array<float, 16>& colorMatrix) const;

  private:
    GLint colorMatrix_ = -1;
    GLint lumaMap_ = -1;
    GLint chromaMap_ = -1;
    GLint eyeAxis_ = -1;
    GLint halfTexels_ = -1;
};

}  // namespace nerla
