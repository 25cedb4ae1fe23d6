// Snapshots of stereoscopic channels through the C interface: the presented
// picture with the view applied. The fixture's left half is one solid
// colour, the right half another; the one-eye modes give each eye's colour
// as the engine decoded it, and the anaglyphs must mix those by their
// formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "nerla.h"

namespace {

std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

struct Colour {
    double r;
    double g;
    double b;
};

struct FreeBitmap {
    void operator()(NerlaBitmap* bitmap) const { Nerla_FreeMem(bitmap); }
};
using BitmapPtr = std::unique_ptr<NerlaBitmap, FreeBitmap>;

// The mean colour of the picture's middle quarter (BGRA).
Colour middle(const NerlaBitmap& bitmap) {
    Colour sum{0, 0, 0};
    int count = 0;
    for (int y = bitmap.height * 3 / 8; y < bitmap.height * 5 / 8; ++y) {
        const uint8_t* row = bitmap.pixels + static_cast<size_t>(y) * bitmap.stride;
        for (int x = bitmap.width * 3 / 8; x < bitmap.width * 5 / 8; ++x) {
            sum.r += row[x * 4 + 2];
            sum.g += row[x * 4 + 1];
            sum.b += row[x * 4];
            ++count;
        }
    }
    return {sum.r / count, sum.g / count, sum.b / count};
}

double clamp255(double v) {
    return std::clamp(v, 0.0, 255.0);
}

class StereoSnapshot : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Nerla_Init(0, 0), 1);
        channel_ =
            Nerla_StreamCreateFile(fixture("sbs-solid.mp4").c_str(), 0, 0, NERLA_FLAG_SIDE_BY_SIDE);
        ASSERT_NE(channel_, 0u) << Nerla_ErrorGetCode();
    }
    void TearDown() override { Nerla_Free(); }

    // The picture presented after `values` were sent as the view.
    Colour shown(std::initializer_list<int> values) {
        for (int value : values) {
            EXPECT_EQ(Nerla_ChannelSetAttribute(channel_, NERLA_ATTRIB_VIEW, value), 1) << value;
        }
        BitmapPtr bitmap(Nerla_ChannelGetBitmap(channel_, 0));
        EXPECT_NE(bitmap, nullptr) << "error " << Nerla_ErrorGetCode();
        if (!bitmap) {
            return {-1000, -1000, -1000};
        }
        // No window: the presenter's device window size.
        EXPECT_EQ(bitmap->width, 1920);
        EXPECT_EQ(bitmap->height, 1080);
        EXPECT_EQ(bitmap->stride, bitmap->width * 4);
        return middle(*bitmap);
    }

    NerlaHandle channel_ = 0;
};

void expectNear(Colour got, Colour want, const char* what) {
    constexpr double kTolerance = 3.0;  // rounding in the shader and the read-back
    EXPECT_NEAR(got.r, want.r, kTolerance) << what;
    EXPECT_NEAR(got.g, want.g, kTolerance) << what;
    EXPECT_NEAR(got.b, want.b, kTolerance) << what;
}

TEST_F(StereoSnapshot, PresentedPictureFollowsTheViewsFormulas) {
    // Held while stopped: drawn for the grab, no window needed.
    const Colour left = shown({NERLA_VIEW_LEFT, NERLA_VIEW_SWAP_OFF});
    const Colour right = shown({NERLA_VIEW_RIGHT});
    // The fixture's halves: left (224, 64, 32), right (32, 96, 224).
    expectNear(left, {224, 64, 32}, "left eye");
    expectNear(right, {32, 96, 224}, "right eye");
    // Swapped, the left part shows the right eye.
    expectNear(shown({NERLA_VIEW_LEFT, NERLA_VIEW_SWAP_ON}), right, "left part swapped");

    // L = left eye, R = right eye (swap clear).
    const Colour dubois{clamp255(0.456 * left.r + 0.500 * left.g + 0.176 * left.b -
                                 0.043 * right.r - 0.088 * right.g - 0.002 * right.b),
                        clamp255(-0.040 * left.r - 0.038 * left.g - 0.016 * left.b +
                                 0.378 * right.r + 0.734 * right.g - 0.018 * right.b),
                        clamp255(-0.015 * left.r - 0.021 * left.g - 0.005 * left.b -
                                 0.072 * right.r - 0.113 * right.g + 1.226 * right.b)};
    expectNear(shown({NERLA_VIEW_SWAP_OFF, NERLA_VIEW_DUBOIS}), dubois, "Dubois");
    const Colour greenMagenta{right.r, left.g, right.b};
    expectNear(shown({NERLA_VIEW_GREEN_MAGENTA}), greenMagenta, "green/magenta");
    const Colour redCyan{left.r, right.g, right.b};
    expectNear(shown({NERLA_VIEW_RED_CYAN}), redCyan, "red/cyan");
    const Colour redCyanSwapped{right.r, left.g, left.b};
    expectNear(shown({NERLA_VIEW_SWAP_ON}), redCyanSwapped, "red/cyan swapped");
    // The view read back is the one the picture shows.
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel_, NERLA_ATTRIB_VIEW), float{NERLA_VIEW_RED_CYAN});
}

Colour pixel(const NerlaBitmap& bitmap, int x, int y) {
    const uint8_t* at = bitmap.pixels + static_cast<size_t>(y) * bitmap.stride + x * 4;
    return {static_cast<double>(at[2]), static_cast<double>(at[1]), static_cast<double>(at[0])};
}

TEST_F(StereoSnapshot, FurtherOutputsFollowTheirFormulas) {
    const Colour left = shown({NERLA_VIEW_LEFT, NERLA_VIEW_SWAP_OFF});
    const Colour right = shown({NERLA_VIEW_RIGHT});
    // Dubois' least-squares matrices for amber/blue and green/magenta glasses.
    const Colour amberBlue{clamp255(1.062 * left.r - 0.205 * left.g + 0.299 * left.b -
                                    0.016 * right.r - 0.123 * right.g - 0.017 * right.b),
                           clamp255(-0.026 * left.r + 0.908 * left.g + 0.068 * left.b +
                                    0.006 * right.r + 0.062 * right.g - 0.017 * right.b),
                           clamp255(-0.038 * left.r - 0.173 * left.g + 0.022 * left.b +
                                    0.094 * right.r + 0.185 * right.g + 0.911 * right.b)};
    expectNear(shown({NERLA_VIEW_AMBER_BLUE_DUBOIS}), amberBlue, "amber/blue Dubois");
    const Colour greenMagenta{clamp255(-0.062 * left.r - 0.158 * left.g - 0.039 * left.b +
                                       0.529 * right.r + 0.705 * right.g + 0.024 * right.b),
                              clamp255(0.284 * left.r + 0.668 * left.g + 0.143 * left.b -
                                       0.016 * right.r - 0.015 * right.g - 0.065 * right.b),
                              clamp255(-0.015 * left.r - 0.027 * left.g + 0.021 * left.b +
                                       0.009 * right.r + 0.075 * right.g + 0.937 * right.b)};
    expectNear(shown({NERLA_VIEW_GREEN_MAGENTA_DUBOIS}), greenMagenta, "green/magenta Dubois");

    // Without a window the picture's top-left pixel is an even column and
    // row: the left eye there, the right eye on odd columns (or cells).
    for (bool swap : {false, true}) {
        for (int mode : {NERLA_VIEW_COLUMN_INTERLEAVED, NERLA_VIEW_CHECKERBOARD}) {
            shown({swap ? NERLA_VIEW_SWAP_ON : NERLA_VIEW_SWAP_OFF, mode});
            BitmapPtr bitmap(Nerla_ChannelGetBitmap(channel_, 0));
            ASSERT_NE(bitmap, nullptr);
            for (int y = 538; y < 542; ++y) {
                for (int x = 958; x < 962; ++x) {
                    const int cell = mode == NERLA_VIEW_CHECKERBOARD ? x + y : x;
                    const bool second = (cell % 2 == 1) != swap;
                    const std::string what = "mode " + std::to_string(mode) + " swap " +
                                             std::to_string(swap) + " at " + std::to_string(x) +
                                             "," + std::to_string(y);
                    expectNear(pixel(*bitmap, x, y), second ? right : left, what.c_str());
                }
            }
        }
    }
}

TEST_F(StereoSnapshot, UnknownWindowIdIsRefused) {
    Nerla_ChannelGetState(0);
    ASSERT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelGetBitmap(channel_, 1024), nullptr);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
}

}  // namespace
