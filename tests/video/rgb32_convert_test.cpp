// RGB32 conversion through the exports, against a plain per-pixel
// computation of the BT.601 tables and the clip table.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "nerla.h"

namespace {

// Reference conversion shared by every expected pixel: the five tables hold fixed-point products
// with 16 fraction bits, and clip turns a shifted sum into a byte.
struct Tables {
    std::array<int32_t, 256> luma{}, crToGreen{}, cbToGreen{}, cbToBlue{}, crToRed{};
    std::array<uint8_t, 1024> clip{};
    Tables() {
        for (int i = 0; i < 256; ++i) {
            // Luma is offset by 16 and chroma by 128, so a chroma byte of 128 adds nothing to any
            // channel.
            luma[i] = 76309 * (i - 16);
            crToGreen[i] = 53279 * (i - 128);
            cbToGreen[i] = 25675 * (i - 128);
            cbToBlue[i] = 132201 * (i - 128);
            crToRed[i] = 104597 * (i - 128);
        }
        for (int i = 0; i < 1024; ++i) {
            // The 384 entries below the range map to 0 and those from 640 up map to 255, so clip
            // covers shifted sums from -384 to 639. For example, -19 reads entry 365 (0), 100
            // reads 484 (100), and 278 reads 662 (255).
            clip[i] = static_cast<uint8_t>(i < 384 ? 0 : (i < 640 ? i - 384 : 255));
        }
    }
    // Returns bytes in B, G, R, A order with alpha fixed at 255; both green terms are subtracted
    // from luma.
    std::array<uint8_t, 4> pixel(int y, int cb, int cr) const {
        const int32_t l = luma[y];
        // The shift on a negative sum rounds down before the 384 offset is added.
        const auto c = [&](int32_t v) { return clip[static_cast<size_t>((v >> 16) + 384)]; };
        return {c(l + cbToBlue[cb]), c(l - cbToGreen[cb] - crToGreen[cr]), c(l + crToRed[cr]), 255};
    }
};

const Tables kTables;

// Rounds up for positive a and b, e.g. ceilDiv(5, 2) = 3, so an odd edge column or row keeps its
// own chroma sample.
int ceilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// Packed source bytes of a frame: chroma of odd sizes rounded up.
size_t sourceSize(int format, int w, int h) {
    // Format 1 has 3 bytes a pixel and 2 has 4. Formats 3, 8 and 9 use 4 bytes per pixel pair, 5
    // one byte of each chroma per 4x4 block, and the rest one of each per 2x2 block. For example,
    // format 4 at 5x7 is 35 + 2 * 3 * 4 = 59 bytes.
    switch (format) {
        case 1:
            return static_cast<size_t>(w) * 3 * h;
        case 2:
            return static_cast<size_t>(w) * 4 * h;
        case 3:
        case 8:
        case 9:
            return static_cast<size_t>(ceilDiv(w, 2)) * 4 * h;
        case 5:
            return static_cast<size_t>(w) * h + 2 * ceilDiv(w, 4) * ceilDiv(h, 4);
        default:
            return static_cast<size_t>(w) * h + 2 * ceilDiv(w, 2) * ceilDiv(h, 2);
    }
}

// The BGRA pixel (x, y) of `src` should become.
std::array<uint8_t, 4> expected(int format, const std::vector<uint8_t>& src, int w, int h, int x,
                                int y) {
    const size_t lumaSize = static_cast<size_t>(w) * h;
    const size_t at = static_cast<size_t>(y) * w + x;
    switch (format) {
        case 1:
            // Formats 1 and 2 pass their first three bytes through unchanged; the fourth byte of
            // format 2 is replaced by 255.
            return {src[at * 3], src[at * 3 + 1], src[at * 3 + 2], 255};
        case 2:
            return {src[at * 4], src[at * 4 + 1], src[at * 4 + 2], 255};
        case 3:
        case 9:
        case 8: {
            // Each pixel pair shares one 4-byte group, and a row is ceilDiv(w, 2) groups wide; x %
            // 2 picks which of the two luma bytes is used.
            const size_t g = static_cast<size_t>(y) * ceilDiv(w, 2) * 4 + (x / 2) * 4;
            if (format == 8) {  // U Y0 V Y1
                return kTables.pixel(src[g + 1 + (x % 2) * 2], src[g], src[g + 2]);
            }
            return kTables.pixel(src[g + (x % 2) * 2], src[g + 1], src[g + 3]);  // Y0 U Y1 V
        }
        case 5: {
            const size_t cw = ceilDiv(w, 4);
            const size_t c = (y / 4) * cw + x / 4;
            const size_t plane = cw * ceilDiv(h, 4);
            // The first plane after luma is read as Cr and the second as Cb.
            return kTables.pixel(src[at], src[lumaSize + plane + c], src[lumaSize + c]);
        }
        case 7: {
            const size_t c =
                lumaSize + static_cast<size_t>(y / 2) * ceilDiv(w, 2) * 2 + (x / 2) * 2;
            return kTables.pixel(src[at], src[c], src[c + 1]);
        }
        default: {  // 4 IYUV: Y U V; 6 YV12: Y V U
            const size_t cw = ceilDiv(w, 2);
            const size_t c = (y / 2) * cw + x / 2;
            const size_t plane = cw * ceilDiv(h, 2);
            // first is the plane right after luma and second the one after it; the two formats
            // differ only in which of them is Cb.
            const uint8_t first = src[lumaSize + c];
            const uint8_t second = src[lumaSize + plane + c];
            return format == 4 ? kTables.pixel(src[at], first, second)
                               : kTables.pixel(src[at], second, first);
        }
    }
}

// Owns a converter handle for one test scope and closes it on exit, also when an assertion returns
// early; a null handle is passed to close as well.
struct Converter {
    void* handle;
    Converter(int format, int w, int h) : handle(Nerla_RGB32ConvertCreate(format, w, h)) {}
    ~Converter() { Nerla_RGB32ConvertClose(handle); }
};

TEST(Rgb32Convert, EveryFormatAndSizeMatchesTheTables) {
    // Odd sizes, single pixels and a 301-wide row exercise the rounding of chroma and the row
    // tails.
    const std::array<std::array<int, 2>, 10> sizes = {
        {{1, 1}, {2, 2}, {3, 3}, {5, 7}, {7, 2}, {2, 5}, {16, 9}, {33, 17}, {6, 10}, {301, 3}}};
    // A fixed seed keeps the random frames the same on every run.
    std::mt19937 random(39);
    for (int format = 1; format <= 9; ++format) {
        for (const auto& [w, h] : sizes) {
            // The reference ignores the sign, so a negative height must give the same row order as
            // a positive one.
            for (int sign : {1, -1}) {
                SCOPED_TRACE(testing::Message()
                             << "format " << format << ", " << w << "x" << h * sign);
                // Exactly the frame's bytes, so a read past it shows under ASan.
                std::vector<uint8_t> src(sourceSize(format, w, h));
                for (uint8_t& b : src) {
                    b = static_cast<uint8_t>(random());
                }
                Converter converter(format, w, h * sign);
                ASSERT_NE(converter.handle, nullptr);
                const auto* out = static_cast<const uint8_t*>(
                    Nerla_RGB32Convert(converter.handle, src.data(), 1));
                ASSERT_NE(out, nullptr);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const auto want = expected(format, src, w, h, x, y);
                        // Output is packed BGRA, w * 4 bytes per row with no padding.
                        const uint8_t* got = out + (static_cast<size_t>(y) * w + x) * 4;
                        ASSERT_EQ(std::vector<uint8_t>(got, got + 4),
                                  std::vector<uint8_t>(want.begin(), want.end()))
                            << "pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Every luma value with every chroma pair, through the vector path's full
// rows: 64 I420 frames of 1024x256, whose 512x128 chroma samples are each
// pair once and whose 2x2 blocks take four luma values a frame.
TEST(Rgb32Convert, EveryLumaAndChromaCombinationMatchesTheTables) {
    constexpr int w = 1024;
    constexpr int h = 256;
    constexpr size_t lumaSize = static_cast<size_t>(w) * h;
    std::vector<uint8_t> src(lumaSize + lumaSize / 2);
    // Chroma sample c gets its low byte as Cb and its high byte as Cr, so the 65536 samples cover
    // each pair exactly once.
    for (size_t c = 0; c < lumaSize / 4; ++c) {
        src[lumaSize + c] = static_cast<uint8_t>(c & 0xff);               // Cb
        src[lumaSize + lumaSize / 4 + c] = static_cast<uint8_t>(c >> 8);  // Cr
    }
    Converter converter(4, w, h);
    ASSERT_NE(converter.handle, nullptr);
    for (int frame = 0; frame < 64; ++frame) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Each 2x2 block gets luma frame * 4 + 0..3, so frames 0 to 63 reach all 256
                // values; e.g. frame 63 on an odd row and odd column gives 255.
                src[static_cast<size_t>(y) * w + x] =
                    static_cast<uint8_t>(frame * 4 + (y % 2) * 2 + x % 2);
            }
        }
        const auto* out =
            static_cast<const uint8_t*>(Nerla_RGB32Convert(converter.handle, src.data(), 1));
        ASSERT_NE(out, nullptr);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto want = expected(4, src, w, h, x, y);
                const uint8_t* got = out + (static_cast<size_t>(y) * w + x) * 4;
                // memcmp and FAIL stop at the first wrong pixel rather than logging a failure for
                // every pixel.
                if (std::memcmp(got, want.data(), 4) != 0) {
                    FAIL() << "frame " << frame << " pixel " << x << "," << y << ": luma "
                           << int(src[static_cast<size_t>(y) * w + x]);
                }
            }
        }
    }
}

TEST(Rgb32Convert, FlatYv12FrameOfFourByTwo) {
    struct Case {
        uint8_t luma;
        uint8_t grey;
    };
    // Traced through the tables: 235 gives 76309 * 219 = 16711671, shifted to 254; 16 gives 0; 255
    // gives 278, clipped to 255; 0 gives -19, clipped to 0.
    for (const Case c : {Case{235, 254}, Case{16, 0}, Case{255, 255}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "luma " << int(c.luma));
        // YV12 at 4x2 has 8 luma bytes and two chroma planes of 2 bytes each. Chroma 128 cancels
        // every chroma term, so all three channels equal the clipped luma.
        std::vector<uint8_t> src(8 + 2 + 2, 128);
        std::memset(src.data(), c.luma, 8);
        Converter converter(6, 4, 2);
        const auto* out =
            static_cast<const uint8_t*>(Nerla_RGB32Convert(converter.handle, src.data(), 1));
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(out[i * 4], c.grey);
            EXPECT_EQ(out[i * 4 + 1], c.grey);
            EXPECT_EQ(out[i * 4 + 2], c.grey);
            EXPECT_EQ(out[i * 4 + 3], 255);
        }
    }
}

TEST(Rgb32Convert, BufferIsReusedAndRefusedArgumentsGiveNull) {
    // A 4x4 frame of format 7 takes 16 luma plus 8 chroma bytes, all set to 16 here.
    std::vector<uint8_t> src(sourceSize(7, 4, 4), 16);
    Converter converter(7, 4, 4);
    ASSERT_NE(converter.handle, nullptr);
    const void* first = Nerla_RGB32Convert(converter.handle, src.data(), 1);
    ASSERT_NE(first, nullptr);
    std::fill(src.begin(), src.begin() + 16, 235);
    // The same handle returns the same output pointer, so each call overwrites the previous
    // result.
    const auto* second =
        static_cast<const uint8_t*>(Nerla_RGB32Convert(converter.handle, src.data(), 5));
    EXPECT_EQ(second, first);
    // Blue shows the new frame. The first frame had luma 16, giving 0, while luma 235 with Cb 16
    // gives 16711671 - 14806512 = 1905159, shifted to 29.
    EXPECT_NE(second[0], 0);
    // A third argument of 0, a null source or a null handle each give null instead of a buffer.
    EXPECT_EQ(Nerla_RGB32Convert(converter.handle, src.data(), 0), nullptr);
    EXPECT_EQ(Nerla_RGB32Convert(converter.handle, nullptr, 1), nullptr);
    EXPECT_EQ(Nerla_RGB32Convert(nullptr, src.data(), 1), nullptr);
}

TEST(Rgb32Convert, CreationRefusesBadFormatsSizesAndOverflow) {
    struct Case {
        int format, w, h;
    };
    // Refused cases are formats outside 1 to 9, zero or negative widths, zero or INT_MIN heights,
    // and the INT_MAX sizes. A negative height alone is accepted, as the conversion test shows.
    for (const Case c :
         {Case{0, 4, 4}, Case{10, 4, 4}, Case{-1, 4, 4}, Case{6, 0, 4}, Case{6, -4, 4},
          Case{6, 4, 0}, Case{6, 4, INT_MIN}, Case{2, INT_MAX, INT_MAX}, Case{1, INT_MAX, INT_MAX},
          Case{7, INT_MAX, -INT_MAX}, Case{9, INT_MAX, INT_MAX}, Case{5, INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.w << "x" << c.h);
        void* converter = Nerla_RGB32ConvertCreate(c.format, c.w, c.h);
        EXPECT_EQ(converter, nullptr);
        // Closing the null result exercises close on null, which answers 0.
        Nerla_RGB32ConvertClose(converter);
    }
}

TEST(Rgb32Convert, CloseAnswersOnceAndForgetsTheConverter) {
    std::vector<uint8_t> src(sourceSize(4, 2, 2), 128);
    void* converter = Nerla_RGB32ConvertCreate(4, 2, 2);
    ASSERT_NE(converter, nullptr);
    // Close answers 1 only for a live converter; after that the handle is unknown, so converting
    // with it gives null.
    EXPECT_EQ(Nerla_RGB32ConvertClose(converter), 1);
    EXPECT_EQ(Nerla_RGB32ConvertClose(converter), 0);
    EXPECT_EQ(Nerla_RGB32Convert(converter, src.data(), 1), nullptr);
    EXPECT_EQ(Nerla_RGB32ConvertClose(nullptr), 0);
    int notAConverter = 0;
    // A pointer that create never returned is refused as well.
    EXPECT_EQ(Nerla_RGB32Convert(&notAConverter, src.data(), 1), nullptr);
}

TEST(Rgb32ToBitmap, RowOrderFollowsTheHeightsSign) {
    constexpr int w = 3;
    constexpr int h = 4;
    std::vector<uint8_t> pixels(w * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i);
    }
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign > 0 ? "bottom-up" : "top-down");
        // The returned bitmap is released through Nerla_FreeMem, which answers 1.
        NerlaBitmap* bitmap = Nerla_RGB32ToHBitmap(pixels.data(), w, h * sign);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, w);
        EXPECT_EQ(bitmap->height, h);
        // The height is reported positive whichever sign was passed, and the stride is w * 4 with
        // no padding.
        EXPECT_EQ(bitmap->stride, w * 4);
        for (int row = 0; row < h; ++row) {
            // A positive height: the data's first row is the bitmap's bottom row.
            const int from = sign > 0 ? h - 1 - row : row;
            EXPECT_EQ(
                std::memcmp(bitmap->pixels + row * w * 4, pixels.data() + from * w * 4, w * 4), 0)
                << "row " << row;
        }
        EXPECT_EQ(Nerla_FreeMem(bitmap), 1);
    }
}

TEST(Rgb32ToBitmap, RefusesNullEmptyAndOverflowingSizes) {
    uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_EQ(Nerla_RGB32ToHBitmap(nullptr, 1, 1), nullptr);
    EXPECT_EQ(Nerla_RGB32ToHBitmap(pixel, 0, 1), nullptr);
    EXPECT_EQ(Nerla_RGB32ToHBitmap(pixel, -1, 1), nullptr);
    EXPECT_EQ(Nerla_RGB32ToHBitmap(pixel, 1, 0), nullptr);
    EXPECT_EQ(Nerla_RGB32ToHBitmap(pixel, 1, INT_MIN), nullptr);
    // A width of INT_MAX is refused because its byte count overflows.
    EXPECT_EQ(Nerla_RGB32ToHBitmap(pixel, INT_MAX, 1), nullptr);
}

}  // namespace
