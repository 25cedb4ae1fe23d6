/*
 * Draws one layer's frame as a textured, alpha-blended quad with GL ES 3 shaders. draw finds the
 * sampling kind of the planes and gets a compiled program from programFor, which builds it on
 * first need and caches it in one of two slots. It then binds each plane to its own texture unit
 * with one shared linear, edge-clamped sampler, uploads the four vertices and draws them as a
 * strip. Every binding it makes is reset to zero before it returns. The buffer, sampler and
 * programs are made on the first draw that needs them, so the context must be current then.
 */
#include "video/mixer/layer_quad_program.h"

#include <cstddef>

#include "frame/log.h"
#include "video/program_builder.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

// Passes the colour matrix and the diffuse alpha through unchanged and flat, so every fragment of
// the quad sees the same values; the position is already in clip space.
constexpr std::string_view kVertexSource = R"(#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;
layout(location = 2) in vec4 diffuse;
uniform mat4 colorMatrix;
out vec2 tex;
flat out mat4 texelToRgb;
flat out float opacity;

void main() {
    tex = texcoord;
    texelToRgb = colorMatrix;
    opacity = diffuse.a;
    gl_Position = vec4(position, 1.0);
}
)";

// Alpha from the diffuse colour; fragments of alpha 16/255 or less are not drawn.
constexpr std::string_view kFragmentMain = R"(
in vec2 tex;
flat in float opacity;
out vec4 color;

void main() {
    if (opacity <= 16.0 / 255.0) {
        discard;
    }
    color = vec4(frame(tex).rgb, opacity);
}
)";

// Attribute locations; they must match the layout qualifiers in kVertexSource.
constexpr GLuint kPosition = 0;
constexpr GLuint kTexcoord = 1;
constexpr GLuint kDiffuse = 2;

}  // namespace

LayerQuadProgram::Built* LayerQuadProgram::programFor(SamplingKind kind) {
    if (kind == SamplingKind::EyePairs) {
        return nullptr;  // layers are uploaded plain
    }
    // Rgb uses slot 1; every other kind that reaches here shares slot 0.
    Built& slot = built_[kind == SamplingKind::Rgb ? 1 : 0];
    // A failed build is remembered, so it is neither retried nor logged again on later frames.
    if (!slot.program && !slot.failed) {
        BuiltProgram made =
            buildProgram({kVertexSource}, {frameSamplingSource(kind), kFragmentMain});
        if (!made.program) {
            GST_ERROR("mixer layer program does not build: %s", made.log.c_str());
            slot.failed = true;
            return nullptr;
        }
        // Uniform locations are looked up once here; draw only sets their values.
        slot.sampling.locate(made.program.get());
        slot.program = std::move(made.program);
    }
    return slot.program ? &slot : nullptr;
}

bool LayerQuadProgram::draw(const FramePlanes& planes, const std::array<MixVertex, 4>& quad) {
    if (planes.empty()) {
        return true;  // no frame yet: nothing of the layer shows
    }
    const SamplingKind kind = samplingKind(planes);
    Built* built = programFor(kind);
    if (!built) {
        return false;
    }
    // Made on the first draw, with the caller's context current, and kept for the life of this
    // object.
    if (!vertices_) {
        vertices_ = GlBuffer::create();
    }
    if (!sampler_) {
        sampler_ = GlSampler::create();
        glSamplerParameteri(sampler_.get(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler_.get(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler_.get(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(sampler_.get(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // Colour becomes src*alpha + dst*(1-alpha): for example, alpha 0.5 of red over black gives
    // half red. Depth test and culling are off, so neither the quad's z nor its winding can hide
    // it.
    glEnable(GL_BLEND);
    // The target's own alpha stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    glUseProgram(built->program.get());
    // The frame's own colour matrix and range are converted with default-constructed controls.
    built->sampling.apply(
        planes, frameColorMatrix(kind, planes.colorMatrix(), planes.colorRange(), ColorControls{}));
    // Plane i goes to texture unit i, and every unit uses the same sampler.
    for (int i = 0; i < planes.textures(); ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, planes.texture(i));
        glBindSampler(static_cast<GLuint>(i), sampler_.get());
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
    // The four vertices (96 bytes) are sent again on every draw, hence stream usage.
    glBufferData(GL_ARRAY_BUFFER, sizeof(MixVertex) * quad.size(), quad.data(), GL_STREAM_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(MixVertex));
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MixVertex, x)));
    glEnableVertexAttribArray(kDiffuse);
    // Four normalised bytes. On a little-endian host the ARGB word's alpha is the fourth byte,
    // which the shader reads as diffuse.a (0x7F gives 127/255).
    glVertexAttribPointer(kDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(MixVertex, diffuse)));
    glEnableVertexAttribArray(kTexcoord);
    glVertexAttribPointer(kTexcoord, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MixVertex, tu)));
    // The strip order top-left, bottom-left, top-right, bottom-right makes two triangles that
    // cover the rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Attributes, buffer, textures and samplers are unbound, so later drawing on the context
    // starts from zero bindings, with unit 0 active.
    glDisableVertexAttribArray(kPosition);
    glDisableVertexAttribArray(kDiffuse);
    glDisableVertexAttribArray(kTexcoord);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int i = 0; i < planes.textures(); ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindSampler(static_cast<GLuint>(i), 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    return true;
}

}  // namespace nerla
