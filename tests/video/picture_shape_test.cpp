// The shape each view mode shows a frame at, at the edges of the packing
// rules, without GL.
#include <gtest/gtest.h>

#include <array>

#include "nerla.h"
#include "video/picture_shape.h"

namespace nerla::test {
namespace {

TEST(PictureShape, PackedViewsAtTheFramesShapeOrHalfOrTwiceOfIt) {
    struct {
        double frame;
        int layout;
        int mode;
        double shown;
    } const cases[] = {
        // Side by side: squeezed below 2.5 times as wide as high, full from there.
        {16.0 / 9, 1, NERLA_VIEW_DUBOIS, 16.0 / 9},
        {2.49, 1, NERLA_VIEW_LEFT, 2.49},
        {2.5, 1, NERLA_VIEW_LEFT, 1.25},
        {32.0 / 9, 1, NERLA_VIEW_RIGHT, 16.0 / 9},
        // Top/bottom: squeezed above 1.2 times as wide as high, full up to it.
        {16.0 / 9, 2, NERLA_VIEW_RED_CYAN, 16.0 / 9},
        {1.21, 2, NERLA_VIEW_LEFT, 1.21},
        {1.2, 2, NERLA_VIEW_LEFT, 2.4},
        {8.0 / 9, 2, NERLA_VIEW_INTERLACED, 16.0 / 9},
        // A single view is the frame.
        {2.5, 3, NERLA_VIEW_DUBOIS, 2.5},
        {1.0, 3, NERLA_VIEW_RIGHT, 1.0},
        // Original: the frame as stored, whatever its packing.
        {32.0 / 9, 1, NERLA_VIEW_ORIGINAL, 32.0 / 9},
        {8.0 / 9, 2, NERLA_VIEW_ORIGINAL, 8.0 / 9},
        // Output: two views beside each other, or one above the other.
        {16.0 / 9, 1, NERLA_VIEW_SIDE_BY_SIDE, 32.0 / 9},
        {32.0 / 9, 1, NERLA_VIEW_SIDE_BY_SIDE, 32.0 / 9},
        {16.0 / 9, 1, NERLA_VIEW_TOP_BOTTOM, 8.0 / 9},
        {8.0 / 9, 2, NERLA_VIEW_TOP_BOTTOM, 8.0 / 9},
        {16.0 / 9, 3, NERLA_VIEW_SIDE_BY_SIDE, 32.0 / 9},
        // No shape known: the area's.
        {0.0, 1, NERLA_VIEW_DUBOIS, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(pictureAspect(c.frame, c.layout, c.mode), c.shown)
            << c.frame << " layout " << c.layout << " mode " << c.mode;
    }
}

TEST(PictureShape, FitsWholeAndCentredWithBars) {
    using Rect = std::array<int, 4>;
    EXPECT_EQ(fitAspect(0, 0, 160, 160, 16.0 / 9), (Rect{0, 35, 160, 90}));
    EXPECT_EQ(fitAspect(0, 0, 90, 160, 16.0 / 9), (Rect{0, 54, 90, 51}));
    EXPECT_EQ(fitAspect(10, 20, 320, 90, 16.0 / 9), (Rect{90, 20, 160, 90}));
    EXPECT_EQ(fitAspect(0, 0, 64, 48, 0.0), (Rect{0, 0, 64, 48}));
}

}  // namespace
}  // namespace nerla::test
