/*
 * Converts one raw frame per call into BGRA. create checks the format and sizes, works out how
 * many bytes a source frame holds, and allocates the output plus per-row scratch for YUV formats.
 * convert then picks a path by format. Each YUV path first fills the blue_, green_ and red_ chroma
 * terms for the pixel pairs of the current row through expandChroma. convertRow then adds each
 * pixel's luma term, using the AVX2 kernel when the CPU has it and the scalar one otherwise; both
 * use the same integer arithmetic. Planar and NV12 frames refill the terms only where a new chroma
 * row starts; packed frames refill them on every row.
 */
#include "video/color_space_converter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
// An AVX2 copy beside the baseline one, picked at load time.
#define NERLA_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define NERLA_AVX2_CLONE
#endif

namespace nerla {

// pixelOf builds each pixel as a word with blue in the low byte and stores it with memcpy. Only on
// little-endian machines do the bytes land as B, G, R, A.
static_assert(std::endian::native == std::endian::little, "pixels are stored as words");

namespace {

// BT.601 video range in 16-bit fixed point. The products stay within
// -384..639 after the shift, so clamping equals a 1024-entry clip table.
constexpr int32_t kLuma = 76309;
constexpr int32_t kCrToGreen = 53279;
constexpr int32_t kCbToGreen = 25675;
constexpr int32_t kCbToBlue = 132201;
constexpr int32_t kCrToRed = 104597;

// Drops the 16 fraction bits and clamps: a sum of -5 << 16 gives 0, and 300 << 16 gives 255.
inline uint32_t clip(int32_t v) {
    return static_cast<uint32_t>(std::clamp(v >> 16, 0, 255));
}

inline uint32_t pixelOf(uint8_t y, int32_t blue, int32_t green, int32_t red) {
    const int32_t l = kLuma * (static_cast<int32_t>(y) - 16);
    // Green's term is subtracted, blue's and red's are added. With luma 16 and both chroma samples
    // 128 every term is 0, giving opaque black 0xff000000.
    return clip(l + blue) | clip(l - green) << 8 | clip(l + red) << 16 | 0xff000000u;
}

// One output row from luma and the chroma terms of each pixel pair. An odd
// last pixel takes the last pair's terms alone.
void convertRowScalar(const uint8_t* luma, const int32_t* blue, const int32_t* green,
                      const int32_t* red, uint8_t* out, size_t width, size_t from) {
    for (size_t x = from; x < width; ++x) {
        // Pixels 2i and 2i + 1 share pair i, so at width 5, pixel 4 uses pair 2 alone. The from
        // argument lets the AVX2 kernel hand over its leftover pixels.
        const size_t i = x / 2;
        const uint32_t p = pixelOf(luma[x], blue[i], green[i], red[i]);
        std::memcpy(out + x * 4, &p, 4);
    }
}

// The chroma terms of `count` samples `stride` bytes apart.
NERLA_AVX2_CLONE void chromaTerms(const uint8_t* __restrict cb, const uint8_t* __restrict cr,
                                  size_t stride, int32_t* __restrict blue,
                                  int32_t* __restrict green, int32_t* __restrict red,
                                  size_t count) {
    // The usual strides spelt out, so that their loops vectorise.
    const auto fill = [&](size_t step) {
        for (size_t p = 0; p < count; ++p) {
            // Chroma is centred on 128, so the terms are signed.
            const int32_t u = cb[p * step] - 128;
            const int32_t v = cr[p * step] - 128;
            blue[p] = kCbToBlue * u;
            green[p] = kCbToGreen * u + kCrToGreen * v;
            red[p] = kCrToRed * v;
        }
    };
    // Calling fill with a literal step lets the compiler see a constant stride and vectorise that
    // loop. Other strides take the generic loop.
    if (stride == 1) {
        fill(1);
    } else if (stride == 2) {
        fill(2);
    } else {
        fill(stride);
    }
}

#if defined(__x86_64__)
// Sixteen pixels a step, the same integer arithmetic as pixelOf: the luma
// product as (y - 16) << 16 plus (y - 16) * 10773, the clamp by saturating
// packs (the shifted sums lie within -384..639).
__attribute__((target("avx2"))) void convertRowAvx2(const uint8_t* luma, const int32_t* blue,
                                                    const int32_t* green, const int32_t* red,
                                                    uint8_t* out, size_t width) {
    static_assert(kLuma - 65536 < 32768, "the luma remainder fits a 16-bit factor");
    const __m256i lumaRest = _mm256_set1_epi32(kLuma - 65536);
    const __m256i sixteen = _mm256_set1_epi32(16);
    const __m256i opaque = _mm256_set1_epi32(255);
    // Pair indices for pixels 0..7 and 8..15 of a step, so each pair's terms are repeated for its
    // two pixels.
    const __m256i lowPairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i highPairs = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    // Per 128-bit lane b0..b3 g0..g3 r0..r3 a0..a3 to b0 g0 r0 a0 ...
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                         13, 2, 6, 10, 14, 3, 7, 11, 15);
    size_t x = 0;
    // Each step reads eight pairs' terms. These exist whenever 16 pixels remain, because (x + 16)
    // / 2 is at most ceil(width / 2).
    for (; x + 16 <= width; x += 16) {
        const size_t i = x / 2;
        const __m256i b8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blue + i));
        const __m256i g8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(green + i));
        const __m256i r8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(red + i));
        for (int half = 0; half < 2; ++half) {
            const __m256i pick = half == 0 ? lowPairs : highPairs;
            const __m256i y = _mm256_sub_epi32(
                _mm256_cvtepu8_epi32(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + x + half * 8))),
                sixteen);
            // The high 16 bits of each lane meet a zero factor.
            const __m256i l =
                _mm256_add_epi32(_mm256_slli_epi32(y, 16), _mm256_madd_epi16(y, lumaRest));
            const __m256i b =
                _mm256_srai_epi32(_mm256_add_epi32(l, _mm256_permutevar8x32_epi32(b8, pick)), 16);
            const __m256i g =
                _mm256_srai_epi32(_mm256_sub_epi32(l, _mm256_permutevar8x32_epi32(g8, pick)), 16);
            const __m256i r =
                _mm256_srai_epi32(_mm256_add_epi32(l, _mm256_permutevar8x32_epi32(r8, pick)), 16);
            // Signed saturation to 16 bits changes nothing in -384..639, and the unsigned pack
            // then clamps to 0..255. Packing r with 255 supplies alpha. Each 128-bit lane ends up
            // holding four pixels as b0..b3 g0..g3 r0..r3 a0..a3, the low lane pixels 0..3 and the
            // high lane 4..7, so the per-lane shuffle puts them in memory order.
            const __m256i bg = _mm256_packs_epi32(b, g);
            const __m256i ra = _mm256_packs_epi32(r, opaque);
            const __m256i bytes = _mm256_packus_epi16(bg, ra);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (x + half * 8) * 4),
                                _mm256_shuffle_epi8(bytes, interleave));
        }
    }
    // The fewer than 16 leftover pixels go through the scalar path, starting at x.
    convertRowScalar(luma, blue, green, red, out, width, x);
}

// Queried once, when the program's statics are initialised.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

void convertRowKernel(const uint8_t* luma, const int32_t* blue, const int32_t* green,
                      const int32_t* red, uint8_t* out, size_t width) {
#if defined(__x86_64__)
    if (kHasAvx2) {
        convertRowAvx2(luma, blue, green, red, out, width);
        return;
    }
#endif
    convertRowScalar(luma, blue, green, red, out, width, 0);
}

bool multiply(size_t a, size_t b, size_t& result) {
    return !__builtin_mul_overflow(a, b, &result);
}

bool add(size_t a, size_t b, size_t& result) {
    return !__builtin_add_overflow(a, b, &result);
}

// ceilDiv(5, 2) = 3, so an odd last column still gets its own chroma sample.
size_t ceilDiv(size_t a, size_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

// Bytes a packed frame of `format` takes; false when it cannot be addressed.
bool sourceSize(CColorSpaceConverter::Format format, size_t w, size_t h, size_t& bytes) {
    using F = CColorSpaceConverter;
    size_t luma = 0;
    size_t chroma = 0;
    // Examples at 5 x 3: YUYV takes 3 groups of 4 bytes per row, 36 bytes in all. NV12 takes 15
    // luma bytes plus 3 * 2 * 2 = 12 chroma bytes, 27 in all. YVU9 takes 15 plus 2 * 2 * 1, 19 in
    // all.
    switch (format) {
        case F::RGB24:
            return multiply(w * 3, h, bytes);
        case F::RGB32:
            return multiply(w * 4, h, bytes);
        case F::YUYV:
        case F::UYVY:
        case F::YUY2:
            return multiply(ceilDiv(w, 2) * 4, h, bytes);
        case F::IYUV:
        case F::YV12:
        case F::NV12:
            return multiply(w, h, luma) && multiply(ceilDiv(w, 2) * 2, ceilDiv(h, 2), chroma) &&
                   add(luma, chroma, bytes);
        case F::YVU9:
            return multiply(w, h, luma) && multiply(ceilDiv(w, 4) * 2, ceilDiv(h, 4), chroma) &&
                   add(luma, chroma, bytes);
    }
    // Reached only for a number outside the enumerators, which create has already refused.
    return false;
}

}  // namespace

void CColorSpaceConverter::FreeDeleter::operator()(void* p) const {
    std::free(p);
}

std::unique_ptr<CColorSpaceConverter> CColorSpaceConverter::create(int32_t format, int32_t width,
                                                                   int32_t height) {
    // The range check relies on the enumerators running from 1 to 9 without gaps. INT32_MIN is
    // refused because its negation does not fit int32_t.
    if (format < RGB24 || format > YUY2 || width <= 0 || height == 0 ||
        height == std::numeric_limits<int32_t>::min()) {
        return nullptr;
    }
    const int32_t rows = height < 0 ? -height : height;
    const auto f = static_cast<Format>(format);
    size_t outBytes = 0;
    size_t inBytes = 0;
    // Both buffers stay within ptrdiff_t, so any pointer offset into them is representable.
    constexpr auto kLimit = static_cast<size_t>(std::numeric_limits<ptrdiff_t>::max());
    if (!multiply(static_cast<size_t>(width) * 4, static_cast<size_t>(rows), outBytes) ||
        outBytes > kLimit ||
        !sourceSize(f, static_cast<size_t>(width), static_cast<size_t>(rows), inBytes) ||
        inBytes > kLimit) {
        return nullptr;
    }
    // Zero-filled until the first conversion.
    std::unique_ptr<uint8_t[], FreeDeleter> output(static_cast<uint8_t*>(std::calloc(outBytes, 1)));
    if (!output) {
        return nullptr;
    }
    auto converter = std::unique_ptr<CColorSpaceConverter>(
        new CColorSpaceConverter(f, width, rows, inBytes, std::move(output)));
    if (f != RGB24 && f != RGB32) {
        // Row scratch, left unfilled until used.
        const auto w = static_cast<size_t>(width);
        const auto words = [w] {
            return std::unique_ptr<int32_t[], FreeDeleter>(
                static_cast<int32_t*>(std::malloc(w * sizeof(int32_t))));
        };
        converter->blue_ = words();
        converter->green_ = words();
        converter->red_ = words();
        // Each scratch array has w entries, enough for the ceil(w/2) pairs' terms and for one
        // packed row's luma. RGB paths use none of it. On failure the half-built converter is
        // freed along with whatever it got.
        converter->luma_.reset(static_cast<uint8_t*>(std::malloc(w)));
        if (!converter->blue_ || !converter->green_ || !converter->red_ || !converter->luma_) {
            return nullptr;
        }
    }
    return converter;
}

CColorSpaceConverter::CColorSpaceConverter(Format format, int32_t width, int32_t height,
                                           size_t sourceBytes,
                                           std::unique_ptr<uint8_t[], FreeDeleter> output)
    : format_(format),
      width_(width),
      height_(height),
      sourceBytes_(sourceBytes),
      output_(std::move(output)) {}

CColorSpaceConverter::~CColorSpaceConverter() = default;

const uint8_t* CColorSpaceConverter::convert(const uint8_t* source) {
    switch (format_) {
        case RGB24:
            convertRgb(source, 3);
            break;
        case RGB32:
            convertRgb(source, 4);
            break;
        case YUYV:
        case YUY2:
            // YUYV and YUY2 share the byte order Y0 Cb Y1 Cr, while UYVY is Cb Y0 Cr Y1. The
            // arguments are the offsets of Y0, Y1, Cb and Cr within each four-byte group.
            convertPacked(source, 0, 2, 1, 3);
            break;
        case UYVY:
            convertPacked(source, 1, 3, 0, 2);
            break;
        // IYUV stores Cb's plane first, while YV12 and YVU9 store Cr's first. YVU9 subsamples by 4
        // both ways, the others by 2.
        case IYUV:
            convertPlanar(source, 1, true);
            break;
        case YV12:
            convertPlanar(source, 1, false);
            break;
        case YVU9:
            convertPlanar(source, 2, false);
            break;
        case NV12:
            convertNv12(source);
            break;
    }
    return output_.get();
}

// Chroma terms of one chroma row, one entry per pixel pair: each chroma
// sample `cb[i * stride]`, `cr[i * stride]` serves 1 << shift pairs.
void CColorSpaceConverter::expandChroma(const uint8_t* cb, const uint8_t* cr, size_t stride,
                                        int shift) {
    const size_t pairs = ceilDiv(static_cast<size_t>(width_), 2);
    int32_t* blue = blue_.get();
    int32_t* green = green_.get();
    int32_t* red = red_.get();
    if (shift == 0) {
        chromaTerms(cb, cr, stride, blue, green, red, pairs);
        return;
    }
    // Coarser chroma, as in YVU9 with shift 1: pairs 0 and 1 use sample 0, pairs 2 and 3 use
    // sample 1, and so on, one term set per call.
    for (size_t p = 0; p < pairs; ++p) {
        const size_t i = (p >> shift) * stride;
        chromaTerms(cb + i, cr + i, 1, blue + p, green + p, red + p, 1);
    }
}

void CColorSpaceConverter::convertRow(const uint8_t* luma, uint8_t* out) const {
    convertRowKernel(luma, blue_.get(), green_.get(), red_.get(), out, static_cast<size_t>(width_));
}

// Luma plane, then two chroma planes subsampled by 1 << shift both ways.
void CColorSpaceConverter::convertPlanar(const uint8_t* source, int shift, bool cbFirst) {
    const size_t w = static_cast<size_t>(width_);
    const size_t h = static_cast<size_t>(height_);
    const size_t step = size_t{1} << shift;
    const size_t cw = ceilDiv(w, step);
    const size_t ch = ceilDiv(h, step);
    // The chroma planes follow the luma plane, each cw x ch bytes.
    const uint8_t* first = source + w * h;
    const uint8_t* second = first + cw * ch;
    const uint8_t* cbPlane = cbFirst ? first : second;
    const uint8_t* crPlane = cbFirst ? second : first;
    uint8_t* out = output_.get();
    for (size_t y = 0; y < h; ++y) {
        // A new chroma row starts every step rows, and the terms from the last refill serve the
        // rows in between. With shift 1, rows 0 and 1 use chroma row 0, and rows 2 and 3 use
        // chroma row 1.
        if ((y & (step - 1)) == 0) {
            const size_t c = (y >> shift) * cw;
            // For 4:2:0, shift 1 means one sample per pair, hence shift - 1. YVU9's shift of 2
            // gives one sample per two pairs.
            expandChroma(cbPlane + c, crPlane + c, 1, shift - 1);
        }
        convertRow(source + y * w, out + y * w * 4);
    }
}

void CColorSpaceConverter::convertNv12(const uint8_t* source) {
    const size_t w = static_cast<size_t>(width_);
    const size_t h = static_cast<size_t>(height_);
    // The interleaved chroma row holds one two-byte Cb Cr pair per pixel pair, Cb first, hence
    // stride 2 and the offset of 1 for Cr.
    const size_t pairRow = ceilDiv(w, 2) * 2;
    const uint8_t* chroma = source + w * h;
    uint8_t* out = output_.get();
    for (size_t y = 0; y < h; ++y) {
        if ((y & 1) == 0) {
            const uint8_t* pairs = chroma + (y >> 1) * pairRow;
            expandChroma(pairs, pairs + 1, 2, 0);
        }
        convertRow(source + y * w, out + y * w * 4);
    }
}

// Groups of four bytes for two pixels; the offsets name the bytes' roles.
void CColorSpaceConverter::convertPacked(const uint8_t* source, int y0, int y1, int cb, int cr) {
    const size_t w = static_cast<size_t>(width_);
    const size_t h = static_cast<size_t>(height_);
    const size_t rowBytes = ceilDiv(w, 2) * 4;
    uint8_t* luma = luma_.get();
    uint8_t* out = output_.get();
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* groups = source + y * rowBytes;
        for (size_t x = 0; x < w; ++x) {
            // Luma bytes are not contiguous in a packed group, so they are gathered into luma_ for
            // the shared row kernel. With an odd width the last group's second luma byte is
            // skipped.
            luma[x] = groups[(x >> 1) * 4 + static_cast<size_t>((x & 1) != 0 ? y1 : y0)];
        }
        // Cb and Cr occur once per four-byte group, hence stride 4.
        expandChroma(groups + cb, groups + cr, 4, 0);
        convertRow(luma, out + y * w * 4);
    }
}

void CColorSpaceConverter::convertRgb(const uint8_t* source, int bytesPerPixel) {
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    const size_t step = static_cast<size_t>(bytesPerPixel);
    uint8_t* out = output_.get();
    for (size_t i = 0; i < pixels; ++i) {
        // The first three bytes are copied in the order the source holds them and alpha is set to
        // 255; no channels are swapped.
        out[i * 4] = source[i * step];
        out[i * 4 + 1] = source[i * step + 1];
        out[i * 4 + 2] = source[i * step + 2];
        out[i * 4 + 3] = 255;
    }
}

}  // namespace nerla
