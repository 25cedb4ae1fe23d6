// The decoded frame as GL textures, one per plane, uploaded as they come from
// the decoder. Conversion to RGB happens in the view programs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "video/gl/gl_object.h"

namespace nerla {

enum class FrameFormat {
    I420,  // Y, U, V planes; chroma at half width and height
    Nv12,  // Y plane, interleaved UV plane at half width and height
    Rgbx,  // one plane, bytes R, G, B, unused
    Bgrx,  // one plane, bytes B, G, R, unused
};

// The YCbCr to RGB matrix of the source.
enum class ColorMatrix { Bt601, Bt709, Bt2020 };

// The span of the source's YCbCr values: video range (luma 16..235, chroma
// 16..240) or full range (0..255).
enum class ColorRange { Video, Full };

// Both eyes of a stereo frame in one texel: a view that reads the two eyes at
// the same place in each (side by side or top/bottom, eye factor 1) fetches
// each texel once. Luma becomes R: first eye, G: second; chroma RG: first
// eye's U and V, BA: the second's. Each eye gets a border texel on every side
// repeating its own edge, so the pairs sampled clamped to their edges read
// each eye within its own part, as the plain planes are read.
enum class EyePairing { None, SideBySide, TopBottom };

struct PlaneData {
    const uint8_t* data = nullptr;
    int stride = 0;  // bytes from one row to the next
};

// Texels in memory, top row first.
struct TexelPlane {
    const uint8_t* data = nullptr;
    int stride = 0;  // bytes from one row to the next
    int width = 0;
    int height = 0;
};

class FramePlanes {
  public:
    static int planeCount(FrameFormat format);
    static int textureCount(FrameFormat format);

    // Uploads one frame; needs a current context. Reallocates the textures
    // when the format, size or pairing changes. Paired texels are kept in
    // memory and reach their textures when one is first asked for. False
    // (and nothing uploaded) for a size, plane count or stride that does not
    // fit the format, or a pairing canPair refuses.
    bool upload(FrameFormat format, int width, int height, std::span<const PlaneData> planes,
                EyePairing pairing = EyePairing::None);

    // Whether frames of this format and size can be uploaded paired: YCbCr
    // with chroma that halves evenly into the two eyes.
    static bool canPair(FrameFormat format, int width, int height, EyePairing pairing);

    void setColorMatrix(ColorMatrix matrix) { matrix_ = matrix; }
    void setColorRange(ColorRange range) { range_ = range; }

    bool empty() const { return width_ == 0; }
    FrameFormat format() const { return format_; }
    ColorMatrix colorMatrix() const { return matrix_; }
    ColorRange colorRange() const { return range_; }
    EyePairing pairing() const { return pairing_; }
    // Paired frames: the map from the view's texture coordinate t to the
    // texture's, t * (x, y) + (z, w), for texture 0 (luma) and 1 (chroma).
    std::array<float, 4> pairMap(int texture) const;
    // Paired frames: texture 0's or 1's texels as uploaded, kept until the
    // next upload; empty for other frames.
    TexelPlane pairedTexels(int texture) const;
    int width() const { return width_; }
    int height() const { return height_; }
    // Textures to bind: Y and UV for I420 and NV12, one for RGB.
    int textures() const { return textureCount(format_); }
    // Needs a current context: a paired frame's textures are filled here.
    GLuint texture(int index) const;

  private:
    FrameFormat format_ = FrameFormat::I420;
    ColorMatrix matrix_ = ColorMatrix::Bt709;
    ColorRange range_ = ColorRange::Video;
    int width_ = 0;
    int height_ = 0;
    EyePairing pairing_ = EyePairing::None;
    // Filled lazily for paired frames: a cache of luma_ and chroma_.
    mutable std::array<GlTexture, 2> textures_;
    mutable bool pairsPending_ = false;
    mutable bool pairsReallocate_ = false;
    // I420 chroma interleaved for its UV texture, or the paired texels;
    // kept between frames.
    std::vector<uint8_t> chroma_;
    std::vector<uint8_t> luma_;
    std::array<std::array<int, 2>, 2> pairedSizes_{};  // texels of luma_ and chroma_
    std::vector<uint8_t> interleaved_;                 // I420 chroma on its way to pairs
};

}  // namespace nerla
