// Frames uploaded as eye pairs draw the same picture as the plain planes in
// every view that reads them, and only those views take them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "gl_fixture.h"
#include "video/eye_mix_probe.h"
#include "video/folded_pairs.h"
#include "video/frame_sampling.h"
#include "video/view_programs.h"

namespace nerla::test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 32;

// Y, U and V planes of a kWidth x kHeight I420 frame: noise, so every texel
// differs from its neighbours, with the eyes' edge columns and rows (where the
// sampler wraps into the other eye) as unlike each other as can be.
struct YuvFrame {
    std::vector<uint8_t> y = std::vector<uint8_t>(kWidth * kHeight);
    std::vector<uint8_t> u = std::vector<uint8_t>(kWidth * kHeight / 4);
    std::vector<uint8_t> v = std::vector<uint8_t>(kWidth * kHeight / 4);
    std::vector<uint8_t> uv = std::vector<uint8_t>(kWidth * kHeight / 2);  // NV12

    YuvFrame() {
        uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<uint8_t>(state >> 24);
        };
        for (int row = 0; row < kHeight; ++row) {
            for (int x = 0; x < kWidth; ++x) {
                const bool edge = x % (kWidth / 2) == 0 || row % (kHeight / 2) == 0;
                y[row * kWidth + x] = edge ? (x < kWidth / 2 ? 235 : 16) : 16 + next() % 220;
            }
        }
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = 16 + next() % 225;
            v[i] = 16 + next() % 225;
            uv[2 * i] = u[i];
            uv[2 * i + 1] = v[i];
        }
    }

    bool upload(FramePlanes& planes, FrameFormat format, EyePairing pairing) const {
        if (format == FrameFormat::Nv12) {
            const PlaneData data[2] = {{y.data(), kWidth}, {uv.data(), kWidth}};
            return planes.upload(format, kWidth, kHeight, data, pairing);
        }
        const PlaneData data[3] = {
            {y.data(), kWidth}, {u.data(), kWidth / 2}, {v.data(), kWidth / 2}};
        return planes.upload(format, kWidth, kHeight, data, pairing);
    }
};

struct Case {
    int layout;
    int mode;
    bool swap;
    FrameFormat format;
    int targetWidth;
    int targetHeight;
};

std::string describe(const Case& c) {
    std::ostringstream out;
    out << (c.layout == 1 ? "sbs" : "tb") << "_mode" << c.mode << (c.swap ? "_swapped" : "")
        << (c.format == FrameFormat::Nv12 ? "_nv12_" : "_i420_") << c.targetWidth << "x"
        << c.targetHeight;
    return out.str();
}

// The largest channel difference between two drawings of `width` columns,
// and where.
std::string worstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                            int width, int& worst) {
    worst = got.size() == want.size() ? 0 : 255;
    size_t worstAt = 0;
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        const int difference = std::abs(got[i] - want[i]);
        if (difference > worst) {
            worst = difference;
            worstAt = i / 4;
        }
    }
    std::ostringstream where;
    where << "at (" << worstAt % width << ", " << worstAt / width << ")";
    return where.str();
}

class PairsFixture : public GlTest {
  protected:
    // Sets `scene` up on the device for frames in `format` laid out as
    // `layout`, showing `mode`, folded on the CPU or by the GL program.
    void setUpView(CPlaneScene& scene, bool cpuFold, int layout, FrameFormat format, int mode,
                   bool swap = false) {
        scene.SetCpuFold(cpuFold);
        scene.SetSourceLayout(static_cast<SourceLayout>(layout));
        ASSERT_EQ(scene.Setup(device_, format), CPlaneScene::Status::Ok);
        select(scene, mode);
        select(scene, swap ? NERLA_VIEW_SWAP_ON : NERLA_VIEW_SWAP_OFF);
    }

    // Draws the frame plain and paired through `scene`, whose view must take
    // pairs; the worst difference goes to `worst`.
    std::string comparePlainAndPaired(CPlaneScene& scene, FrameFormat format, int layout,
                                      int targetWidth, int targetHeight, int& worst,
                                      ColorMatrix matrix = ColorMatrix::Bt709,
                                      ColorRange range = ColorRange::Video) {
        worst = 255;
        const EyePairing pairing = scene.eyePairing(format, kWidth, kHeight);
        if (pairing != (layout == 1 ? EyePairing::SideBySide : EyePairing::TopBottom)) {
            return "the view does not take pairs";
        }
        const YuvFrame source;
        FramePlanes plain;
        FramePlanes paired;
        if (!source.upload(plain, format, EyePairing::None) ||
            !source.upload(paired, format, pairing) || paired.pairing() != pairing) {
            return "upload failed";
        }
        for (FramePlanes* planes : {&plain, &paired}) {
            planes->setColorMatrix(matrix);
            planes->setColorRange(range);
        }
        const OffscreenTarget out = target(targetWidth, targetHeight);
        const std::vector<uint8_t> want = draw(scene, plain, out);
        const std::vector<uint8_t> got = draw(scene, paired, out);
        return worstDifference(got, want, targetWidth, worst);
    }
};

class EyePairsTest : public PairsFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(EyePairsTest, SamePictureAsThePlainPlanes) {
    const Case c = GetParam();
    CPlaneScene scene;
    // The folded program; the CPU's fold is tested below.
    ASSERT_NO_FATAL_FAILURE(setUpView(scene, false, c.layout, c.format, c.mode, c.swap));
    int worst = 0;
    const std::string where =
        comparePlainAndPaired(scene, c.format, c.layout, c.targetWidth, c.targetHeight, worst);
    EXPECT_LE(worst, 1) << where;
}

std::vector<Case> pairedViews() {
    std::vector<Case> cases;
    for (int layout : {1, 2}) {
        for (int mode : {1, 2, 3, 8, 9, 10, 11}) {
            for (bool swap : {false, true}) {
                // Larger than the eyes, then smaller.
                cases.push_back({layout, mode, swap, FrameFormat::I420, 80, 48});
                cases.push_back({layout, mode, swap, FrameFormat::Nv12, 24, 12});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Anaglyphs, EyePairsTest, ::testing::ValuesIn(pairedViews()),
                         [](const auto& test) { return describe(test.param); });

// Pairs folded on the CPU: within a level of the picture filtered exactly
// (in double precision, from the plain planes, each eye within its own part)
// and mixed by the view. GL's filter rounds each fetched texel to 8 bits, which
// moves noise frames by up to a few levels, so GL is not the reference here.
class CpuFoldTest : public PairsFixture, public ::testing::WithParamInterface<Case> {
  protected:
    static std::vector<uint8_t> exactPicture(const Case& c, const FoldedWeights& w) {
        // Y in one image's red; U and V in another's red and green.
        const YuvFrame frame;
        SourceImage luma(kWidth, kHeight);
        SourceImage chroma(kWidth / 2, kHeight / 2);
        for (int j = 0; j < kHeight; ++j) {
            for (int i = 0; i < kWidth; ++i) {
                luma.at(i, j).r = frame.y[j * kWidth + i];
            }
        }
        for (int j = 0; j < kHeight / 2; ++j) {
            for (int i = 0; i < kWidth / 2; ++i) {
                chroma.at(i, j).r = frame.u[j * kWidth / 2 + i];
                chroma.at(i, j).g = frame.v[j * kWidth / 2 + i];
            }
        }
        std::vector<uint8_t> picture(static_cast<size_t>(c.targetWidth) * c.targetHeight * 4);
        for (int row = 0; row < c.targetHeight; ++row) {
            for (int x = 0; x < c.targetWidth; ++x) {
                const double tx = (x + 0.5) / c.targetWidth;
                const double ty = (row + 0.5) / c.targetHeight;
                // Each eye's place in the frame.
                const double eyes[2][2] = {
                    {c.layout == 1 ? 0.5 * tx : tx, c.layout == 1 ? ty : 0.5 * ty},
                    {c.layout == 1 ? 0.5 * tx + 0.5 : tx, c.layout == 1 ? ty : 0.5 * ty + 0.5}};
                // Each eye's part of the frame: it is read within it.
                const std::array<double, 4> parts[2] = {
                    {0, 0, c.layout == 1 ? 0.5 : 1.0, c.layout == 1 ? 1.0 : 0.5},
                    {c.layout == 1 ? 0.5 : 0.0, c.layout == 1 ? 0.0 : 0.5, 1, 1}};
                double inputs[7];
                for (int eye = 0; eye < 2; ++eye) {
                    const Rgba uv = chroma.sampleWithin(eyes[eye][0], eyes[eye][1], parts[eye]);
                    inputs[eye] =
                        luma.sampleWithin(eyes[eye][0], eyes[eye][1], parts[eye]).r / 255.0;
                    inputs[2 + 2 * eye] = uv.r / 255.0;
                    inputs[3 + 2 * eye] = uv.g / 255.0;
                }
                inputs[6] = 1.0;
                for (int channel = 0; channel < 4; ++channel) {
                    double value = 0.0;
                    for (int k = 0; k < 7; ++k) {
                        value += w[k * 4 + channel] * inputs[k];
                    }
                    picture[(static_cast<size_t>(row) * c.targetWidth + x) * 4 + channel] =
                        static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
                }
            }
        }
        return picture;
    }
};

TEST_P(CpuFoldTest, WithinALevelOfExactFiltering) {
    const Case c = GetParam();
    const char* text = storedViewPrograms().text(c.swap, c.layout, c.mode);
    ASSERT_NE(text, nullptr);
    const std::optional<EyeMix> mix = probeEyeMix(withPairFetch(withEyeFactorUniform(text)));
    ASSERT_TRUE(mix) << describe(c);
    const FoldedWeights weights = foldWeights(
        *mix, frameColorMatrix(SamplingKind::EyePairs, ColorMatrix::Bt709, ColorRange::Video, {}));

    CPlaneScene scene;
    ASSERT_NO_FATAL_FAILURE(setUpView(scene, true, c.layout, c.format, c.mode, c.swap));
    const EyePairing pairing = scene.eyePairing(c.format, kWidth, kHeight);
    ASSERT_NE(pairing, EyePairing::None);
    FramePlanes paired;
    ASSERT_TRUE(YuvFrame().upload(paired, c.format, pairing));
    const std::vector<uint8_t> got = draw(scene, paired, target(c.targetWidth, c.targetHeight));
    int worst = 0;
    const std::string where = worstDifference(got, exactPicture(c, weights), c.targetWidth, worst);
    EXPECT_LE(worst, 1) << where;
}

INSTANTIATE_TEST_SUITE_P(Anaglyphs, CpuFoldTest, ::testing::ValuesIn(pairedViews()),
                         [](const auto& test) { return describe(test.param); });
// Pictures this large share their rows with the fold's worker thread (the
// second one unevenly, and with columns past the last group of four).
INSTANTIATE_TEST_SUITE_P(SharedWithTheWorker, CpuFoldTest,
                         ::testing::Values(Case{1, 11, false, FrameFormat::I420, 384, 216},
                                           Case{2, 9, true, FrameFormat::Nv12, 322, 241}),
                         [](const auto& test) { return describe(test.param); });

// Window-system buffers keep their top row first, framebuffer objects GL's
// bottom one: the folded picture is the same in both (and upright, as
// CpuFoldTest checks it in offscreen targets).
TEST_F(PairsFixture, CpuFoldUprightInWindowBuffersAndOffscreenTargets) {
    constexpr int width = 96;
    constexpr int height = 40;
    CPlaneScene scene;
    ASSERT_NO_FATAL_FAILURE(setUpView(scene, true, 1, FrameFormat::I420, 11));
    const EyePairing pairing = scene.eyePairing(FrameFormat::I420, kWidth, kHeight);
    ASSERT_NE(pairing, EyePairing::None);
    FramePlanes paired;
    ASSERT_TRUE(YuvFrame().upload(paired, FrameFormat::I420, pairing));
    const std::vector<uint8_t> offscreen = draw(scene, paired, target(width, height));

    // A pbuffer's colour buffer is a window-system one.
    const EglContext& context = device_->drawing();
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    const EGLSurface surface = eglCreatePbufferSurface(context.display(), context.config(), size);
    ASSERT_NE(surface, EGL_NO_SURFACE) << std::hex << eglGetError();
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    if (eglMakeCurrent(context.display(), surface, surface, context.handle())) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        EXPECT_EQ(scene.DrawFrame(device_.get(), &paired), CPlaneScene::Status::Ok);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    } else {
        ADD_FAILURE() << "the pbuffer cannot be made current: " << std::hex << eglGetError();
    }
    EXPECT_TRUE(device_->makeCurrent());
    eglDestroySurface(context.display(), surface);

    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                differing += channel(offscreen, width, x, y, c) !=
                             channel(bottomUp, width, x, height - 1 - y, c);
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// Paired frames fill their textures when first drawn through GL: also when
// the frame before them was paired but never drawn, and the textures still
// have a plain frame's shapes.
TEST_F(PairsFixture, PairsNotDrawnLeaveTheNextOnesTheirTextures) {
    CPlaneScene scene;
    ASSERT_NO_FATAL_FAILURE(setUpView(scene, false, 2, FrameFormat::Nv12, 10));
    const EyePairing pairing = scene.eyePairing(FrameFormat::Nv12, kWidth, kHeight);
    ASSERT_EQ(pairing, EyePairing::TopBottom);
    const YuvFrame source;
    const OffscreenTarget out = target(48, 20);
    FramePlanes plain;
    ASSERT_TRUE(source.upload(plain, FrameFormat::Nv12, EyePairing::None));
    const std::vector<uint8_t> want = draw(scene, plain, out);

    struct Step {
        EyePairing pairing;
        bool drawn;
    };
    FramePlanes planes;
    int step = 0;
    for (const Step& next :
         {Step{EyePairing::None, true}, Step{pairing, false}, Step{pairing, true},
          Step{EyePairing::None, true}, Step{pairing, true}}) {
        ASSERT_TRUE(source.upload(planes, FrameFormat::Nv12, next.pairing));
        if (next.drawn) {
            int worst = 0;
            const std::string where = worstDifference(draw(scene, planes, out), want, 48, worst);
            EXPECT_LE(worst, 1) << "step " << step << ": " << where;
        }
        ++step;
    }
}

// Every paired view reads its eyes without testing the coordinate's half.
TEST(EyePairPrograms, EyeCallsReadTheEyesDirectly) {
    for (const Case& c : pairedViews()) {
        const char* text = storedViewPrograms().text(c.swap, c.layout, c.mode);
        ASSERT_NE(text, nullptr);
        const std::string paired = withPairFetch(withEyeFactorUniform(text));
        EXPECT_NE(paired.find("    fetchPairs(tex);\n"), std::string::npos) << describe(c);
        for (const char* read : {"frame(", "frameInColumns(", "frameInRows("}) {
            EXPECT_EQ(paired.find(read), std::string::npos) << describe(c) << "\n" << paired;
        }
        EXPECT_NE(paired.find("firstEye()"), std::string::npos) << describe(c);
        EXPECT_NE(paired.find("secondEye()"), std::string::npos) << describe(c);
    }
    EXPECT_EQ(withPairFetch("void helper() {}\n"), "");
}

TEST_F(GlTest, OnlyViewsReadingBothEyesAtOnePlaceTakePairs) {
    CPlaneScene scene;
    scene.SetSourceLayout(SourceLayout::SideBySide);
    ASSERT_EQ(scene.Setup(device_, FrameFormat::I420), CPlaneScene::Status::Ok);
    select(scene, 11);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::SideBySide);
    EXPECT_EQ(scene.eyePairing(FrameFormat::Nv12, 64, 32), EyePairing::SideBySide);
    // Planes that do not halve evenly, RGB frames.
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 66, 32), EyePairing::None);
    EXPECT_EQ(scene.eyePairing(FrameFormat::Rgbx, 64, 32), EyePairing::None);
    // An eye factor moves the second eye's coordinate.
    select(scene, 9700);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::None);
    select(scene, 10000);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::SideBySide);
    // Coordinates past the frame read the other eye there.
    scene.SetTexExtent(2.0f, 1.0f);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::None);
    scene.SetTexExtent(1.0f, 1.0f);
    // One eye, the whole frame, interlaced rows: no pairs.
    for (int mode : {0, 4, 5, 6, 7, 12}) {
        select(scene, mode);
        EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::None) << mode;
    }
    scene.SetSourceLayout(SourceLayout::TopBottom);
    select(scene, 2);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::TopBottom);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 30), EyePairing::None);
    scene.SetSourceLayout(SourceLayout::SingleView);
    select(scene, 2);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::None);

    // Planes that refuse a pairing keep the frame they had.
    FramePlanes planes;
    const YuvFrame source;
    ASSERT_TRUE(source.upload(planes, FrameFormat::I420, EyePairing::None));
    const std::vector<uint8_t> odd(66 * 32, 100);
    const PlaneData data[3] = {{odd.data(), 66}, {odd.data(), 33}, {odd.data(), 33}};
    EXPECT_FALSE(planes.upload(FrameFormat::I420, 66, 32, data, EyePairing::SideBySide));
    EXPECT_EQ(planes.width(), kWidth);
    EXPECT_EQ(planes.pairing(), EyePairing::None);
}

// Paired planes are not drawn by a view that left the pairs behind: the
// caller uploads the frame again.
TEST_F(GlTest, PairedPlanesAfterTheViewChangedAreRefused) {
    CPlaneScene scene;
    scene.SetSourceLayout(SourceLayout::SideBySide);
    ASSERT_EQ(scene.Setup(device_, FrameFormat::I420), CPlaneScene::Status::Ok);
    select(scene, 11);
    FramePlanes planes;
    const YuvFrame source;
    ASSERT_TRUE(source.upload(planes, FrameFormat::I420, EyePairing::SideBySide));
    const OffscreenTarget out = target(16, 8);
    out.bind();
    EXPECT_EQ(scene.DrawFrame(device_.get(), &planes), CPlaneScene::Status::Ok);
    for (int value : {9700, 4}) {
        select(scene, value);
        EXPECT_EQ(scene.DrawFrame(device_.get(), &planes), CPlaneScene::Status::WrongPlanes)
            << value;
    }
    select(scene, 10000);
    scene.SetSourceLayout(SourceLayout::TopBottom);
    select(scene, 11);
    EXPECT_EQ(scene.DrawFrame(device_.get(), &planes), CPlaneScene::Status::WrongPlanes);
    ASSERT_TRUE(source.upload(planes, FrameFormat::I420, EyePairing::None));
    EXPECT_EQ(scene.DrawFrame(device_.get(), &planes), CPlaneScene::Status::Ok);
}

// Pairs take the frame's colour matrix and range and the colour controls
// the same way as the plain planes.
TEST_F(PairsFixture, SamePictureUnderEveryColourSetting) {
    const struct {
        ColorMatrix matrix;
        ColorRange range;
        ColorControls controls;
    } settings[] = {
        {ColorMatrix::Bt601, ColorRange::Video, {12.0f, 1.15f, 20.0f, 1.3f}},
        {ColorMatrix::Bt2020, ColorRange::Full, {-8.0f, 0.9f, -35.0f, 0.6f}},
        {ColorMatrix::Bt709, ColorRange::Full, {}},
    };
    for (int layout : {1, 2}) {
        for (int mode : {2, 11}) {
            for (const auto& s : settings) {
                CPlaneScene scene;
                scene.SetCpuFold(false);
                scene.SetSourceLayout(static_cast<SourceLayout>(layout));
                ASSERT_EQ(scene.Setup(device_, FrameFormat::I420), CPlaneScene::Status::Ok);
                select(scene, mode);
                scene.SetColorControls(s.controls);
                int worst = 0;
                const std::string where = comparePlainAndPaired(scene, FrameFormat::I420, layout,
                                                                80, 48, worst, s.matrix, s.range);
                EXPECT_LE(worst, 1) << "layout " << layout << " mode " << mode << " matrix "
                                    << static_cast<int>(s.matrix) << " range "
                                    << static_cast<int>(s.range) << ": " << where;
            }
        }
    }
}

// A view whose colour is not one affine map of its eyes keeps its own
// program for the pairs.
TEST_F(PairsFixture, AViewThatIsNotOneMapDrawsPairsThroughItsOwnProgram) {
    ViewProgramTable table = storedViewPrograms();
    table.swapClear[0][11] =
        "in vec2 tex;\nout vec4 color;\n\nvoid main() {\n"
        "    vec4 l = frameInColumns(vec2(0.5 * tex.x, tex.y), 0.0, 0.5);\n"
        "    vec4 r = frameInColumns(vec2(0.5 * tex.x *_The_Value_Of_A_Is_Set_Here_ + 0.5, tex.y), "
        "0.5, 1.0);\n"
        "    color = vec4(max(l.rgb, r.rgb), 1.0);\n}\n";
    CPlaneScene scene(table);
    scene.SetSourceLayout(SourceLayout::SideBySide);
    ASSERT_EQ(scene.Setup(device_, FrameFormat::I420), CPlaneScene::Status::Ok);
    select(scene, 11);
    int worst = 0;
    const std::string where = comparePlainAndPaired(scene, FrameFormat::I420, 1, 80, 48, worst);
    EXPECT_LE(worst, 1) << where;
}

}  // namespace
}  // namespace nerla::test
