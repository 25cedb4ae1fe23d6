// The frame as the view programs see it: YUV and RGB planes converted on the
// GPU, checked through the Original mode and the left-part mode, both in full
// range (a full-range source is not stretched again).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gl_fixture.h"

namespace nerla::test {
namespace {

// Integer Y', Cb and Cr code values of one colour, 0..255 each, as written into the planes.
struct Ycc {
    int y, cb, cr;
};

// RGB 0..1 of a Y'CbCr triple, from the luma weights.
std::array<double, 3> rgbOf(const Ycc& c, ColorMatrix matrix, ColorRange range) {
    // Any matrix other than BT.601 or BT.709 falls through to the BT.2020 weights; the same
    // three-way choice picks kb below.
    const double kr = matrix == ColorMatrix::Bt601   ? 0.299
                      : matrix == ColorMatrix::Bt709 ? 0.2126
                                                     : 0.2627;
    const double kb = matrix == ColorMatrix::Bt601   ? 0.114
                      : matrix == ColorMatrix::Bt709 ? 0.0722
                                                     : 0.0593;
    // The green weight is whatever is left, since the three luma weights sum to 1.
    const double kg = 1.0 - kr - kb;
    const bool full = range == ColorRange::Full;
    // Video range puts luma on 16..235, 219 steps, and chroma on 16..240, 224 steps around 128;
    // full range spans 255 for both. For example, Y' 126 in video range gives (126 - 16) / 219 ≈
    // 0.502.
    const double y = full ? c.y / 255.0 : (c.y - 16) / 219.0;
    const double pb = (c.cb - 128) / (full ? 255.0 : 224.0);
    const double pr = (c.cr - 128) / (full ? 255.0 : 224.0);
    // This inverts Y' = kr R + kg G + kb B with Pr = (R - Y') / (2 (1 - kr)), and likewise for Pb;
    // green is then solved from the luma equation. Saturated triples such as 81,90,240 can land
    // outside 0..1, which expectColour clamps.
    const double r = y + 2.0 * (1.0 - kr) * pr;
    const double b = y + 2.0 * (1.0 - kb) * pb;
    return {r, (y - kr * r - kb * b) / kg, b};
}

// One colour over the whole frame; row padding and the bytes past odd
// chroma widths hold other values, so a stride read wrongly shows.
struct YuvFrame {
    // Strides are in bytes per row. The chroma stride covers the rounded-up half width plus the
    // same padding as luma.
    int width, height, lumaStride, chromaStride;
    std::vector<uint8_t> y, u, v, uv;

    // Every byte starts as a filler unlike the colour: padding luma is 235, U is 0, V is 255 and
    // UV is 0. Only the visible samples are overwritten. For example, w 15 with padding 5 gives a
    // luma stride of 20, a chroma stride of 8 + 5 = 13 and UV rows of 26 bytes.
    YuvFrame(int w, int h, const Ycc& c, int padding)
        : width(w),
          height(h),
          lumaStride(w + padding),
          chromaStride((w + 1) / 2 + padding),
          y(static_cast<size_t>(lumaStride * h), 235),
          u(static_cast<size_t>(chromaStride * ((h + 1) / 2)), 0),
          v(u.size(), 255),
          uv(static_cast<size_t>(chromaStride * 2 * ((h + 1) / 2)), 0) {
        for (int row = 0; row < h; ++row) {
            std::fill_n(y.begin() + row * lumaStride, w, static_cast<uint8_t>(c.y));
        }
        // The ceiling (w + 1) / 2 gives an odd width a chroma sample for its last lone column; 9
        // rows give 5 chroma rows.
        for (int row = 0; row < (h + 1) / 2; ++row) {
            for (int column = 0; column < (w + 1) / 2; ++column) {
                u[static_cast<size_t>(row * chromaStride + column)] = static_cast<uint8_t>(c.cb);
                v[static_cast<size_t>(row * chromaStride + column)] = static_cast<uint8_t>(c.cr);
                // In the NV12 plane, each chroma row is chromaStride * 2 bytes, with Cb at the
                // even bytes and Cr at the odd bytes of each pair.
                uv[static_cast<size_t>(row * chromaStride * 2 + column * 2)] =
                    static_cast<uint8_t>(c.cb);
                uv[static_cast<size_t>(row * chromaStride * 2 + column * 2 + 1)] =
                    static_cast<uint8_t>(c.cr);
            }
        }
    }

    // NV12 hands over two planes, luma and interleaved chroma; any other format hands over the
    // three separate planes. The result is whatever FramePlanes::upload returns.
    bool upload(FramePlanes& planes, FrameFormat format) const {
        if (format == FrameFormat::Nv12) {
            const PlaneData data[2] = {{y.data(), lumaStride}, {uv.data(), chromaStride * 2}};
            return planes.upload(format, width, height, data);
        }
        const PlaneData data[3] = {
            {y.data(), lumaStride}, {u.data(), chromaStride}, {v.data(), chromaStride}};
        return planes.upload(format, width, height, data);
    }
};

class FrameSamplingTest : public GlTest {
  protected:
    // The base SetUp makes the shared device current first; a failed ASSERT there or here ends the
    // test before any drawing.
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_EQ(scene_.Setup(device_), CPlaneScene::Status::Ok);
    }

    // The output pixel in the middle of a small target.
    std::array<int, 3> centre(const FramePlanes& frame, int mode) {
        // The selected mode stays set on scene_ until the next call.
        select(scene_, mode);
        // In an 8x4 target, pixel (4, 2) sits away from every edge. channel reads its bytes from
        // the RGBA readback at (2 * 8 + 4) * 4 + c.
        OffscreenTarget out = target(8, 4);
        const std::vector<uint8_t> pixels = draw(scene_, frame, out);
        return {channel(pixels, 8, 4, 2, 0), channel(pixels, 8, 4, 2, 1),
                channel(pixels, 8, 4, 2, 2)};
    }

    // Original and the left part of a side-by-side frame show full range.
    void expectColour(const FramePlanes& frame, const std::array<double, 3>& rgb,
                      const char* what) {
        // Each colour is drawn in two view modes, 0 and 4. The tolerance of 2 levels absorbs
        // rounding in the GPU conversion and in the 8-bit output.
        for (const int mode : {0, 4}) {
            const std::array<int, 3> shown = centre(frame, mode);
            for (int c = 0; c < 3; ++c) {
                // The reference is clamped because the target cannot hold values below 0 or above
                // 255.
                EXPECT_NEAR(shown[c], 255.0 * std::clamp(rgb[c], 0.0, 1.0), 2.0)
                    << what << " mode " << mode << " channel " << c;
            }
        }
    }

    CPlaneScene scene_;
};

TEST_F(FrameSamplingTest, YuvPlanesBecomeRgbOnTheGpu) {
    // The first three triples have neutral chroma, so they should come out as equal red, green and
    // blue; the rest mix saturated chroma with various luma levels.
    const Ycc colours[] = {
        {16, 128, 128}, {235, 128, 128}, {126, 128, 128}, {81, 90, 240},
        {145, 54, 34},  {41, 240, 110},  {170, 166, 16},  {63, 102, 240},
    };
    // There are 2 formats × 3 matrices × 2 ranges × 8 colours × 2 widths = 192 uploads, and each
    // is drawn in both modes.
    for (FrameFormat format : {FrameFormat::I420, FrameFormat::Nv12}) {
        for (ColorMatrix matrix : {ColorMatrix::Bt601, ColorMatrix::Bt709, ColorMatrix::Bt2020}) {
            for (ColorRange range : {ColorRange::Video, ColorRange::Full}) {
                for (const Ycc& c : colours) {
                    // Odd sizes and padded rows on the way; 45 columns take the
                    // vector path of the chroma interleave as well as its tail.
                    for (const int width : {15, 45}) {
                        // An odd height of 9 and 5 bytes of row padding, in addition to the odd
                        // widths.
                        const YuvFrame source(width, 9, c, 5);
                        FramePlanes frame;
                        frame.setColorMatrix(matrix);
                        frame.setColorRange(range);
                        ASSERT_TRUE(source.upload(frame, format));
                        const char* matrixName = matrix == ColorMatrix::Bt601   ? " 601 "
                                                 : matrix == ColorMatrix::Bt709 ? " 709 "
                                                                                : " 2020 ";
                        // Names the format, matrix, range, colour and width, so a failure message
                        // tells which of the 192 frames was wrong.
                        const std::string what =
                            std::string(format == FrameFormat::I420 ? "I420" : "NV12") +
                            matrixName + (range == ColorRange::Full ? "full " : "video ") +
                            std::to_string(c.y) + "," + std::to_string(c.cb) + "," +
                            std::to_string(c.cr) + " width " + std::to_string(width);
                        expectColour(frame, rgbOf(c, matrix, range), what.c_str());
                    }
                }
            }
        }
    }
}

TEST_F(FrameSamplingTest, RgbFramesInEitherByteOrder) {
    // The three channels differ, so swapping red and blue would show in the output.
    const uint8_t rgb[3] = {200, 100, 30};
    for (FrameFormat format : {FrameFormat::Rgbx, FrameFormat::Bgrx}) {
        constexpr int kWidth = 6;
        // 8 extra bytes per row stay 255, so reading with a tight stride would pick up wrong
        // values.
        constexpr int kStride = kWidth * 4 + 8;
        std::vector<uint8_t> bytes(kStride * 3, 255);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < kWidth; ++column) {
                uint8_t* texel = &bytes[row * kStride + column * 4];
                // In BGRx the first and third bytes swap places; green keeps the middle byte
                // either way.
                texel[0] = format == FrameFormat::Rgbx ? rgb[0] : rgb[2];
                texel[1] = rgb[1];
                texel[2] = format == FrameFormat::Rgbx ? rgb[2] : rgb[0];
                // The fourth byte is 0, while the expected output ignores it.
                texel[3] = 0;
            }
        }
        const PlaneData plane{bytes.data(), kStride};
        FramePlanes frame;
        // {&plane, 1} passes a single plane, which is all that an RGB format takes.
        ASSERT_TRUE(frame.upload(format, kWidth, 3, {&plane, 1}));
        // The RGB frames set no matrix or range, and they expect their bytes shown unchanged, as
        // byte / 255.
        expectColour(frame, {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0},
                     format == FrameFormat::Rgbx ? "RGBx" : "BGRx");
    }
}

// A refused frame leaves the last good one in place; a new size or format
// takes over at once.
TEST_F(FrameSamplingTest, BadPlanesAreRefusedAndTheLastFrameStays) {
    const Ycc grey{126, 128, 128};
    // The good frame has no padding, so the stride checks below are measured against width 8
    // exactly.
    const YuvFrame good(8, 4, grey, 0);
    FramePlanes frame;
    ASSERT_TRUE(good.upload(frame, FrameFormat::I420));

    // The refused uploads point at a white frame's planes, so if any of them were taken, the
    // centre would turn white instead of staying grey.
    const YuvFrame other(8, 4, Ycc{235, 128, 128}, 0);
    const PlaneData y{other.y.data(), other.lumaStride};
    const PlaneData u{other.u.data(), other.chromaStride};
    const PlaneData v{other.v.data(), other.chromaStride};
    struct {
        const char* what;
        FrameFormat format;
        int width, height;
        std::vector<PlaneData> planes;
    } const refused[] = {
        {"no width", FrameFormat::I420, 0, 4, {y, u, v}},
        {"negative height", FrameFormat::I420, 8, -4, {y, u, v}},
        {"two planes for I420", FrameFormat::I420, 8, 4, {y, u}},
        {"no data", FrameFormat::I420, 8, 4, {y, PlaneData{nullptr, 4}, v}},
        {"luma stride below the width", FrameFormat::I420, 8, 4, {PlaneData{y.data, 7}, u, v}},
        {"chroma stride below half the width", FrameFormat::I420, 8, 4, {y, u, {v.data, 3}}},
        {"NV12 chroma stride not whole pairs", FrameFormat::Nv12, 6, 4, {y, {u.data, 7}}},
        {"RGB stride below four bytes a pixel", FrameFormat::Rgbx, 8, 4, {{y.data, 31}}},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(frame.upload(r.format, r.width, r.height, r.planes)) << r.what;
        EXPECT_EQ(frame.format(), FrameFormat::I420) << r.what;
        EXPECT_EQ(frame.width(), 8) << r.what;
        // Grey Y' 126 is expected at 255 × 110 / 219 ≈ 128 in red, the value of the frame kept
        // from before.
        EXPECT_NEAR(centre(frame, 0)[0], 255.0 * (126 - 16) / 219.0, 2.0) << r.what;
    }

    // A new width of 20, a new height of 6, a new format of NV12 and padding of 3 are all taken at
    // once.
    const YuvFrame white(20, 6, Ycc{235, 128, 128}, 3);
    ASSERT_TRUE(white.upload(frame, FrameFormat::Nv12));
    EXPECT_EQ(frame.width(), 20);
    // White Y' 235 reaches the top of the output, 255.
    EXPECT_NEAR(centre(frame, 0)[0], 255.0, 2.0);
}

}  // namespace
}  // namespace nerla::test
