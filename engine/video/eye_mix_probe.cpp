/*
 * Recovers a view program's colour as an affine function of its two eye colours by running the
 * program as a fragment shader over a one-row integer target, with one pixel per probe.
 * asProbedFunction turns the view's main into viewMain, and probeHead supplies the eyes from
 * uniform arrays indexed by the pixel's column. run draws one covering triangle and reads the
 * float outputs back through their bit patterns. probeEyeMix takes the constant from the all-black
 * probe and each weight from one unit probe. It accepts the mix only if every remaining probe
 * matches it, and SavedState restores the caller's GL state around the draw.
 */
#include "video/eye_mix_probe.h"

#include <GLES3/gl3.h>

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame/log.h"
#include "video/gl/gl_object.h"
#include "video/program_builder.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

// One probe per target pixel: the eye colours handed to the view and the
// coordinate it sees.
struct Probe {
    std::array<float, 4> first;
    std::array<float, 4> second;
    std::array<float, 2> at;
};

// Both eyes black, one probe per input channel, then mixes of all channels
// at the frame's corners and inside and out of range, to check that the
// map is affine and the same everywhere.
std::vector<Probe> probes() {
    std::vector<Probe> list;
    // Both eyes are black here, so this probe's output is the mix's constant term. Every eye's
    // alpha stays 1 in this probe and in all the ones below.
    list.push_back({{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.5f}});
    for (size_t k = 0; k < EyeMix::kInputs; ++k) {
        Probe unit{{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.5f}};
        (k < 3 ? unit.first : unit.second)[k % 3] = 1.0f;
        list.push_back(unit);
    }
    constexpr std::array<std::array<float, 2>, 5> kPlaces = {
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}}};
    for (const auto& at : kPlaces) {
        // The same eye colours are placed at each corner and at the centre, so a view whose output
        // depends on the coordinate disagrees with the prediction at one of them.
        list.push_back({{0.3f, 0.7f, 0.1f, 1}, {0.9f, 0.2f, 0.5f, 1}, at});
    }
    // Values outside 0 to 1 expose views that clamp or otherwise bend the eyes, which the 0-or-1
    // unit probes alone cannot show.
    list.push_back({{1.4f, -0.2f, 0.6f, 1}, {-0.3f, 1.2f, 0.8f, 1}, {0.25f, 0.75f}});
    return list;
}

// A triangle over the whole target, without vertex arrays.
constexpr std::string_view kProbeVertex = R"(#version 300 es
void main() {
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0);
}
)";

// The eyes and the coordinate come from uniforms chosen by the pixel.
std::string probeHead(size_t count) {
    // Each uniform array has one entry per probe, so `count` must equal the target's width.
    // `probe` is a global that main sets before calling viewMain. fetchPairs does nothing because
    // the eyes come from the uniforms instead.
    const std::string n = std::to_string(count);
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
           "uniform vec4 probeFirst[" +
           n + "];\nuniform vec4 probeSecond[" + n + "];\nuniform vec2 probeAt[" + n +
           "];\nint probe;\n\n"
           "void fetchPairs(vec2 t) {}\n"
           "vec4 firstEye() { return probeFirst[probe]; }\n"
           "vec4 secondEye() { return probeSecond[probe]; }\n\n";
}

// Pairs are read at eye factor 1.
constexpr std::string_view kProbeEyeFactor = "const float eyeFactor = 1.0;\n";

// The output read back bit for bit.
constexpr std::string_view kProbeMain =
    "\nlayout(location = 0) out highp ivec4 probed;\n\n"
    "void main() {\n"
    "    probe = int(gl_FragCoord.x);\n"
    "    tex = probeAt[probe];\n"
    "    viewMain();\n"
    "    probed = floatBitsToInt(color);\n}\n";

// The view's input, output and main made into globals and a function the
// probe's main calls; empty when one of them is missing.
std::string asProbedFunction(std::string_view text) {
    std::string copy(text);
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kRenames = {{
        {"in vec2 tex;", "vec2 tex;"},
        {"out vec4 color;", "vec4 color;"},
        {"void main() {", "void viewMain() {"},
    }};
    for (const auto& [from, to] : kRenames) {
        // Only the first occurrence of each declaration is rewritten. If any of the three is
        // missing, the empty result makes probeEyeMix give up before building anything.
        const size_t at = copy.find(from);
        if (at == std::string::npos) {
            return {};
        }
        copy.replace(at, from.size(), to);
    }
    return copy;
}

// Puts back what the probe binds and switches.
class SavedState {
  public:
    // Records every binding and switch that run changes, so the destructor can put them back on
    // every return path, including the early ones.
    SavedState() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer_);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        glGetBooleanv(GL_COLOR_WRITEMASK, mask_);
        scissor_ = glIsEnabled(GL_SCISSOR_TEST);
        discard_ = glIsEnabled(GL_RASTERIZER_DISCARD);
    }
    ~SavedState() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_));
        glUseProgram(static_cast<GLuint>(program_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glColorMask(mask_[0], mask_[1], mask_[2], mask_[3]);
        enable(GL_SCISSOR_TEST, scissor_);
        enable(GL_RASTERIZER_DISCARD, discard_);
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

  private:
    // Puts a capability back to the state glIsEnabled reported when the object was built.
    static void enable(GLenum capability, GLboolean on) {
        if (on) {
            glEnable(capability);
        } else {
            glDisable(capability);
        }
    }

    GLint draw_ = 0;
    GLint read_ = 0;
    GLint renderbuffer_ = 0;
    GLint program_ = 0;
    GLint viewport_[4] = {};
    GLboolean mask_[4] = {};
    GLboolean scissor_ = GL_FALSE;
    GLboolean discard_ = GL_FALSE;
};

// The view's output for each probe, or empty on any GL failure.
std::vector<std::array<float, 4>> run(GLuint program, const std::vector<Probe>& list) {
    const GLsizei count = static_cast<GLsizei>(list.size());
    std::vector<float> first;
    std::vector<float> second;
    std::vector<float> at;
    for (const Probe& p : list) {
        first.insert(first.end(), p.first.begin(), p.first.end());
        second.insert(second.end(), p.second.begin(), p.second.end());
        at.insert(at.end(), p.at.begin(), p.at.end());
    }
    // Constructed before any binding changes, so it captures the caller's state. Because it is
    // declared first, it is destroyed last.
    const SavedState saved;
    const GlRenderbuffer colour = GlRenderbuffer::create();
    glBindRenderbuffer(GL_RENDERBUFFER, colour.get());
    // A 32-bit signed integer target with one pixel per probe. The shader writes
    // floatBitsToInt(color), so outputs below 0 or above 1 come back exact, not clamped or rounded
    // as a normalized target would make them.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA32I, count, 1);
    const GlFramebuffer framebuffer = GlFramebuffer::create();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour.get());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return {};
    }
    glViewport(0, 0, count, 1);
    // A full colour mask, no scissor and no discard ensure every probe pixel is written, whatever
    // the caller had set.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_RASTERIZER_DISCARD);
    glUseProgram(program);
    // The probe data goes in as flat arrays of count vec4s or vec2s, found by name.
    glUniform4fv(glGetUniformLocation(program, "probeFirst"), count, first.data());
    glUniform4fv(glGetUniformLocation(program, "probeSecond"), count, second.data());
    glUniform2fv(glGetUniformLocation(program, "probeAt"), count, at.data());
    // gl_VertexID yields the points (-1,-1), (3,-1) and (-1,3), which form one triangle covering
    // the viewport. Each column, and so each probe, gets one fragment; column i has gl_FragCoord.x
    // of i + 0.5, which int() truncates to i.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<GLint> bits(list.size() * 4);
    glReadPixels(0, 0, count, 1, GL_RGBA_INTEGER, GL_INT, bits.data());
    // One error check covers the upload, the draw and the readback.
    if (glGetError() != GL_NO_ERROR) {
        return {};
    }
    std::vector<std::array<float, 4>> outputs(list.size());
    for (size_t i = 0; i < bits.size(); ++i) {
        // Each int is reinterpreted as the float the shader wrote. Element i belongs to probe i /
        // 4 and to output channel i % 4.
        outputs[i / 4][i % 4] = std::bit_cast<float>(bits[i]);
    }
    return outputs;
}

float predicted(const EyeMix& mix, size_t row, const Probe& p) {
    const auto& w = mix.rows[row];
    float sum = w[EyeMix::kInputs];
    for (size_t k = 0; k < 3; ++k) {
        sum += w[k] * p.first[k] + w[k + 3] * p.second[k];
    }
    return sum;
}

}  // namespace

std::optional<EyeMix> probeEyeMix(std::string_view pairedText) {
    const std::string body = asProbedFunction(pairedText);
    if (body.empty()) {
        return std::nullopt;
    }
    const std::vector<Probe> list = probes();
    const std::string head = probeHead(list.size());
    const BuiltProgram built =
        buildProgram({kProbeVertex}, {head, kProbeEyeFactor, body, kProbeMain});
    if (!built.program) {
        GST_DEBUG("view not probed: %s", built.log.c_str());
        return std::nullopt;
    }
    const std::vector<std::array<float, 4>> out = run(built.program.get(), list);
    if (out.empty()) {
        GST_WARNING("eye mix probe failed");
        return std::nullopt;
    }
    EyeMix mix;
    for (size_t row = 0; row < 4; ++row) {
        // Subtracting the black probe's output from each unit probe's output leaves that input's
        // weight. If black gives 0.1 in red and the probe with first.g at 1 gives 0.4, first.g's
        // red weight is 0.3.
        const float base = out[0][row];
        mix.rows[row][EyeMix::kInputs] = base;
        for (size_t k = 0; k < EyeMix::kInputs; ++k) {
            mix.rows[row][k] = out[k + 1][row] - base;
        }
    }
    // The probes after the black one and the six unit ones were not used to build the mix. Each
    // must match its prediction within 1e-5 times (1 + |want|), so a prediction of 2 allows 3e-5;
    // a non-finite output always fails.
    for (size_t i = EyeMix::kInputs + 1; i < list.size(); ++i) {
        for (size_t row = 0; row < 4; ++row) {
            const float want = predicted(mix, row, list[i]);
            const float got = out[i][row];
            if (!std::isfinite(got) || std::abs(got - want) > 1e-5f * (1.0f + std::abs(want))) {
                GST_DEBUG("view mix not affine in the eyes or not the same everywhere");
                return std::nullopt;
            }
        }
    }
    return mix;
}

}  // namespace nerla
