// Frames whose two eyes are each one flat colour, drawn larger than they are
// through every view, on the GL path and the CPU fold: each pixel shows its
// view's formula on full-range values, black 0 and white 255, and no pixel
// (the outer edges included) takes anything of the other eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "gl_fixture.h"

namespace nerla::test {
namespace {

// The target is larger than the frame in both directions, so every view is drawn enlarged, with
// each pixel filtered from more than one texel.
constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr int kTargetWidth = 80;
constexpr int kTargetHeight = 48;

// These are 8-bit code values, kept as ints so that the offsets below (-16, -128) stay signed.
struct Ycc {
    int y, cb, cr;
};

using Rgb = std::array<double, 3>;

// Full-range RGB 0..1 of a BT.709 Y'CbCr triple.
Rgb rgbOf(const Ycc& c, ColorRange range) {
    // Worked example with red in video range, {81, 90, 240}: y = 65/219 = 0.297, pb = -38/224 =
    // -0.170 and pr = 112/224 = 0.5. That gives r = 0.297 + 1.575 * 0.5 = 1.084 and b = 0.297 +
    // 1.856 * -0.170 = -0.018. Results can therefore fall outside 0..1, and the caller clamps
    // them.
    constexpr double kr = 0.2126;
    constexpr double kb = 0.0722;
    const bool full = range == ColorRange::Full;
    const double y = full ? c.y / 255.0 : (c.y - 16) / 219.0;
    const double pb = (c.cb - 128) / (full ? 255.0 : 224.0);
    const double pr = (c.cr - 128) / (full ? 255.0 : 224.0);
    const double r = y + 2.0 * (1.0 - kr) * pr;
    const double b = y + 2.0 * (1.0 - kb) * pb;
    return {r, (y - kr * r - kb * b) / (1.0 - kr - kb), b};
}

// An I420 frame with the first eye (left or upper half) one colour and the
// second eye another.
struct EyesFrame {
    // The Y plane holds 64 * 32 = 2048 bytes. U and V are each a 32 x 16 quarter of that.
    std::vector<uint8_t> y = std::vector<uint8_t>(kWidth * kHeight);
    std::vector<uint8_t> u = std::vector<uint8_t>(kWidth * kHeight / 4);
    std::vector<uint8_t> v = std::vector<uint8_t>(kWidth * kHeight / 4);

    // isFirst takes the plane's own size, so luma splits at column 32 or row 16 and chroma at 16
    // or 8. Each chroma sample therefore covers luma of one eye only.
    EyesFrame(int layout, const Ycc& first, const Ycc& second) {
        auto isFirst = [layout](int x, int row, int width, int height) {
            return layout == 1 ? x < width / 2 : row < height / 2;
        };
        for (int row = 0; row < kHeight; ++row) {
            for (int x = 0; x < kWidth; ++x) {
                y[row * kWidth + x] =
                    static_cast<uint8_t>(isFirst(x, row, kWidth, kHeight) ? first.y : second.y);
            }
        }
        for (int row = 0; row < kHeight / 2; ++row) {
            for (int x = 0; x < kWidth / 2; ++x) {
                const Ycc& c = isFirst(x, row, kWidth / 2, kHeight / 2) ? first : second;
                u[row * kWidth / 2 + x] = static_cast<uint8_t>(c.cb);
                v[row * kWidth / 2 + x] = static_cast<uint8_t>(c.cr);
            }
        }
    }

    bool upload(FramePlanes& planes, EyePairing pairing) const {
        const PlaneData data[3] = {
            {y.data(), kWidth}, {u.data(), kWidth / 2}, {v.data(), kWidth / 2}};
        return planes.upload(FrameFormat::I420, kWidth, kHeight, data, pairing);
    }
};

// The luma here uses BT.601 weights, not the BT.709 used to decode the frame. Any mode not listed
// falls to the 3x3 mix of both eyes, whose negative weights can push channels below 0.
Rgb anaglyph(int mode, const Rgb& l, const Rgb& r) {
    auto luma = [](const Rgb& t) { return 0.299 * t[0] + 0.587 * t[1] + 0.114 * t[2]; };
    switch (mode) {
        case NERLA_VIEW_BLUE_YELLOW:
            return {l[0], l[1], r[2]};
        case NERLA_VIEW_RED_CYAN:
            return {l[0], r[1], r[2]};
        case NERLA_VIEW_GREEN_MAGENTA:
            return {r[0], l[1], r[2]};
        case NERLA_VIEW_RED_CYAN_MONO:
            return {luma(l), luma(r), luma(r)};
        case NERLA_VIEW_HALF_COLOUR:
            return {luma(l), r[1], r[2]};
        case NERLA_VIEW_OPTIMISED:
            return {0.45 * l[1] + 1.05 * l[2], r[1], r[2]};
        default:
            return {0.456 * l[0] + 0.5 * l[1] + 0.176 * l[2] - 0.043 * r[0] - 0.088 * r[1] -
                        0.002 * r[2],
                    -0.04 * l[0] - 0.038 * l[1] - 0.016 * l[2] + 0.378 * r[0] + 0.734 * r[1] -
                        0.018 * r[2],
                    -0.015 * l[0] - 0.021 * l[1] - 0.005 * l[2] - 0.072 * r[0] - 0.113 * r[1] +
                        1.226 * r[2]};
    }
}

// What the pixel (column, row) shows, from the first eye's colour and the
// second's; false for Original's pixels beside the seam between the eyes.
bool expected(int layout, int mode, bool swap, const Rgb& first, const Rgb& second, int column,
              int row, Rgb& out) {
    // The halves are split at column 40 and row 24 of the 80 x 48 target.
    const bool right = column >= kTargetWidth / 2;
    const bool lower = row >= kTargetHeight / 2;
    // Whether the pixel shows the first eye, for the modes that show one.
    bool firstEye = true;
    switch (mode) {
        // Around the seam, filtering blends both halves. With layout 1 the seam is at 40, and the
        // two tests together skip columns 38 to 41, four in all.
        case NERLA_VIEW_ORIGINAL: {
            const int across = layout == 1 ? column : row;
            const int seam = (layout == 1 ? kTargetWidth : kTargetHeight) / 2;
            if (std::abs(across - seam) <= 1 || std::abs(across + 1 - seam) <= 1) {
                return false;
            }
            firstEye = layout == 1 ? !right : !lower;
            break;
        }
        case NERLA_VIEW_LEFT:
            firstEye = !swap;
            break;
        case NERLA_VIEW_RIGHT:
            firstEye = swap;
            break;
        // Unswapped, the left half (right is false) shows the first eye. Swapped, the right half
        // shows it.
        case NERLA_VIEW_SIDE_BY_SIDE:
            firstEye = right == swap;
            break;
        case NERLA_VIEW_TOP_BOTTOM:
            firstEye = lower == swap;
            break;
        case NERLA_VIEW_INTERLACED:
            // Odd rows from the top carry the first view.
            firstEye = (row % 2 == 1) != swap;
            break;
        // The anaglyph modes mix both eyes. Swap only reverses which colour the formula receives
        // as l and which as r.
        default:
            out = swap ? anaglyph(mode, second, first) : anaglyph(mode, first, second);
            return true;
    }
    out = firstEye ? first : second;
    return true;
}

// The tolerance is measured in 8-bit output levels and is compared after clamping.
struct Colours {
    const char* what;
    Ycc first;
    Ycc second;
    ColorRange range;
    double tolerance;  // levels
};

// Black and white in video range and in full (JPEG) range, exactly 0 and
// 255, then two colours.
constexpr Colours kColours[] = {
    {"black | white", {16, 128, 128}, {235, 128, 128}, ColorRange::Video, 0.5},
    {"full-range black | white", {0, 128, 128}, {255, 128, 128}, ColorRange::Full, 0.5},
    {"red | blue", {81, 90, 240}, {41, 240, 110}, ColorRange::Video, 1.5},
};

// The parameters are the layout (1 side-by-side, 2 top-bottom) and whether the scene folds pairs
// on the CPU.
class FlatEyesTest : public GlTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(FlatEyesTest, EveryViewShowsItsFormulaInFullRange) {
    const auto [layout, cpuFold] = GetParam();
    CPlaneScene scene;
    scene.SetCpuFold(cpuFold);
    scene.SetSourceLayout(static_cast<SourceLayout>(layout));
    ASSERT_EQ(scene.Setup(device_), CPlaneScene::Status::Ok);
    const OffscreenTarget out = target(kTargetWidth, kTargetHeight);
    // Each colour set is drawn under every mode with and without swap, reusing one scene and one
    // target, so settings carry over from the previous iteration.
    for (const Colours& colours : kColours) {
        const EyesFrame source(layout, colours.first, colours.second);
        const Rgb first = rgbOf(colours.first, colours.range);
        const Rgb second = rgbOf(colours.second, colours.range);
        for (int mode = 0; mode < NERLA_VIEW_MODE_COUNT; ++mode) {
            for (const bool swap : {false, true}) {
                select(scene, mode);
                select(scene, swap ? NERLA_VIEW_SWAP_ON : NERLA_VIEW_SWAP_OFF);
                // A fresh FramePlanes is made each time, with its range set before upload. The
                // pairing requested is whatever the scene reports for the mode now selected.
                FramePlanes frame;
                frame.setColorRange(colours.range);
                ASSERT_TRUE(
                    source.upload(frame, scene.eyePairing(FrameFormat::I420, kWidth, kHeight)));
                // The anaglyphs read pairs: folded on the CPU or by the folded program.
                EXPECT_EQ(frame.pairing() != EyePairing{}, usesEyeFactor(mode)) << mode;
                const std::vector<uint8_t> pixels = draw(scene, frame, out);
                std::ostringstream report;
                int wrong = 0;
                for (int row = 0; row < kTargetHeight; ++row) {
                    for (int column = 0; column < kTargetWidth; ++column) {
                        Rgb want;
                        if (!expected(layout, mode, swap, first, second, column, row, want)) {
                            continue;
                        }
                        for (int c = 0; c < 3; ++c) {
                            // Red's r of 1.084 is expected as 255 and its b of -0.018 as 0. With a
                            // tolerance of 0.5, black and white must come out exactly 0 and 255.
                            const double level = 255.0 * std::clamp(want[c], 0.0, 1.0);
                            const int got = channel(pixels, kTargetWidth, column, row, c);
                            // Because of short-circuiting, wrong is incremented only on a
                            // mismatch. It counts every bad channel, while the report keeps just
                            // the first three.
                            if (std::abs(got - level) > colours.tolerance && ++wrong <= 3) {
                                report << " (" << column << "," << row << ")["
                                       << "rgb"[c] << "] " << got << " not " << level;
                            }
                        }
                    }
                }
                EXPECT_EQ(wrong, 0)
                    << colours.what << ", mode " << mode << (swap ? " swapped" : "")
                    << (frame.pairing() != EyePairing{} ? " paired" : "") << ":" << report.str();
            }
        }
    }
}

// The four instances are named sbs_gl, sbs_cpu_fold, tb_gl and tb_cpu_fold.
INSTANTIATE_TEST_SUITE_P(Layouts, FlatEyesTest,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Bool()),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param) == 1 ? "sbs" : "tb") +
                                    (std::get<1>(test.param) ? "_cpu_fold" : "_gl");
                         });

}  // namespace
}  // namespace nerla::test
