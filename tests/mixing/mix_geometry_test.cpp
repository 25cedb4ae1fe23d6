// Where the mixer puts a layer: the ideal rectangle of a picture in the
// mixing window, a layer placed in percent of it, its quad and its opacity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "video/mixer/mix_geometry.h"

namespace {

using nerla::MixRect;

void expectRect(const std::optional<MixRect>& rect, MixRect expected) {
    ASSERT_TRUE(rect.has_value());
    EXPECT_NEAR(rect->left, expected.left, 1e-5);
    EXPECT_NEAR(rect->top, expected.top, 1e-5);
    EXPECT_NEAR(rect->right, expected.right, 1e-5);
    EXPECT_NEAR(rect->bottom, expected.bottom, 1e-5);
}

TEST(MixGeometry, IdealRectangleFitsThePictureCentred) {
    struct Case {
        double aspect;
        int width, height;
        MixRect expected;
    };
    const Case cases[] = {
        // 16:9 in 4:3: the full width, bars above and below.
        {16.0 / 9.0, 640, 480, {0.0f, 0.125f, 1.0f, 0.875f}},
        // 4:3 in 16:9: the full height, bars left and right.
        {4.0 / 3.0, 1280, 720, {0.125f, 0.0f, 0.875f, 1.0f}},
        // The window's own shape fills it.
        {4.0 / 3.0, 320, 240, {0.0f, 0.0f, 1.0f, 1.0f}},
        // A tall picture in a wide window.
        {0.5, 400, 100, {0.4375f, 0.0f, 0.5625f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspect << " in " << c.width << "x" << c.height);
        expectRect(nerla::idealRect(c.aspect, c.width, c.height), c.expected);
    }
}

TEST(MixGeometry, NoIdealRectangleForAnEmptyWindowOrShape) {
    EXPECT_FALSE(nerla::idealRect(16.0 / 9.0, 0, 480));
    EXPECT_FALSE(nerla::idealRect(16.0 / 9.0, 640, 0));
    EXPECT_FALSE(nerla::idealRect(16.0 / 9.0, -640, 480));
    EXPECT_FALSE(nerla::idealRect(0.0, 640, 480));
    EXPECT_FALSE(nerla::idealRect(std::numeric_limits<double>::quiet_NaN(), 640, 480));
    EXPECT_FALSE(nerla::idealRect(std::numeric_limits<double>::infinity(), 640, 480));
}

TEST(MixGeometry, PlacedInPercentOfTheIdealRectangle) {
    // 16:9 in a 4:3 window.
    const MixRect ideal{0.0f, 0.125f, 1.0f, 0.875f};
    struct Case {
        NerlaRect percent;  // x, y, width, height
        MixRect expected;
    };
    const Case cases[] = {
        // All of it: the ideal rectangle itself, not a third taller.
        {{0, 0, 100, 100}, ideal},
        // Half the size, centred.
        {{0, 0, 50, 50}, {0.25f, 0.3125f, 0.75f, 0.6875f}},
        // Moved right by a quarter of the ideal width, down by a tenth of its height.
        {{25, 10, 50, 50}, {0.5f, 0.3875f, 1.0f, 0.7625f}},
        // Moved left and up.
        {{-50, -50, 100, 100}, {-0.5f, -0.25f, 0.5f, 0.5f}},
        // Twice the size reaches past the window.
        {{0, 0, 200, 200}, {-0.5f, -0.25f, 1.5f, 1.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent.left << "," << c.percent.top << " "
                                        << c.percent.right << "x" << c.percent.bottom);
        expectRect(nerla::placedRect(ideal, c.percent), c.expected);
    }
    EXPECT_FALSE(nerla::placedRect(MixRect{0.5f, 0.0f, 0.5f, 1.0f}, {0, 0, 100, 100}));
    EXPECT_FALSE(nerla::placedRect(MixRect{0.0f, 0.5f, 1.0f, 0.5f}, {0, 0, 100, 100}));
}

TEST(MixGeometry, OpacityClampedFromPercent) {
    struct Case {
        float percent;
        float opacity;
    };
    for (const Case& c : {Case{150.0f, 1.0f}, Case{-10.0f, 0.0f}, Case{50.0f, 0.5f},
                          Case{100.0f, 1.0f}, Case{0.0f, 0.0f}, Case{1e30f, 1.0f},
                          Case{-std::numeric_limits<float>::infinity(), 0.0f}}) {
        SCOPED_TRACE(c.percent);
        const std::optional<float> opacity = nerla::opacityOfPercent(c.percent);
        ASSERT_TRUE(opacity);
        EXPECT_FLOAT_EQ(*opacity, c.opacity);
    }
    EXPECT_FALSE(nerla::opacityOfPercent(std::numeric_limits<float>::quiet_NaN()));
}

TEST(MixGeometry, QuadCornersAndDiffuseAlpha) {
    const auto quad = nerla::quadOf(MixRect{0.0f, 0.125f, 1.0f, 0.875f}, 0.5f);
    // Top-left, bottom-left, top-right, bottom-right in clip space.
    const float expected[4][4] = {
        {-1.0f, 0.75f, 0.0f, 0.0f},
        {-1.0f, -0.75f, 0.0f, 1.0f},
        {1.0f, 0.75f, 1.0f, 0.0f},
        {1.0f, -0.75f, 1.0f, 1.0f},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quad[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(quad[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(quad[i].z, 0.5f);
        EXPECT_FLOAT_EQ(quad[i].tu, expected[i][2]);
        EXPECT_FLOAT_EQ(quad[i].tv, expected[i][3]);
        EXPECT_EQ(quad[i].diffuse, 0x7FFFFFFFu);
    }
    EXPECT_EQ(nerla::diffuseOf(1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(nerla::diffuseOf(0.0f), 0x00FFFFFFu);
}

TEST(MixGeometry, PixelRectangleInWholePercentOfTheVideo) {
    // 1/3 of 640 is 33.3 %: whole percentages only.
    expectRect(nerla::percentOfVideo({213, 0, 640, 240}, 640, 480), {0.33f, 0.0f, 1.0f, 0.5f});
    expectRect(nerla::percentOfVideo({-64, 48, 320, 480}, 640, 480), {-0.1f, 0.1f, 0.5f, 1.0f});
    EXPECT_FALSE(nerla::percentOfVideo({0, 0, 10, 10}, 0, 480));
    EXPECT_FALSE(nerla::percentOfVideo({0, 0, 10, 10}, 640, 0));
    // Large coordinates do not overflow on the way.
    expectRect(nerla::percentOfVideo({0, 0, 2000000000, 1}, 2000000000, 1),
               {0.0f, 0.0f, 1.0f, 1.0f});
}

}  // namespace
