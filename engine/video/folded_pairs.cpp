/*
 * Supplies the shader pair that draws paired eyes through one matrix, and computes that matrix
 * from a view's eye mix and the frame's texel-to-RGB colour matrix. The vertex stage maps the view
 * coordinate into both pair textures and forwards the seven weight vectors as flat varyings. The
 * fragment stage sums each fetched channel times its weight vector. FoldedPairUniforms locates the
 * weights uniform once per program and uploads foldWeights' result per frame.
 */
#include "video/folded_pairs.h"

namespace nerla {
namespace {

constexpr char kFoldedVertex[] = R"(#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;
uniform vec4 lumaMap;    // view coordinate to pair texture: t * xy + zw
uniform vec4 chromaMap;
uniform vec4 weights[7];
out vec2 lumaAt;
out vec2 chromaAt;
flat out vec4 firstY;
flat out vec4 secondY;
flat out vec4 firstU;
flat out vec4 firstV;
flat out vec4 secondU;
flat out vec4 secondV;
flat out vec4 constantTerm;

void main() {
    lumaAt = texcoord * lumaMap.xy + lumaMap.zw;
    chromaAt = texcoord * chromaMap.xy + chromaMap.zw;
    firstY = weights[0];
    secondY = weights[1];
    firstU = weights[2];
    firstV = weights[3];
    secondU = weights[4];
    secondV = weights[5];
    constantTerm = weights[6];
    gl_Position = vec4(position, 1.0);
}
)";

constexpr char kFoldedFragment[] = R"(#version 300 es
precision highp float;
uniform highp sampler2D plane0;
uniform highp sampler2D plane1;
in vec2 lumaAt;
in vec2 chromaAt;
flat in vec4 firstY;
flat in vec4 secondY;
flat in vec4 firstU;
flat in vec4 firstV;
flat in vec4 secondU;
flat in vec4 secondV;
flat in vec4 constantTerm;
out vec4 color;

void main() {
    vec2 y = texture(plane0, lumaAt).rg;
    vec4 uv = texture(plane1, chromaAt);
    color = y.r * firstY + y.g * secondY + uv.r * firstU + uv.g * firstV + uv.b * secondU +
            uv.a * secondV + constantTerm;
}
)";

}  // namespace

std::string_view foldedPairsVertexSource() {
    return kFoldedVertex;
}

std::string_view foldedPairsFragmentSource() {
    return kFoldedFragment;
}

FoldedWeights foldWeights(const EyeMix& mix, const std::array<float, 16>& colorMatrix) {
    auto texelToRgb = [&](size_t row, size_t column) {
        // colorMatrix is column-major: entry (row, column) sits at column * 4 + row, and column 3
        // is the offset added to a texel.
        return static_cast<double>(colorMatrix[column * 4 + row]);
    };
    // Where each eye's Y, U and V go among the weights.
    constexpr std::array<std::array<size_t, 3>, 2> kSlot = {{{0, 2, 3}, {1, 4, 5}}};
    constexpr size_t kConstant = 6;
    FoldedWeights folded{};
    for (size_t out = 0; out < 4; ++out) {
        const auto& weights = mix.rows[out];
        double constant = weights[EyeMix::kInputs];
        for (size_t eye = 0; eye < 2; ++eye) {
            for (size_t texel = 0; texel < 3; ++texel) {
                double through = 0.0;
                for (size_t rgb = 0; rgb < 3; ++rgb) {
                    // This eye's texel channel reaches output `out` through the mix's r, g and b
                    // weights, each times that channel's share of R, G and B. Sums run in double
                    // and are narrowed once.
                    through += weights[eye * 3 + rgb] * texelToRgb(rgb, texel);
                }
                // Each slot becomes one vec4 across the output's r, g, b and a, matching
                // weights[slot] in the vertex stage.
                folded[kSlot[eye][texel] * 4 + out] = static_cast<float>(through);
            }
            for (size_t rgb = 0; rgb < 3; ++rgb) {
                // Each eye's colour-matrix offset passes through the mix into the constant. The
                // matrix's alpha row is never read.
                constant += weights[eye * 3 + rgb] * texelToRgb(rgb, 3);
            }
        }
        folded[kConstant * 4 + out] = static_cast<float>(constant);
    }
    return folded;
}

void FoldedPairUniforms::locate(GLuint program) {
    weights_ = glGetUniformLocation(program, "weights");
}

void FoldedPairUniforms::apply(const EyeMix& mix, const std::array<float, 16>& colorMatrix) const {
    const FoldedWeights folded = foldWeights(mix, colorMatrix);
    glUniform4fv(weights_, static_cast<GLsizei>(folded.size() / 4), folded.data());
}

}  // namespace nerla
