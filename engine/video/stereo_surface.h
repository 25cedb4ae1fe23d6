// The RGB surface a stereo driver reads: 32-bit BGRA pixels, top row first,
// whose last row starts with the stereo signature record (five
// little-endian 32-bit values: "NV3D", width, height, 32, flags).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nerla {

inline constexpr uint32_t kStereoSignature = 0x4433564Eu;  // the bytes "NV3D"
inline constexpr uint32_t kStereoSwapEyes = 1;
inline constexpr size_t kStereoRecordBytes = 20;

// Writes the record at `row` (of `rowBytes` bytes); only what fits into a
// row narrower than the record.
void writeStereoSignature(uint8_t* row, size_t rowBytes, uint32_t width, uint32_t height,
                          uint32_t flags);

// A surface over converted pixels held elsewhere: every row but the last
// is read in place, the last is a copy of its own carrying the record.
class StereoSurface {
  public:
    // `pixels`: width x |height| BGRA, top row first, valid while the
    // surface is used. A height of 0 or width of 0 leaves the surface empty.
    void set(const uint8_t* pixels, int width, int height, uint32_t flags);

    bool empty() const { return width_ == 0 || height_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    size_t rowBytes() const { return static_cast<size_t>(width_) * 4; }
    // Row `y`, 0 at the top.
    const uint8_t* row(int y) const;
    // Rows 0 .. height - 2, one after the other.
    const uint8_t* body() const { return pixels_; }
    const uint8_t* lastRow() const { return lastRow_.data(); }

  private:
    const uint8_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> lastRow_;
};

}  // namespace nerla
