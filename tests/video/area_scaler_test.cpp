// The picture scaler of the virtual camera feed: area averages when
// shrinking, linear blends when enlarging, rows turned over on request.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "video/area_scaler.h"

using nerla::AreaScaler;

namespace {

using Picture = std::vector<uint8_t>;

// Fills the target with 0x5A before scaling, so any byte the scaler does not write keeps that
// value. None of the uniform test's expected values (0, 77, 200, 255) equals it, so a gap would
// show there.
Picture scaled(const Picture& source, int w, int h, int targetW, int targetH, bool turnOver) {
    Picture target(static_cast<size_t>(targetW) * targetH * 4, 0x5A);
    AreaScaler(w, h, targetW, targetH).scale(source.data(), target.data(), turnOver);
    return target;
}

// Pictures are four bytes per pixel with rows of exactly width * 4 bytes and no padding. The index
// is widened to size_t before multiplying, so large pictures cannot overflow int.
uint8_t at(const Picture& picture, int width, int x, int y, int channel) {
    return picture[(static_cast<size_t>(y) * width + x) * 4 + channel];
}

struct Sizes {
    int w, h, targetW, targetH;
};

TEST(AreaScaler, UniformPictureStaysUniformAtAnySize) {
    // The cases cover enlarging, shrinking, a 1x1 source or target, ratios that are not whole, and
    // a change in only one dimension (100x100 to 100x37).
    const Sizes cases[] = {{320, 240, 640, 480},   {640, 480, 320, 240}, {1, 1, 640, 480},
                           {640, 480, 1, 1},       {7, 5, 3, 11},        {3, 11, 7, 5},
                           {1920, 1080, 640, 480}, {100, 100, 100, 37}};
    for (const Sizes& s : cases) {
        Picture source(static_cast<size_t>(s.w) * s.h * 4);
        for (size_t i = 0; i < source.size(); i += 4) {
            source[i] = 0;
            source[i + 1] = 77;
            source[i + 2] = 200;
            source[i + 3] = 255;
        }
        const Picture target = scaled(source, s.w, s.h, s.targetW, s.targetH, false);
        // Weights that sum to one give back the input value, so a weighting or rounding error
        // shows up as a byte off by one.
        for (size_t i = 0; i < target.size(); i += 4) {
            ASSERT_EQ(target[i], 0) << s.w << "x" << s.h << " to " << s.targetW << "x" << s.targetH;
            ASSERT_EQ(target[i + 1], 77);
            ASSERT_EQ(target[i + 2], 200);
            ASSERT_EQ(target[i + 3], 255);
        }
    }
}

TEST(AreaScaler, HalvingAveragesEachTwoByTwoBlock) {
    const int w = 8, h = 6;
    Picture source(static_cast<size_t>(w) * h * 4);
    // Bytes stay below 256: the largest is 7 * 20 + 5 * 8 + 3 = 183, so no value wraps.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                source[(static_cast<size_t>(y) * w + x) * 4 + c] =
                    static_cast<uint8_t>(x * 20 + y * 8 + c);
            }
        }
    }
    const Picture target = scaled(source, w, h, w / 2, h / 2, false);
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            for (int c = 0; c < 4; ++c) {
                const int sum =
                    at(source, w, 2 * x, 2 * y, c) + at(source, w, 2 * x + 1, 2 * y, c) +
                    at(source, w, 2 * x, 2 * y + 1, c) + at(source, w, 2 * x + 1, 2 * y + 1, c);
                // Each block sums to a multiple of 4: the averages are whole.
                EXPECT_EQ(at(target, w / 2, x, y, c), (sum + 2) / 4) << x << "," << y << "," << c;
            }
        }
    }
}

TEST(AreaScaler, ShrinkingWeighsPixelsByTheAreaTheyCover) {
    // Three pixels onto two: each target pixel covers one and a half.
    const Picture source = {0, 0, 0, 0, 90, 90, 90, 90, 180, 180, 180, 180};
    // The source is 3x1 with all four channels of a pixel set alike, so only the first channel of
    // each target pixel is checked.
    const Picture target = scaled(source, 3, 1, 2, 1, false);
    EXPECT_EQ(target[0], 30);   // (0 + 90 / 2) / 1.5
    EXPECT_EQ(target[4], 150);  // (90 / 2 + 180) / 1.5
}

TEST(AreaScaler, ShrinkingKeepsTheMeanBrightness) {
    std::mt19937 random(7);
    const int w = 1000, h = 3;
    Picture source(static_cast<size_t>(w) * h * 4);
    for (auto& byte : source) {
        byte = static_cast<uint8_t>(random());
    }
    // 1000 to 333 columns is not a whole ratio, so target pixels take fractional parts of source
    // pixels at both ends. The 0.6 margin leaves room for per-pixel rounding over the 1332 bytes,
    // alpha included.
    const Picture target = scaled(source, w, h, 333, 1, false);
    const double sourceMean = std::accumulate(source.begin(), source.end(), 0.0) / source.size();
    const double targetMean = std::accumulate(target.begin(), target.end(), 0.0) / target.size();
    EXPECT_NEAR(targetMean, sourceMean, 0.6);
}

TEST(AreaScaler, DoublingBlendsNeighboursThreeToOne) {
    // Target pixel i sits at source position i / 2 - 1/4: a quarter of the
    // way from one source centre to the next, edges held.
    const int w = 6;
    const uint8_t ramp[w] = {0, 40, 80, 200, 120, 16};
    Picture source(static_cast<size_t>(w) * 4);
    for (int x = 0; x < w; ++x) {
        source[static_cast<size_t>(x) * 4] = ramp[x];
    }
    // One source row becomes two target rows; both must match, since the vertical blend only mixes
    // the row with itself.
    const Picture target = scaled(source, w, 1, 2 * w, 2, false);
    for (int i = 0; i < 2 * w; ++i) {
        const int k = i / 2;
        // Even target pixels blend with the left neighbour and odd ones with the right, clamped at
        // the edges. For example, i = 7 gives k = 3 and neighbour 4, so 0.75 * 200 + 0.25 * 120 =
        // 180.
        const int neighbour = i % 2 == 0 ? std::max(k - 1, 0) : std::min(k + 1, w - 1);
        const double expected = 0.75 * ramp[k] + 0.25 * ramp[neighbour];
        for (int row = 0; row < 2; ++row) {
            EXPECT_NEAR(at(target, 2 * w, i, row, 0), expected, 0.5) << i;
        }
    }
}

TEST(AreaScaler, TurningOverReversesTheRowsAndNothingElse) {
    std::mt19937 random(3);
    const Sizes cases[] = {{320, 240, 640, 480}, {64, 48, 20, 30}, {5, 5, 5, 9}};
    for (const Sizes& s : cases) {
        Picture source(static_cast<size_t>(s.w) * s.h * 4);
        for (auto& byte : source) {
            byte = static_cast<uint8_t>(random());
        }
        // Both results come from the same random source, so any difference outside the row order
        // would fail the comparison.
        const Picture upright = scaled(source, s.w, s.h, s.targetW, s.targetH, false);
        const Picture over = scaled(source, s.w, s.h, s.targetW, s.targetH, true);
        const size_t stride = static_cast<size_t>(s.targetW) * 4;
        for (int y = 0; y < s.targetH; ++y) {
            // Row y of the upright picture must equal row targetH - 1 - y of the turned one, byte
            // for byte, whether the scale shrinks, enlarges or changes only the height.
            ASSERT_TRUE(std::equal(upright.begin() + y * stride, upright.begin() + (y + 1) * stride,
                                   over.begin() + (s.targetH - 1 - y) * stride))
                << "row " << y << " of " << s.targetW << "x" << s.targetH;
        }
    }
}

}  // namespace
