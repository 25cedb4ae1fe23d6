// The probe reads a paired view's eye mix from its program and refuses
// programs that are not one affine map of the two eyes.
#include <gtest/gtest.h>

#include <string>

#include "gl_fixture.h"
#include "video/eye_mix_probe.h"
#include "video/frame_sampling.h"
#include "video/program_builder.h"
#include "video/view_programs.h"

namespace nerla::test {
namespace {

// A side-by-side view's text as the scene pairs it, with `body` writing
// `color` from the first eye `l` and the second `r`.
std::string pairedView(const std::string& body) {
    return withPairFetch(
        "in vec2 tex;\nout vec4 color;\n\nvoid main() {\n"
        "    vec4 l = frameInColumns(vec2(0.5 * tex.x, tex.y), 0.0, 0.5);\n"
        "    vec4 r = frameInColumns(vec2(0.5 * tex.x * eyeFactor + 0.5, tex.y), 0.5, 1.0);\n" +
        body + "}\n");
}

using EyeMixProbeTest = GlTest;

// The view writes red from the first eye alone, green as an affine function of the second eye's
// green, blue as the mean of both blues, and alpha as a constant. The expected rows below encode
// exactly those weights, for example green's row holding 2 at input 4 (r.g) and -0.25 in the
// constant column.
TEST_F(EyeMixProbeTest, ReadsTheWeightsOfEachEyeChannel) {
    // The probe returns an empty result for text it cannot map. An ASSERT on presence must come
    // before any row is read through `mix->`.
    const auto mix = probeEyeMix(
        pairedView("    color = vec4(l.r, 2.0 * r.g - 0.25, 0.5 * (l.b + r.b), 1.0);\n"));
    ASSERT_TRUE(mix);
    // Inputs l.r l.g l.b r.r r.g r.b, then the constant.
    const std::array<std::array<float, 7>, 4> want = {{
        {1, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 2, 0, -0.25f},
        {0, 0, 0.5f, 0, 0, 0.5f, 0},
        {0, 0, 0, 0, 0, 0, 1},
    }};
    // All 28 weights (4 output channels by 7 inputs) are checked within 1e-6. A failure names the
    // row and input, so one wrong weight can be found directly.
    for (size_t row = 0; row < 4; ++row) {
        for (size_t k = 0; k < 7; ++k) {
            EXPECT_NEAR(mix->rows[row][k], want[row][k], 1e-6) << "row " << row << " input " << k;
        }
    }
}

// Each case breaks the single affine map in a different way: a product of the two eyes, clipping
// by max, a weight that depends on position, and a branch on position. The last two cases give the
// probe no usable program, because one fails to compile and the other has no main.
TEST_F(EyeMixProbeTest, RefusesWhatIsNotOneAffineMapOfTheEyes) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"product of the eyes", pairedView("    color = l * r;\n")},
        {"clipped", pairedView("    color = vec4(max(l.rgb, r.rgb), 1.0);\n")},
        {"weighted by place", pairedView("    color = vec4(l.rgb * tex.x, 1.0);\n")},
        {"black near an edge", pairedView("    color = tex.y > 0.9 ? vec4(0.0) : l;\n")},
        {"not compiling", pairedView("    color = l + missing;\n")},
        {"no main", "in vec2 tex;\nout vec4 color;\nvoid view() {}\n"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(probeEyeMix(c.text)) << c.what;
    }
}

// Both layouts, the seven modes and both swap settings give 28 stored programs. Each is wrapped
// the same way the scene wraps it before probing.
TEST_F(EyeMixProbeTest, EveryPairedViewIsOneAffineMap) {
    for (int layout : {1, 2}) {
        for (int mode : {1, 2, 3, 8, 9, 10, 11}) {
            for (bool swap : {false, true}) {
                const char* text = storedViewPrograms().text(swap, layout, mode);
                ASSERT_NE(text, nullptr);
                EXPECT_TRUE(probeEyeMix(withPairFetch(withEyeFactorUniform(text))))
                    << "layout " << layout << " mode " << mode << " swap " << swap;
            }
        }
    }
}

// The test sets a framebuffer, an odd viewport (1, 2, 3, 4), an enabled scissor test and a current
// program. It then checks that probing, which draws on its own, restores each of them.
TEST_F(EyeMixProbeTest, LeavesTheBindingsAsTheyWere) {
    const OffscreenTarget out = target(16, 8);
    out.bind();
    glViewport(1, 2, 3, 4);
    glEnable(GL_SCISSOR_TEST);
    const BuiltProgram program = buildProgram(
        {quadVertexSource()}, {"#version 300 es\nprecision mediump float;\nin vec2 tex;\nout vec4 "
                               "color;\nvoid main() { color = vec4(tex, 0.0, 1.0); }\n"});
    ASSERT_TRUE(program.program) << program.log;
    glUseProgram(program.program.get());
    // The target's binding is recorded once, and both the draw and the read bindings are compared
    // with it afterwards.
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);

    ASSERT_TRUE(probeEyeMix(pairedView("    color = l;\n")));
    GLint now = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &now);
    EXPECT_EQ(now, framebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &now);
    EXPECT_EQ(now, framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &now);
    EXPECT_EQ(now, static_cast<GLint>(program.program.get()));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[1], 2);
    EXPECT_EQ(viewport[2], 3);
    EXPECT_EQ(viewport[3], 4);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The test undoes its own state and then checks that neither the probe nor the setup left a GL
    // error pending.
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace nerla::test
