// Frames uploaded as eye pairs draw the same picture as the plain planes in
// every view that reads them, and only those views take them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "gl_fixture.h"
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

class EyePairsTest : public GlTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EyePairsTest, SamePictureAsThePlainPlanes) {
    const Case c = GetParam();
    const YuvFrame source;
    CPlaneScene scene;
    scene.SetSourceLayout(static_cast<SourceLayout>(c.layout));
    ASSERT_EQ(scene.Setup(device_, c.format), CPlaneScene::Status::Ok);
    scene.SelectView(c.mode);
    scene.SelectView(c.swap ? CPlaneScene::kSwapOn : CPlaneScene::kSwapOff);
    const EyePairing pairing = scene.eyePairing(c.format, kWidth, kHeight);
    ASSERT_EQ(pairing, c.layout == 1 ? EyePairing::SideBySide : EyePairing::TopBottom);

    FramePlanes plain;
    FramePlanes paired;
    ASSERT_TRUE(source.upload(plain, c.format, EyePairing::None));
    ASSERT_TRUE(source.upload(paired, c.format, pairing));
    EXPECT_EQ(paired.pairing(), pairing);
    const OffscreenTarget out = target(c.targetWidth, c.targetHeight);
    const std::vector<uint8_t> want = draw(scene, plain, out);
    const std::vector<uint8_t> got = draw(scene, paired, out);
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    int worstAt = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const int difference = std::abs(got[i] - want[i]);
        if (difference > worst) {
            worst = difference;
            worstAt = static_cast<int>(i / 4);
        }
    }
    EXPECT_LE(worst, 1) << "at (" << worstAt % c.targetWidth << ", " << worstAt / c.targetWidth
                        << ")";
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

// Every paired view reads its eyes without testing the coordinate's half.
TEST(EyePairPrograms, EyeCallsReadTheEyesDirectly) {
    for (const Case& c : pairedViews()) {
        const char* text = storedViewPrograms().text(c.swap, c.layout, c.mode);
        ASSERT_NE(text, nullptr);
        const std::string paired = withPairFetch(withEyeFactorUniform(text));
        EXPECT_NE(paired.find("    fetchPairs(tex);\n"), std::string::npos) << describe(c);
        EXPECT_EQ(paired.find("frame("), std::string::npos) << describe(c) << "\n" << paired;
        EXPECT_NE(paired.find("firstEye()"), std::string::npos) << describe(c);
        EXPECT_NE(paired.find("secondEye()"), std::string::npos) << describe(c);
    }
    EXPECT_EQ(withPairFetch("void helper() {}\n"), "");
}

TEST_F(GlTest, OnlyViewsReadingBothEyesAtOnePlaceTakePairs) {
    CPlaneScene scene;
    scene.SetSourceLayout(SourceLayout::SideBySide);
    ASSERT_EQ(scene.Setup(device_, FrameFormat::I420), CPlaneScene::Status::Ok);
    scene.SelectView(11);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::SideBySide);
    EXPECT_EQ(scene.eyePairing(FrameFormat::Nv12, 64, 32), EyePairing::SideBySide);
    // Planes that do not halve evenly, RGB frames.
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 66, 32), EyePairing::None);
    EXPECT_EQ(scene.eyePairing(FrameFormat::Rgbx, 64, 32), EyePairing::None);
    // An eye factor moves the second eye's coordinate.
    scene.SelectView(9700);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::None);
    scene.SelectView(10000);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::SideBySide);
    // Coordinates past the frame read the other eye there.
    scene.SetTexExtent(2.0f, 1.0f);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::None);
    scene.SetTexExtent(1.0f, 1.0f);
    // One eye, the whole frame, interlaced rows: no pairs.
    for (int mode : {0, 4, 5, 6, 7, 12}) {
        scene.SelectView(mode);
        EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::None) << mode;
    }
    scene.SetSourceLayout(SourceLayout::TopBottom);
    scene.SelectView(2);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 32), EyePairing::TopBottom);
    EXPECT_EQ(scene.eyePairing(FrameFormat::I420, 64, 30), EyePairing::None);
    scene.SetSourceLayout(SourceLayout::SingleView);
    scene.SelectView(2);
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
    scene.SelectView(11);
    FramePlanes planes;
    const YuvFrame source;
    ASSERT_TRUE(source.upload(planes, FrameFormat::I420, EyePairing::SideBySide));
    const OffscreenTarget out = target(16, 8);
    out.bind();
    EXPECT_EQ(scene.DrawFrame(device_.get(), &planes), CPlaneScene::Status::Ok);
    for (int value : {9700, 4}) {
        scene.SelectView(value);
        EXPECT_EQ(scene.DrawFrame(device_.get(), &planes), CPlaneScene::Status::WrongPlanes)
            << value;
    }
    scene.SelectView(10000);
    scene.SetSourceLayout(SourceLayout::TopBottom);
    scene.SelectView(11);
    EXPECT_EQ(scene.DrawFrame(device_.get(), &planes), CPlaneScene::Status::WrongPlanes);
    ASSERT_TRUE(source.upload(planes, FrameFormat::I420, EyePairing::None));
    EXPECT_EQ(scene.DrawFrame(device_.get(), &planes), CPlaneScene::Status::Ok);
}

}  // namespace
}  // namespace nerla::test
