/*
 * Turns a decoded frame's planes into GL textures, and rearranges stereo frames into eye pairs
 * first. Unpaired I420 chroma is interleaved so that I420 and NV12 both become a Y texture and a
 * UV texture, while RGB formats become one RGBA texture; these upload at once. Paired frames are
 * copied into two packed buffers: luma holds both eyes' Y per texel and chroma both eyes' U and V,
 * each framed by a repeated border. The buffers stay in memory for CPU folding and reach GL only
 * when texture() is called. pairMap gives the coordinate map that skips the border.
 */
#include "video/frame_planes.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

struct PlaneShape {
    int width;
    int height;
    int bytesPerPixel;
    GLenum internalFormat;
    GLenum format;
};

// The texture `index` of a frame: I420 and NV12 both become Y and
// interleaved UV.
PlaneShape textureShape(FrameFormat format, int index, int width, int height) {
    switch (format) {
        case FrameFormat::I420:
        case FrameFormat::Nv12:
            if (index == 0) {
                return {width, height, 1, GL_R8, GL_RED};
            }
            return {(width + 1) / 2, (height + 1) / 2, 2, GL_RG8, GL_RG};
        case FrameFormat::Rgbx:
        case FrameFormat::Bgrx:
            break;
    }
    return {width, height, 4, GL_RGBA8, GL_RGBA};
}

// The texture of a paired frame's luma (0) or chroma (1) pairs.
PlaneShape pairShape(int index, const std::array<int, 2>& size) {
    return index == 0 ? PlaneShape{size[0], size[1], 2, GL_RG8, GL_RG}
                      : PlaneShape{size[0], size[1], 4, GL_RGBA8, GL_RGBA};
}

// Uploads one texture's texels, storage first when `allocate`.
void uploadTexture(GlTexture& texture, const PlaneShape& shape, const PlaneData& source,
                   bool allocate, bool swapRedAndBlue) {
    // glTexStorage2D storage is immutable, so a new size or format needs a new texture rather than
    // a second allocation on this one.
    if (allocate || !texture) {
        texture = GlTexture::create();
        allocate = true;
    }
    glBindTexture(GL_TEXTURE_2D, texture.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row length is counted in texels, so upload only accepts strides that are a whole number of
    // texels.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, source.stride / shape.bytesPerPixel);
    if (allocate) {
        glTexStorage2D(GL_TEXTURE_2D, 1, shape.internalFormat, shape.width, shape.height);
        // Swizzles are texture state: they are set once at allocation and kept for every later
        // upload into the same texture.
        if (swapRedAndBlue) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
        }
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, shape.width, shape.height, shape.format,
                    GL_UNSIGNED_BYTE, source.data);
    // Reset so that later uploads on this context read tightly packed rows again.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Bytes per row a source plane needs at least.
int planeRowBytes(FrameFormat format, int plane, int width) {
    switch (format) {
        case FrameFormat::I420:
            return plane == 0 ? width : (width + 1) / 2;
        case FrameFormat::Nv12:
            // An I420 chroma plane holds one byte per sample and NV12's single chroma plane two,
            // so a width of 5 needs 3 and 6 bytes.
            return plane == 0 ? width : (width + 1) / 2 * 2;
        case FrameFormat::Rgbx:
        case FrameFormat::Bgrx:
            break;
    }
    return width * 4;
}

// a[j] and b[j] side by side, each `Bytes` bytes, for `count` texels.
template <int Bytes>
void interleaveTexels(const uint8_t* a, const uint8_t* b, int count, uint8_t* out) {
    int x = 0;
#if defined(__SSE2__)
    // kStep texels fill one 16-byte load: 16 one-byte texels or 8 two-byte ones. The loop
    // condition keeps every load inside `count` texels of each source, and each step writes 32
    // bytes. The scalar loop finishes the remainder, or does all of it without SSE2.
    constexpr int kStep = 16 / Bytes;
    for (; x + kStep <= count; x += kStep) {
        const __m128i as = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x * Bytes));
        const __m128i bs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x * Bytes));
        auto* to = reinterpret_cast<__m128i*>(out + 2 * x * Bytes);
        if constexpr (Bytes == 1) {
            _mm_storeu_si128(to, _mm_unpacklo_epi8(as, bs));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi8(as, bs));
        } else {
            _mm_storeu_si128(to, _mm_unpacklo_epi16(as, bs));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(as, bs));
        }
    }
#endif
    for (; x < count; ++x) {
        for (int i = 0; i < Bytes; ++i) {
            out[(2 * x) * Bytes + i] = a[x * Bytes + i];
            out[(2 * x + 1) * Bytes + i] = b[x * Bytes + i];
        }
    }
}

// U and V rows side by side into UVUV... rows of `width` pairs.
void interleaveChroma(const PlaneData& u, const PlaneData& v, int width, int height, uint8_t* out) {
    for (int row = 0; row < height; ++row) {
        // Output rows are packed with no padding: `width` pairs of 2 bytes each.
        interleaveTexels<1>(u.data + static_cast<ptrdiff_t>(row) * u.stride,
                            v.data + static_cast<ptrdiff_t>(row) * v.stride, width,
                            out + static_cast<ptrdiff_t>(row) * width * 2);
    }
}

// A plane of width x height texels of `Bytes` bytes as eye pairs (see
// EyePairing), with the border texels: pair (k, j) holds both eyes' texel
// (k - 1, j - 1), kept within each eye, so a border repeats the eye's edge.
template <int Bytes>
void pairEyes(const PlaneData& plane, int width, int height, EyePairing pairing, uint8_t* out) {
    const bool sideBySide = pairing == EyePairing::SideBySide;
    const int eyeWidth = sideBySide ? width / 2 : width;
    const int eyeHeight = sideBySide ? height : height / 2;
    auto row = [&](int y) { return plane.data + static_cast<ptrdiff_t>(y) * plane.stride; };
    // Where the second eye starts in the frame.
    const int secondColumn = sideBySide ? eyeWidth : 0;
    const int secondRow = sideBySide ? 0 : eyeHeight;
    // Each output row holds eyeWidth + 2 pairs of 2 * Bytes bytes.
    const size_t outStride = static_cast<size_t>(eyeWidth + 2) * 2 * Bytes;
    for (int j = 0; j < eyeHeight + 2; ++j) {
        // Clamping makes output rows 0 and eyeHeight + 1 copies of the eye's first and last rows.
        const int eyeRow = std::clamp(j - 1, 0, eyeHeight - 1);
        const uint8_t* first = row(eyeRow);
        const uint8_t* second = row(secondRow + eyeRow) + secondColumn * Bytes;
        uint8_t* to = out + j * outStride;
        auto edge = [&](int k, int column) {
            interleaveTexels<Bytes>(first + column * Bytes, second + column * Bytes, 1,
                                    to + static_cast<ptrdiff_t>(k) * 2 * Bytes);
        };
        // Pair 0 repeats column 0, pairs 1 to eyeWidth hold columns 0 to eyeWidth - 1, and the
        // last pair repeats column eyeWidth - 1. For side-by-side luma 8 wide, a row holds columns
        // 0, 0, 1, 2, 3, 3 of each eye, with the second eye read from frame columns 4 to 7.
        edge(0, 0);
        interleaveTexels<Bytes>(first, second, eyeWidth, to + 2 * Bytes);
        edge(eyeWidth + 1, eyeWidth - 1);
    }
}

}  // namespace

bool FramePlanes::canPair(FrameFormat format, int width, int height, EyePairing pairing) {
    if (format != FrameFormat::I420 && format != FrameFormat::Nv12) {
        return false;
    }
    switch (pairing) {
        case EyePairing::SideBySide:
            // A side-by-side width must give each eye whole chroma columns. Width 8 gives eyes 4
            // wide with chroma 2 wide each, while width 6 would leave 3 chroma columns to split.
            // Heights must be even so the chroma rows come out whole.
            return width >= 4 && width % 4 == 0 && height >= 2 && height % 2 == 0;
        case EyePairing::TopBottom:
            return height >= 4 && height % 4 == 0 && width >= 2 && width % 2 == 0;
        case EyePairing::None:
            break;
    }
    return false;
}

std::array<float, 4> FramePlanes::pairMap(int texture) const {
    if (pairing_ == EyePairing::None) {
        return {1.0f, 1.0f, 0.0f, 0.0f};
    }
    // Each eye's texels, between a border texel on every side.
    const int divisor = texture == 0 ? 1 : 2;
    const bool sideBySide = pairing_ == EyePairing::SideBySide;
    // Luma counts each eye's texels and chroma halves them; both equal pairedSizes_ less the two
    // border texels.
    const float columns = static_cast<float>((sideBySide ? width_ / 2 : width_) / divisor);
    const float rows = static_cast<float>((sideBySide ? height_ : height_ / 2) / divisor);
    // View coordinate 0 maps to the left edge of the first inner texel and 1 to the right edge of
    // the last one. With 4 columns, a scale of 4/6 and an offset of 1/6 give 1/6 and 5/6, so
    // linear filtering at an edge mixes the edge texel only with its repeated copy.
    return {columns / (columns + 2.0f), rows / (rows + 2.0f), 1.0f / (columns + 2.0f),
            1.0f / (rows + 2.0f)};
}

GLuint FramePlanes::texture(int index) const {
    // Pairs deferred by upload reach GL here on the first request. pairsReallocate_ has kept any
    // shape change from frames that were never uploaded, so the textures are rebuilt before the
    // latest pairs go in.
    if (pairsPending_) {
        for (int i = 0; i < 2; ++i) {
            const TexelPlane texels = pairedTexels(i);
            uploadTexture(textures_[i], pairShape(i, pairedSizes_[i]), {texels.data, texels.stride},
                          pairsReallocate_, false);
        }
        pairsPending_ = false;
        pairsReallocate_ = false;
    }
    return textures_[index].get();
}

TexelPlane FramePlanes::pairedTexels(int texture) const {
    if (pairing_ == EyePairing::None) {
        return {};
    }
    const auto [width, height] = pairedSizes_[texture == 0 ? 0 : 1];
    const int bytes = texture == 0 ? 2 : 4;
    const std::vector<uint8_t>& texels = texture == 0 ? luma_ : chroma_;
    // Pair buffers are packed, so the stride is the width times 2 bytes for luma or 4 bytes for
    // chroma.
    return {texels.data(), width * bytes, width, height};
}

int FramePlanes::planeCount(FrameFormat format) {
    switch (format) {
        case FrameFormat::I420:
            return 3;
        case FrameFormat::Nv12:
            return 2;
        case FrameFormat::Rgbx:
        case FrameFormat::Bgrx:
            break;
    }
    return 1;
}

int FramePlanes::textureCount(FrameFormat format) {
    // I420's two chroma planes become one interleaved texture, so I420 uses two textures like
    // NV12.
    return format == FrameFormat::I420 ? 2 : planeCount(format);
}

bool FramePlanes::upload(FrameFormat format, int width, int height,
                         std::span<const PlaneData> planes, EyePairing pairing) {
    const int count = planeCount(format);
    if (width <= 0 || height <= 0 || static_cast<int>(planes.size()) < count) {
        GST_WARNING("frame %dx%d with %zu planes refused", width, height, planes.size());
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const PlaneData& plane = planes[i];
        // Rows are handed to GL in whole texels.
        const int texelBytes = textureShape(format, std::min(i, 1), width, height).bytesPerPixel;
        // I420 chroma planes are exempt from the texel multiple because they are interleaved into
        // a packed buffer before upload.
        const int unit = format == FrameFormat::I420 ? 1 : texelBytes;
        if (!plane.data || plane.stride < planeRowBytes(format, i, width) ||
            plane.stride % unit != 0) {
            GST_WARNING("plane %d of a %dx%d frame has stride %d", i, width, height, plane.stride);
            return false;
        }
    }

    if (pairing != EyePairing::None && !canPair(format, width, height, pairing)) {
        GST_WARNING("a %dx%d frame cannot be paired", width, height);
        return false;
    }

    const int textures = textureCount(format);
    // An RGB frame has one texture, which leaves the second source empty.
    std::array<PlaneData, 2> sources{planes[0], textures > 1 ? planes[1] : PlaneData{}};
    std::array<PlaneShape, 2> shapes{textureShape(format, 0, width, height),
                                     textureShape(format, 1, width, height)};
    if (format == FrameFormat::I420) {
        const int chromaWidth = (width + 1) / 2;
        const int chromaHeight = (height + 1) / 2;
        // When the frame is paired, the interleaved UV goes to a separate buffer because chroma_
        // receives the pairs that pairEyes builds from it.
        std::vector<uint8_t>& into = pairing == EyePairing::None ? chroma_ : interleaved_;
        into.resize(static_cast<size_t>(chromaWidth) * chromaHeight * 2);
        interleaveChroma(planes[1], planes[2], chromaWidth, chromaHeight, into.data());
        sources[1] = {into.data(), chromaWidth * 2};
    }
    if (pairing != EyePairing::None) {
        const bool sideBySide = pairing == EyePairing::SideBySide;
        // canPair has already required an even width and height, so halving here equals the
        // rounded-up chroma size.
        const int chromaWidth = width / 2;
        const int chromaHeight = height / 2;
        shapes[0] = pairShape(
            0, {(sideBySide ? width / 2 : width) + 2, (sideBySide ? height : height / 2) + 2});
        shapes[1] = pairShape(1, {(sideBySide ? chromaWidth / 2 : chromaWidth) + 2,
                                  (sideBySide ? chromaHeight : chromaHeight / 2) + 2});
        luma_.resize(static_cast<size_t>(shapes[0].width) * shapes[0].height * 2);
        chroma_.resize(static_cast<size_t>(shapes[1].width) * shapes[1].height * 4);
        pairedSizes_ = {{{shapes[0].width, shapes[0].height}, {shapes[1].width, shapes[1].height}}};
        pairEyes<1>(sources[0], width, height, pairing, luma_.data());
        // UV rows are paired as two-byte texels, so each chroma pair is the first eye's U and V
        // followed by the second eye's, forming one RGBA8 texel.
        pairEyes<2>(sources[1], chromaWidth, chromaHeight, pairing, chroma_.data());
        sources[0] = {luma_.data(), shapes[0].width * 2};
        sources[1] = {chroma_.data(), shapes[1].width * 4};
    }

    // Compared against the previous frame's settings, which are only overwritten at the end.
    const bool reallocate =
        format != format_ || width != width_ || height != height_ || pairing != pairing_;
    if (pairing == EyePairing::None) {
        for (int i = 0; i < textures; ++i) {
            uploadTexture(textures_[i], shapes[i], sources[i], reallocate,
                          format == FrameFormat::Bgrx);
        }
        // Cleared so that a later texture() call cannot overwrite these textures with stale pairs.
        pairsPending_ = false;
        pairsReallocate_ = false;
    } else {
        // Pairs stay in memory until a texture is asked for: folded on the
        // CPU, they are never.
        pairsPending_ = true;
        pairsReallocate_ = pairsReallocate_ || reallocate;
    }
    // Textures beyond this format's count are released, for example the second texture when an RGB
    // frame follows a YUV one.
    for (int i = textures; i < static_cast<int>(textures_.size()); ++i) {
        textures_[i].reset();
    }
    format_ = format;
    width_ = width;
    height_ = height;
    pairing_ = pairing;
    return true;
}

}  // namespace nerla
