// Layout detection through the C interface, on media made for it: the
// stream's signalling, the file name, the picture, the flag word's layout
// that wins over all of them, and the request it all depends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "nerla.h"
#include "wait_until.h"

namespace {

std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

struct FreeBitmap {
    void operator()(NerlaBitmap* bitmap) const { Nerla_FreeMem(bitmap); }
};
using BitmapPtr = std::unique_ptr<NerlaBitmap, FreeBitmap>;

constexpr uint32_t kDetect = NERLA_FLAG_DETECT_LAYOUT;

class LayoutDetection : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override { Nerla_Free(); }
};

TEST_F(LayoutDetection, FoundByStreamNameOrPictureUnlessTheFlagWordNamesIt) {
    struct Case {
        const char* file;
        uint32_t flags;
        int32_t layout;
        int32_t origin;
    };
    const Case cases[] = {
        // Matroska StereoMode and the H.264 frame-packing SEI.
        {"stereo-mode-lr.mkv", kDetect, NERLA_LAYOUT_SIDE_BY_SIDE, NERLA_LAYOUT_FROM_STREAM},
        {"stereo-mode-ud.mkv", kDetect, NERLA_LAYOUT_TOP_BOTTOM, NERLA_LAYOUT_FROM_STREAM},
        {"frame-packed.mp4", kDetect, NERLA_LAYOUT_SIDE_BY_SIDE, NERLA_LAYOUT_FROM_STREAM},
        // 2D pictures under marked names: the name wins over the picture.
        {"Film.3D.HSBS.mp4", kDetect, NERLA_LAYOUT_SIDE_BY_SIDE, NERLA_LAYOUT_FROM_NAME},
        {"Film.Half-OU.mp4", kDetect, NERLA_LAYOUT_TOP_BOTTOM, NERLA_LAYOUT_FROM_NAME},
        {"Film (3D Top-Bottom).mp4", kDetect, NERLA_LAYOUT_TOP_BOTTOM, NERLA_LAYOUT_FROM_NAME},
        // Nothing but the picture, found by the time the open returns.
        {"holiday.mp4", kDetect, NERLA_LAYOUT_SIDE_BY_SIDE, NERLA_LAYOUT_FROM_PICTURE},
        {"harbour.mp4", kDetect, NERLA_LAYOUT_TOP_BOTTOM, NERLA_LAYOUT_FROM_PICTURE},
        // A layout in the flag word wins, with or without the request.
        {"holiday.mp4", kDetect | NERLA_FLAG_TOP_BOTTOM, NERLA_LAYOUT_TOP_BOTTOM,
         NERLA_LAYOUT_FROM_FLAGS},
        {"stereo-mode-lr.mkv", NERLA_FLAG_TOP_BOTTOM, NERLA_LAYOUT_TOP_BOTTOM,
         NERLA_LAYOUT_FROM_FLAGS},
        {"stereo-mode-lr.mkv", kDetect | NERLA_FLAG_SINGLE_VIEW, NERLA_LAYOUT_SINGLE_VIEW,
         NERLA_LAYOUT_FROM_FLAGS},
        // Without the request: the configured renderer, no layout at all.
        {"holiday.mp4", 0, NERLA_LAYOUT_NONE, NERLA_LAYOUT_FROM_NONE},
        {"stereo-mode-lr.mkv", 0, NERLA_LAYOUT_NONE, NERLA_LAYOUT_FROM_NONE},
        // Half the pattern is no request.
        {"stereo-mode-lr.mkv", 0x10000000u, NERLA_LAYOUT_NONE, NERLA_LAYOUT_FROM_NONE},
        // Sound only: no renderer to show a layout.
        {"audio.mp3", kDetect, NERLA_LAYOUT_NONE, NERLA_LAYOUT_FROM_NONE},
    };
    for (const Case& c : cases) {
        const NerlaHandle channel = Nerla_StreamCreateFile(fixture(c.file).c_str(), 0, 0, c.flags);
        ASSERT_NE(channel, 0u) << c.file << ": error " << Nerla_ErrorGetCode();
        int32_t origin = -1;
        EXPECT_EQ(Nerla_ChannelGetLayout(channel, &origin), c.layout)
            << c.file << " with " << std::hex << c.flags;
        EXPECT_EQ(origin, c.origin) << c.file << " with " << std::hex << c.flags;
        EXPECT_EQ(Nerla_ChannelGetLayout(channel, nullptr), c.layout) << c.file;
        Nerla_StreamFree(channel);
    }
    int32_t origin = -1;
    EXPECT_EQ(Nerla_ChannelGetLayout(12345, &origin), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(origin, NERLA_LAYOUT_FROM_NONE);
}

TEST_F(LayoutDetection, PlainPicturesEndIn2DWhilePlaying) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("2d.mp4").c_str(), 0, 0, kDetect);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    int32_t origin = -1;
    EXPECT_EQ(Nerla_ChannelGetLayout(channel, &origin), NERLA_LAYOUT_SINGLE_VIEW);
    EXPECT_EQ(origin, NERLA_LAYOUT_FROM_LOOKING);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    EXPECT_TRUE(testwait::until([&] {
        Nerla_ChannelGetLayout(channel, &origin);
        return origin == NERLA_LAYOUT_FROM_NOTHING;
    })) << "origin "
        << origin;
    EXPECT_EQ(Nerla_ChannelGetLayout(channel, &origin), NERLA_LAYOUT_SINGLE_VIEW);
}

// The share of the picture's pixels (inside its black bars) within 24 of
// the colour on every channel.
double shareNear(const NerlaBitmap& bitmap, double r, double g, double b) {
    int inside = 0;
    int near = 0;
    for (int y = 0; y < bitmap.height; y += 4) {
        const uint8_t* row = bitmap.pixels + static_cast<size_t>(y) * bitmap.stride;
        for (int x = 0; x < bitmap.width; x += 4) {
            const uint8_t* p = row + x * 4;
            if (p[0] + p[1] + p[2] < 24) {
                continue;  // a bar
            }
            ++inside;
            near +=
                std::abs(p[2] - r) <= 24 && std::abs(p[1] - g) <= 24 && std::abs(p[0] - b) <= 24;
        }
    }
    return inside ? static_cast<double>(near) / inside : 0.0;
}

TEST_F(LayoutDetection, PictureFoundLayoutIsWhatTheViewModesShow) {
    // The eyes' colours behind the balls, and their Dubois mix.
    const double l[3] = {224, 64, 32};
    const double r[3] = {32, 96, 224};
    auto clamp = [](double v) { return std::clamp(v, 0.0, 255.0); };
    const double red = clamp(0.456 * l[0] + 0.500 * l[1] + 0.176 * l[2] - 0.043 * r[0] -
                             0.088 * r[1] - 0.002 * r[2]);
    const double green = clamp(-0.040 * l[0] - 0.038 * l[1] - 0.016 * l[2] + 0.378 * r[0] +
                               0.734 * r[1] - 0.018 * r[2]);
    const double blue = clamp(-0.015 * l[0] - 0.021 * l[1] - 0.005 * l[2] - 0.072 * r[0] -
                              0.113 * r[1] + 1.226 * r[2]);
    const NerlaHandle channel =
        Nerla_StreamCreateFile(fixture("holiday.mp4").c_str(), 0, 0, kDetect);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    ASSERT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VIEW, NERLA_VIEW_DUBOIS), 1);
    BitmapPtr dubois(Nerla_ChannelGetBitmap(channel, 0));
    ASSERT_TRUE(dubois) << Nerla_ErrorGetCode();
    EXPECT_GT(shareNear(*dubois, red, green, blue), 0.8) << red << " " << green << " " << blue;
    // One eye: the left view's colour fills the picture, as with the layout
    // named when opening.
    ASSERT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VIEW, NERLA_VIEW_LEFT), 1);
    BitmapPtr left(Nerla_ChannelGetBitmap(channel, 0));
    ASSERT_TRUE(left);
    EXPECT_GT(shareNear(*left, l[0], l[1], l[2]), 0.8);
    EXPECT_LT(shareNear(*left, r[0], r[1], r[2]), 0.05);
}

}  // namespace
