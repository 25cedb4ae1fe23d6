// View values, set-up and the failure paths of the scene.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "gl_fixture.h"
#include "nerla.h"

namespace nerla::test {
namespace {

using Status = CPlaneScene::Status;

// Left half red, right half blue, both flat, so one column tells the view.
SourceImage halvesFrame(int width, int height) {
    SourceImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.at(x, y) = x < width / 2 ? Rgba{220, 40, 40, 255} : Rgba{40, 60, 220, 255};
        }
    }
    return image;
}

class SceneTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        Nerla_SetMessageHook(&SceneTest::onMessage, this);
    }
    void TearDown() override {
        Nerla_SetMessageHook(nullptr, nullptr);
        GlTest::TearDown();
    }

    static void NERLA_CALL onMessage(const char* caption, const char* text, void* user) {
        auto* self = static_cast<SceneTest*>(user);
        self->captions_.emplace_back(caption);
        self->texts_.emplace_back(text);
    }

    std::vector<std::string> captions_;
    std::vector<std::string> texts_;
};

// An eye factor keeps the current mode and its program: only a uniform changes.
TEST_F(SceneTest, EyeFactorValuesKeepTheCurrentModeWithoutABuild) {
    struct {
        int value;
        float factor;
    } const cases[] = {
        {9700, 0.97f}, {10000, 1.0f}, {10300, 1.03f}, {9000, 0.9f}, {20000, 1.5f}, {INT_MAX, 1.5f},
    };
    CPlaneScene scene;
    ASSERT_EQ(scene.Setup(device_), Status::Ok);
    select(scene, 11);
    const uint64_t builds = scene.programBuilds();
    for (const auto& c : cases) {
        select(scene, c.value);
        EXPECT_FLOAT_EQ(scene.eyeFactor(), c.factor) << c.value;
        EXPECT_EQ(scene.viewMode(), 11) << c.value;
        EXPECT_TRUE(scene.hasProgram()) << c.value;
    }
    EXPECT_EQ(scene.programBuilds(), builds);
}

// Programs stay built for their device: going back to a view, choosing the
// view shown, or a new format on the same device compiles nothing.
TEST_F(SceneTest, ViewsBuiltBeforeAreNotBuiltAgain) {
    CPlaneScene scene;
    ASSERT_EQ(scene.Setup(device_), Status::Ok);
    const uint64_t first = scene.programBuilds();
    select(scene, 11);  // an anaglyph: its plain and its eye-pair program
    EXPECT_EQ(scene.programBuilds(), first + 2);
    select(scene, 4);
    EXPECT_EQ(scene.programBuilds(), first + 3);
    for (const int value : {11, 4, 11, 4, NERLA_VIEW_SWAP_OFF, 0}) {
        select(scene, value);
        EXPECT_TRUE(scene.hasProgram()) << value;
    }
    EXPECT_EQ(scene.programBuilds(), first + 3);
    EXPECT_EQ(scene.viewMode(), 0);
    ASSERT_EQ(scene.Setup(device_), Status::Ok);  // the same device again
    EXPECT_EQ(scene.programBuilds(), first + 3);
    select(scene, NERLA_VIEW_SWAP_ON);  // swapped: another program
    EXPECT_EQ(scene.programBuilds(), first + 4);
    EXPECT_TRUE(scene.hasProgram());
}

TEST_F(SceneTest, ValuesOutsideTheDefinedSetsAreIgnored) {
    const SourceImage image = halvesFrame(32, 8);
    FramePlanes frame;
    uploadRgb(frame, image);
    OffscreenTarget out = target(16, 4);
    CPlaneScene scene;
    ASSERT_EQ(scene.Setup(device_), Status::Ok);
    select(scene, 5);
    select(scene, NERLA_VIEW_SWAP_ON);
    const std::vector<uint8_t> before = draw(scene, frame, out);
    for (int value : {-1, INT_MIN, NERLA_VIEW_MODE_END, 665, 668, 8999}) {
        select(scene, value);
        EXPECT_EQ(scene.viewMode(), 5) << value;
        EXPECT_TRUE(scene.swapped()) << value;
        EXPECT_FLOAT_EQ(scene.eyeFactor(), 1.0f) << value;
        EXPECT_EQ(draw(scene, frame, out), before) << value;
    }
    EXPECT_TRUE(captions_.empty());
}

// Side by side at A = 1.03: Blue/Yellow and Green/Magenta go black where
// 0.5 * x * 1.03 + 0.5 > 1; Red/Cyan takes red from the left half and cyan
// from the right one, whose coordinate stops at its own edge there.
TEST_F(SceneTest, BlackBandAtTheRightEdgeOnlyWhereTheFormulaSays) {
    constexpr int kWidth = 200;
    const SourceImage image = halvesFrame(64, 8);
    FramePlanes frame;
    uploadRgb(frame, image);
    OffscreenTarget out = target(kWidth, 4);
    for (int mode : {1, 3, 2}) {
        CPlaneScene scene;
        ASSERT_EQ(scene.Setup(device_), Status::Ok);
        select(scene, mode);
        select(scene, 10300);
        const std::vector<uint8_t> pixels = draw(scene, frame, out);
        int blackColumns = 0;
        for (int x = 0; x < kWidth; ++x) {
            const bool black = channel(pixels, kWidth, x, 1, 0) == 0 &&
                               channel(pixels, kWidth, x, 1, 1) == 0 &&
                               channel(pixels, kWidth, x, 1, 2) == 0;
            const double u = (x + 0.5) / kWidth;
            if (mode != 2) {
                EXPECT_EQ(black, 0.5 * u * 1.03 + 0.5 > 1.0) << "mode " << mode << " x " << x;
            }
            blackColumns += black;
        }
        if (mode == 2) {
            EXPECT_EQ(blackColumns, 0);
            for (const int x : {0, kWidth / 2, kWidth - 1}) {
                EXPECT_NEAR(channel(pixels, kWidth, x, 1, 0), 220, 2) << x;
                EXPECT_NEAR(channel(pixels, kWidth, x, 1, 1), 60, 2) << x;
                EXPECT_NEAR(channel(pixels, kWidth, x, 1, 2), 220, 2) << x;
            }
        } else {
            EXPECT_EQ(blackColumns, 6) << "mode " << mode;  // about 3 % of the width
        }
    }
}

// Each output row is one stripe, whatever the target height: odd rows from
// the top show the first view, even rows the second; swapped, the reverse.
TEST_F(SceneTest, InterlacedStripesAreOneRowEach) {
    const SourceImage image = halvesFrame(32, 8);
    FramePlanes frame;
    uploadRgb(frame, image);
    for (int height : {1080, 37}) {
        OffscreenTarget out = target(4, height);
        for (bool swap : {false, true}) {
            CPlaneScene scene;
            ASSERT_EQ(scene.Setup(device_), Status::Ok);
            select(scene, 12);
            select(scene, swap ? NERLA_VIEW_SWAP_ON : NERLA_VIEW_SWAP_OFF);
            const std::vector<uint8_t> pixels = draw(scene, frame, out);
            int wrong = 0;
            for (int row = 0; row < height; ++row) {
                const bool firstView = (row % 2 == 1) != swap;
                const double red = firstView ? 220 : 40;
                wrong += std::abs(channel(pixels, 4, 1, row, 0) - red) > 2;
            }
            EXPECT_EQ(wrong, 0) << "height " << height << " swap " << swap;
        }
    }
}

TEST_F(SceneTest, CompileFailureShowsTheLogAndDrawsBlack) {
    ViewProgramTable broken = storedViewPrograms();
    broken.swapClear[0][11] = "in vec2 tex;\nout vec4 color;\nvoid main() { color = nothing; }\n";
    const SourceImage image = halvesFrame(32, 8);
    FramePlanes frame;
    uploadRgb(frame, image);
    OffscreenTarget out = target(8, 4);

    CPlaneScene scene(broken);
    ASSERT_EQ(scene.Setup(device_), Status::Ok);
    EXPECT_TRUE(captions_.empty());
    select(scene, 11);
    ASSERT_EQ(captions_.size(), 1u);
    EXPECT_EQ(captions_[0], "");
    EXPECT_NE(texts_[0].find("nothing"), std::string::npos) << texts_[0];
    EXPECT_FALSE(scene.hasProgram());

    const std::vector<uint8_t> pixels = draw(scene, frame, out);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i] + pixels[i + 1] + pixels[i + 2], 0) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 3], 255);
    }
    // Frames, of any planes, do not try the broken view again.
    draw(scene, frame, out);
    EXPECT_EQ(captions_.size(), 1u);

    select(scene, 10300);  // the same broken mode again: one more message
    EXPECT_EQ(captions_.size(), 2u);
    select(scene, 4);
    EXPECT_EQ(captions_.size(), 2u);
    EXPECT_TRUE(scene.hasProgram());
    EXPECT_NEAR(channel(draw(scene, frame, out), 8, 3, 1, 0), 220, 2);
}

// A viewport inside the target (kept aspect): black around it, whatever the
// target held, and the picture inside.
TEST_F(SceneTest, BarsAroundAnInsetViewportAreBlack) {
    const SourceImage image = halvesFrame(32, 8);
    FramePlanes frame;
    uploadRgb(frame, image);
    CPlaneScene scene;
    ASSERT_EQ(scene.Setup(device_), Status::Ok);
    constexpr int kTargetWidth = 16;
    constexpr int kTargetHeight = 8;
    const OffscreenTarget out = target(kTargetWidth, kTargetHeight);
    // Inside, along two edges, and hanging off the bottom left and the top right.
    for (const std::array<int, 4>& inset :
         {std::array<int, 4>{3, 2, 10, 4}, std::array<int, 4>{0, 1, 16, 6},
          std::array<int, 4>{2, 0, 12, 8}, std::array<int, 4>{-4, -2, 12, 6},
          std::array<int, 4>{6, 3, 16, 8}}) {
        const auto [left, bottom, width, height] = inset;
        out.bind();
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(left, bottom, width, height);
        ASSERT_EQ(scene.DrawFrame(device_.get(), &frame), Status::Ok);
        const std::vector<uint8_t> pixels = out.readPixels();
        for (int row = 0; row < kTargetHeight; ++row) {
            const int y = kTargetHeight - 1 - row;  // GL's rows run up
            for (int x = 0; x < kTargetWidth; ++x) {
                const bool inside =
                    x >= left && x < left + width && y >= bottom && y < bottom + height;
                const int sum = channel(pixels, kTargetWidth, x, row, 0) +
                                channel(pixels, kTargetWidth, x, row, 1) +
                                channel(pixels, kTargetWidth, x, row, 2);
                EXPECT_EQ(sum == 0, !inside)
                    << "inset " << left << "," << bottom << " at " << x << "," << y << ": " << sum;
            }
        }
    }
}

// Set up again on a recreated device (as after a lost context) with the view
// the renderer keeps: the view and the layout go on.
TEST_F(SceneTest, SetupShowsTheViewItIsGiven) {
    const SourceImage image = halvesFrame(32, 8);
    CPlaneScene scene;
    scene.SetSourceLayout(SourceLayout::SideBySide);
    ASSERT_EQ(scene.Setup(device_), Status::Ok);
    select(scene, 4);
    ViewValue kept;
    kept.apply(5);
    kept.apply(NERLA_VIEW_SWAP_ON);
    kept.apply(10300);

    auto second = GlDevice::createHeadless();
    ASSERT_TRUE(second && second->makeCurrent());
    OffscreenTarget secondOut = target(8, 4);
    FramePlanes secondFrame;
    uploadRgb(secondFrame, image);
    ASSERT_EQ(scene.Setup(second, FrameFormat::Rgbx, kept), Status::Ok);
    EXPECT_EQ(scene.view(), kept);
    EXPECT_EQ(scene.sourceLayout(), 1);

    secondOut.bind();
    ASSERT_EQ(scene.DrawFrame(second.get(), &secondFrame), Status::Ok);
    const std::vector<uint8_t> pixels = secondOut.readPixels();
    // The right part, swapped: the left half (red), full range.
    EXPECT_NEAR(channel(pixels, 8, 1, 1, 0), 220, 2);
    EXPECT_NEAR(channel(pixels, 8, 6, 1, 2), 40, 2);
    ASSERT_TRUE(device_->makeCurrent());
}

TEST_F(SceneTest, WithoutDeviceTheViewIsOnlyRecorded) {
    const SourceImage image = halvesFrame(32, 8);
    FramePlanes frame;
    uploadRgb(frame, image);
    FramePlanes empty;

    CPlaneScene scene;
    select(scene, 5);
    select(scene, NERLA_VIEW_SWAP_ON);
    select(scene, 9700);
    EXPECT_EQ(scene.viewMode(), 5);
    EXPECT_TRUE(scene.swapped());
    EXPECT_FLOAT_EQ(scene.eyeFactor(), 0.97f);
    EXPECT_FALSE(scene.hasProgram());
    EXPECT_TRUE(captions_.empty());
    EXPECT_EQ(scene.DrawFrame(device_.get(), &frame), Status::NoVertexBuffer);

    EXPECT_EQ(scene.Setup(nullptr), Status::NullArgument);
    ASSERT_EQ(scene.Setup(device_, FrameFormat::I420, scene.view()), Status::Ok);
    EXPECT_EQ(scene.viewMode(), 5);
    EXPECT_TRUE(scene.hasProgram());
    EXPECT_EQ(scene.DrawFrame(nullptr, &frame), Status::NullArgument);
    EXPECT_EQ(scene.DrawFrame(device_.get(), nullptr), Status::NullArgument);
    EXPECT_EQ(scene.DrawFrame(device_.get(), &empty), Status::NullArgument);

    auto other = GlDevice::createHeadless();
    ASSERT_TRUE(other && other->makeCurrent());
    EXPECT_EQ(scene.DrawFrame(device_.get(), &frame), Status::NotCurrent);
    EXPECT_EQ(scene.DrawFrame(other.get(), &frame), Status::WrongDevice);
    ASSERT_TRUE(device_->makeCurrent());
}

// View values come from the application's thread while the presenting
// thread draws with the device current: every frame draws, and the last
// value wins.
TEST_F(SceneTest, ViewValuesFromAnotherThreadWhileFramesDraw) {
    const SourceImage image = halvesFrame(32, 8);
    FramePlanes frame;
    uploadRgb(frame, image);
    OffscreenTarget out = target(8, 4);
    CPlaneScene scene;
    ASSERT_EQ(scene.Setup(device_), Status::Ok);

    std::atomic<bool> done = false;
    std::thread application([&] {
        for (int round = 0; round < 3; ++round) {
            for (int value : {1, 2, 11, NERLA_VIEW_SWAP_ON, 12, 9700, NERLA_VIEW_SWAP_OFF, 6}) {
                select(scene, value);
            }
        }
        select(scene, 4);
        done = true;
    });
    int failed = 0;
    int drawn = 0;
    out.bind();
    while (!done || drawn == 0) {
        failed += scene.DrawFrame(device_.get(), &frame) != Status::Ok;
        ++drawn;
    }
    application.join();
    EXPECT_EQ(failed, 0) << "of " << drawn;
    EXPECT_TRUE(captions_.empty());
    // Mode 4: the left half (red), full range.
    EXPECT_NEAR(channel(draw(scene, frame, out), 8, 4, 1, 0), 220, 2);
}

}  // namespace
}  // namespace nerla::test
