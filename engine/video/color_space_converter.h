// Raw frames of the common YUV and RGB formats to 32-bit BGRA pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nerla {

// Integer ITU-R BT.601 (video range) conversion into an owned buffer of
// width x height BGRA pixels, top row first, alpha 255.
//
// Sources are packed (no row padding). Chroma of an odd width or height
// covers the last column or row alone, as GStreamer lays such frames out:
// 4:2:0 chroma planes are ceil(w/2) x ceil(h/2), YVU9 ones ceil(w/4) x
// ceil(h/4), a 4:2:2 row holds ceil(w/2) groups of four bytes.
class CColorSpaceConverter {
  public:
    // Source format numbers, the engine's pixel format codes.
    enum Format : int32_t {
        RGB24 = 1,
        RGB32 = 2,
        YUYV = 3,
        IYUV = 4,
        YVU9 = 5,
        YV12 = 6,
        NV12 = 7,
        UYVY = 8,
        YUY2 = 9,
    };

    // Null for an unknown format, width <= 0, height 0 or sizes whose buffers
    // cannot be addressed. A negative height counts as its absolute value.
    static std::unique_ptr<CColorSpaceConverter> create(int32_t format, int32_t width,
                                                        int32_t height);
    virtual ~CColorSpaceConverter();

    // Bytes `convert` reads from the source.
    size_t sourceBytes() const { return sourceBytes_; }
    // Converts `source` (sourceBytes() long); the buffer it returns is
    // overwritten by the next call.
    const uint8_t* convert(const uint8_t* source);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

  private:
    struct FreeDeleter {
        void operator()(void* p) const;
    };

    CColorSpaceConverter(Format format, int32_t width, int32_t height, size_t sourceBytes,
                         std::unique_ptr<uint8_t[], FreeDeleter> output);

    void expandChroma(const uint8_t* cb, const uint8_t* cr, size_t stride, int shift);
    void convertRow(const uint8_t* luma, uint8_t* out) const;
    void convertPlanar(const uint8_t* source, int shift, bool cbFirst);
    void convertNv12(const uint8_t* source);
    void convertPacked(const uint8_t* source, int y0, int y1, int cb, int cr);
    void convertRgb(const uint8_t* source, int bytesPerPixel);

    Format format_;
    int32_t width_;
    int32_t height_;
    size_t sourceBytes_;
    std::unique_ptr<uint8_t[], FreeDeleter> output_;
    // Chroma terms of each pixel pair of the current chroma row; a packed
    // row's luma.
    std::unique_ptr<int32_t[], FreeDeleter> blue_;
    std::unique_ptr<int32_t[], FreeDeleter> green_;
    std::unique_ptr<int32_t[], FreeDeleter> red_;
    std::unique_ptr<uint8_t[], FreeDeleter> luma_;
};

}  // namespace nerla
