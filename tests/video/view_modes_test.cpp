// Every (layout, mode, swap) combination drawn on llvmpipe and compared with
// the view formulas computed here. The frame is drawn larger than it is, so
// a view read past its own part shows at the edges.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>

#include "gl_fixture.h"

namespace nerla::test {
namespace {

// The source frame is 64x32 and the render target 40x20, so the target samples the frame at a
// scale of 1.6 in both directions rather than pixel for pixel.
constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 32;
constexpr int kTargetWidth = 40;
constexpr int kTargetHeight = 20;
constexpr double kTolerance = 2.5;

// Four quadrants of different colours, and a green ramp across the width.
SourceImage quadrantFrame() {
    SourceImage image(kFrameWidth, kFrameHeight);
    const Rgba quadrant[2][2] = {{{200, 0, 30, 255}, {50, 0, 220, 255}},
                                 {{120, 0, 90, 255}, {230, 0, 160, 255}}};
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            // Halves pick the quadrant: y*2/32 is 0 above row 16 and 1 from it on, x*2/64 likewise
            // at column 32, so (40, 5) takes {50, 0, 220}.
            Rgba t = quadrant[y * 2 / kFrameHeight][x * 2 / kFrameWidth];
            // Green is replaced by a ramp from 30 at column 0 to 220 at column 63, so every column
            // differs; column 32 gives round(30 + 190*32/63) = round(126.5) = 127.
            t.g = std::round(30.0 + 190.0 * x / (kFrameWidth - 1));
            image.at(x, y) = t;
        }
    }
    return image;
}

// Reference gives layouts 1 and 2 their own parts and treats any other layout as the whole frame;
// eyeValue is scaled by 1/10000 into the eye factor.
struct Case {
    int layout;
    int mode;
    bool swap;
    int eyeValue;
    // Screen position of the target's top-left pixel, for the interleaved modes.
    int originX = 0;
    int originY = 0;
};

// Every field goes into the name, the origin only when non-zero, so the shifted interleaved cases
// do not clash with the unshifted ones; layout 1, mode 3, swapped, 10300 gives
// layout1_mode3_swapped_A10300.
std::string describe(const Case& c) {
    std::ostringstream out;
    out << "layout" << c.layout << "_mode" << c.mode << (c.swap ? "_swapped" : "") << "_A"
        << c.eyeValue;
    if (c.originX != 0 || c.originY != 0) {
        out << "_at" << c.originX << "x" << c.originY;
    }
    return out.str();
}

struct Vec2 {
    double x, y;
};

using Part = std::array<double, 4>;  // left, top, right, bottom
// A part spanning the whole frame, used for layout 3 and for the modes that show the frame
// unsplit.
constexpr Part kWhole = {0, 0, 1, 1};

// The reference: one output pixel from the view formulas on full-range
// values, 0..1, each view read within its own part of the frame.
class Reference {
  public:
    Reference(const SourceImage& image, const Case& c) : image_(image), c_(c) {
        // The eye factor is eyeValue/10000 held to 0.5..1.5, so the cases' 10000, 10300 and 9700
        // give 1.0, 1.03 and 0.97.
        a_ = std::clamp(c.eyeValue / 10000.0, 0.5, 1.5);
        // Layout 1 puts the first view in the left half and the second in the right; layout 2
        // splits top and bottom; any other layout keeps both parts at kWhole.
        if (c.layout == 1) {
            first_ = {0, 0, 0.5, 1};
            second_ = {0.5, 0, 1, 1};
        } else if (c.layout == 2) {
            first_ = {0, 0, 1, 0.5};
            second_ = {0, 0.5, 1, 1};
        }
    }

    // False where the pixel sits on a decision boundary and is not compared.
    bool pixel(int column, int row, Rgba& out) const {
        // Normalised pixel centres: column 0 gives 0.5/40 = 0.0125 and column 39 gives 0.9875;
        // rows likewise over 20.
        const double x = (column + 0.5) / kTargetWidth;
        const double y = (row + 0.5) / kTargetHeight;
        const Vec2 t{x, y};
        // The first group mixes both views through anaglyph(); 4 and 5 show one view; 6 and 7
        // split the output into halves; 12 alternates rows; 13 and 14 alternate by screen column
        // or checker cell; any other mode shows the frame unchanged.
        switch (c_.mode) {
            case 1:
            case 2:
            case 3:
            case 8:
            case 9:
            case 10:
            case 11:
            case 15:
            case 16: {
                // Only for layout 1 with mode 1 or 3 can the second view's x pass the right edge:
                // with a = 1.03 at column 39, sx = 0.5*0.9875*1.03 + 0.5 ≈ 1.0086, so that pixel
                // is expected as all zeros, alpha included.
                if (c_.layout == 1 && (c_.mode == 1 || c_.mode == 3)) {
                    const double sx = 0.5 * x * a_ + 0.5;
                    // Within 1e-4 of the edge either outcome could be drawn, so the pixel is left
                    // out of the comparison.
                    if (std::abs(sx - 1.0) < 1e-4) {
                        return false;
                    }
                    if (sx > 1.0) {
                        out = {0, 0, 0, 0};
                        return true;
                    }
                }
                const Rgba p = first(t);
                // Only this group passes the eye factor; every other mode reads the second view
                // with a = 1.
                const Rgba s = second(t, a_);
                // Swap exchanges which view feeds anaglyph's left argument; the formula stays the
                // same.
                out = c_.swap ? anaglyph(s, p) : anaglyph(p, s);
                return true;
            }
            case 4:
            case 5:
                // With layout 3 the single-view modes expect the frame unchanged rather than
                // either view.
                if (c_.layout == 3) {
                    out = frame({x, y}, kWhole);
                } else {
                    // Comparing booleans with != acts as exclusive or: mode 4 shows the first view
                    // unless swapped, mode 5 the second unless swapped, so mode 5 swapped gives
                    // false != true, the first view.
                    const bool firstView = (c_.mode == 4) != c_.swap;
                    out = firstView ? first(t) : second(t, 1.0);
                }
                return true;
            case 6:
            case 7: {
                // The output half and the coordinate within it.
                const bool later = c_.mode == 6 ? x >= 0.5 : y >= 0.5;
                // Mode 6 splits at x = 0.5 into left and right, mode 7 at y = 0.5 into top and
                // bottom; `within` stretches the half back to 0..1, so x = 0.75 in mode 6 is the
                // later half at within.x = 0.5.
                const Vec2 within = c_.mode == 6 ? Vec2{later ? 2 * x - 1 : 2 * x, y}
                                                 : Vec2{x, later ? 2 * y - 1 : 2 * y};
                if (c_.layout == 3) {
                    out = frame(within, kWhole);
                } else {
                    // The later half shows the second view unless swapped; layout 3 instead shows
                    // the whole frame in each half.
                    out = later != c_.swap ? second(within, 1.0) : first(within);
                }
                return true;
            }
            case 12: {
                // 10*y equals (row + 0.5)/2, whose fraction is 0.25 on even rows and 0.75 on odd
                // ones: row 0 gives the second view, row 1 the first, reversed when swapped.
                const bool firstRow = std::fmod(kTargetHeight / 2.0 * y, 1.0) > 0.5;
                out = firstRow != c_.swap ? first(t) : second(t, 1.0);
                return true;
            }
            case 13:
            case 14: {
                // Odd screen columns, or odd checker cells, show the second view.
                const int screenColumn = c_.originX + column;
                // Parity is taken on screen coordinates, so moving the target's origin by one
                // pixel flips which view a column or cell shows.
                const int screenRow = c_.originY + row;
                const int cell = c_.mode == 13 ? screenColumn : screenColumn + screenRow;
                // Adding 2 before the second modulo keeps the parity 0 or 1 even for a negative
                // cell; origin 3x5 at column 0, row 0 gives cell 3 in mode 13, the second view,
                // and 8 in mode 14, the first.
                const bool later = ((cell % 2) + 2) % 2 == 1;
                out = later != c_.swap ? second(t, 1.0) : first(t);
                return true;
            }
            default:
                out = frame({x, y}, kWhole);
                return true;
        }
    }

  private:
    // The frame as the programs see it: full range, read within `part`.
    Rgba frame(Vec2 at, const Part& part) const {
        // Channels come back in 0..255 and are scaled to 0..1; the source alpha is ignored and
        // alpha is set to 1.
        const Rgba t = image_.sampleWithin(at.x, at.y, part);
        return {t.r / 255.0, t.g / 255.0, t.b / 255.0, 1.0};
    }
    // P and S (with the eye factor `a`) at the output coordinate t.
    Rgba first(Vec2 t) const {
        // The output coordinate is halved along the split: layout 1 maps x = 0.6 to 0.3 in the
        // left half, layout 2 halves y for the top half, and other layouts read the whole frame at
        // t.
        if (c_.layout == 1) {
            return frame({0.5 * t.x, t.y}, first_);
        }
        if (c_.layout == 2) {
            return frame({t.x, 0.5 * t.y}, first_);
        }
        return frame(t, kWhole);
    }
    Rgba second(Vec2 t, double a) const {
        // The second view starts at the frame's middle and is stretched by a: in layout 1, x = 1
        // with a = 0.97 reads at 0.985. Layout 3 reads 0.99*x*a across the whole frame, 0.495 at x
        // = 0.5 with a = 1.
        if (c_.layout == 1) {
            return frame({0.5 * t.x * a + 0.5, t.y}, second_);
        }
        if (c_.layout == 2) {
            return frame({t.x, 0.5 * t.y * a + 0.5}, second_);
        }
        return frame({0.99 * t.x * a, t.y}, kWhole);
    }
    Rgba anaglyph(const Rgba& l, const Rgba& r) const {
        // Luma with the BT.601 weights, on 0..1 channels.
        auto luma = [](const Rgba& t) { return 0.299 * t.r + 0.587 * t.g + 0.114 * t.b; };
        switch (c_.mode) {
            case 1:
                // Red and green from the left argument, blue from the right.
                return {l.r, l.g, r.b, 1};
            case 2:
                // Red from the left, green and blue from the right.
                return {l.r, r.g, r.b, 1};
            case 3:
                // Green from the left, red and blue from the right.
                return {r.r, l.g, r.b, 1};
            case 8:
                // Red is the left's luma, green and blue the right's luma.
                return {luma(l), luma(r), luma(r), 1};
            case 9:
                return {luma(l), r.g, r.b, 1};
            case 10:
                // Red is a weighted sum of the left's green and blue and can exceed 1; compare()
                // clamps it.
                return {0.45 * l.g + 1.05 * l.b, r.g, r.b, 1};
            case 15:  // amber/blue
                return {1.062 * l.r - 0.205 * l.g + 0.299 * l.b - 0.016 * r.r - 0.123 * r.g -
                            0.017 * r.b,
                        -0.026 * l.r + 0.908 * l.g + 0.068 * l.b + 0.006 * r.r + 0.062 * r.g -
                            0.017 * r.b,
                        -0.038 * l.r - 0.173 * l.g + 0.022 * l.b + 0.094 * r.r + 0.185 * r.g +
                            0.911 * r.b,
                        1};
            case 16:  // green/magenta
                return {-0.062 * l.r - 0.158 * l.g - 0.039 * l.b + 0.529 * r.r + 0.705 * r.g +
                            0.024 * r.b,
                        0.284 * l.r + 0.668 * l.g + 0.143 * l.b - 0.016 * r.r - 0.015 * r.g -
                            0.065 * r.b,
                        -0.015 * l.r - 0.027 * l.g + 0.021 * l.b + 0.009 * r.r + 0.075 * r.g +
                            0.937 * r.b,
                        1};
            default:
                // Reached only by mode 11, the one mode of pixel()'s mixing group without its own
                // case here; these matrices can give values below 0 or above 1, which compare()
                // clamps.
                return {
                    0.456 * l.r + 0.5 * l.g + 0.176 * l.b - 0.043 * r.r - 0.088 * r.g - 0.002 * r.b,
                    -0.04 * l.r - 0.038 * l.g - 0.016 * l.b + 0.378 * r.r + 0.734 * r.g -
                        0.018 * r.b,
                    -0.015 * l.r - 0.021 * l.g - 0.005 * l.b - 0.072 * r.r - 0.113 * r.g +
                        1.226 * r.b,
                    1};
        }
    }

    // Held by reference, so the image must outlive the Reference, as it does inside the test.
    const SourceImage& image_;
    Case c_;
    double a_;
    // Left at kWhole except for layouts 1 and 2, which the constructor sets.
    Part first_ = kWhole;
    Part second_ = kWhole;
};

// Differences beyond the tolerance, described, at most a few.
std::string compare(const std::vector<uint8_t>& pixels, const Reference& reference) {
    // Only pixels that pixel() accepts are checked; each channel's reference is clamped to 0..1
    // and scaled to 0..255 before the difference is taken.
    std::ostringstream report;
    int bad = 0;
    for (int row = 0; row < kTargetHeight; ++row) {
        for (int column = 0; column < kTargetWidth; ++column) {
            Rgba want;
            if (!reference.pixel(column, row, want)) {
                continue;
            }
            const double wanted[4] = {want.r, want.g, want.b, want.a};
            for (int c = 0; c < 4; ++c) {
                const double expected = std::clamp(wanted[c], 0.0, 1.0) * 255.0;
                const double got = channel(pixels, kTargetWidth, column, row, c);
                // ++bad runs only when the difference exceeds the tolerance, so bad counts
                // failures and the first four are described with their channel letter; seven
                // failures give four descriptions, then "7 differences in all".
                if (std::abs(got - expected) > kTolerance && ++bad <= 4) {
                    report << "(" << column << "," << row << ")["
                           << "rgba"[c] << "] got " << got << " want " << expected << "; ";
                }
            }
        }
    }
    // An empty report means every compared channel matched, which is what the test expects.
    if (bad > 4) {
        report << bad << " differences in all";
    }
    return report.str();
}

// Parameterised over Case; device_ and the helpers used below come from GlTest, as this class adds
// no members.
class ViewModeTest : public GlTest, public ::testing::WithParamInterface<Case> {};

// The mode is chosen first and the swap value sent afterwards, so the swap
// must reach every mode's program; the eye factor comes last and changes the
// current mode's uniform.
TEST_P(ViewModeTest, MatchesFormulas) {
    const Case c = GetParam();
    const SourceImage image = quadrantFrame();
    FramePlanes frame;
    uploadRgb(frame, image);
    // Drawn into a 40x20 target, smaller than the 64x32 frame.
    OffscreenTarget out = target(kTargetWidth, kTargetHeight);

    CPlaneScene scene;
    scene.SetSourceLayout(static_cast<SourceLayout>(c.layout));
    scene.SetScreenOrigin(c.originX, c.originY + kTargetHeight - 1);
    // Setup has to succeed before any selection; the ASSERT ends the case otherwise.
    ASSERT_EQ(scene.Setup(device_, FrameFormat::Rgbx), CPlaneScene::Status::Ok);
    select(scene, c.mode);
    select(scene, c.swap ? NERLA_VIEW_SWAP_ON : NERLA_VIEW_SWAP_OFF);
    select(scene, c.eyeValue);
    ASSERT_TRUE(scene.hasProgram());

    // A non-empty report is printed as the failure message.
    EXPECT_EQ(compare(draw(scene, frame, out), Reference(image, c)), "");
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    // Every mode below NERLA_VIEW_MODE_END in each of three layouts, with both swap values and
    // three eye values.
    for (int eyeValue : {10000, 10300, 9700}) {
        for (int layout = 1; layout <= 3; ++layout) {
            for (int mode = 0; mode < NERLA_VIEW_MODE_END; ++mode) {
                for (bool swap : {false, true}) {
                    cases.push_back({layout, mode, swap, eyeValue});
                }
            }
        }
    }
    // The interleaved modes moved by a pixel across, down, and both ways.
    for (const auto& [x, y] : {std::pair{1, 0}, {0, 1}, {3, 5}}) {
        // Thirty-six more cases: three origins, three layouts, two modes and two swap values, all
        // at eye value 10000.
        for (int layout = 1; layout <= 3; ++layout) {
            for (int mode : {NERLA_VIEW_COLUMN_INTERLEAVED, NERLA_VIEW_CHECKERBOARD}) {
                for (bool swap : {false, true}) {
                    cases.push_back({layout, mode, swap, 10000, x, y});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllViews, ViewModeTest, ::testing::ValuesIn(allCases()),
                         [](const auto& test) { return describe(test.param); });

}  // namespace
}  // namespace nerla::test
