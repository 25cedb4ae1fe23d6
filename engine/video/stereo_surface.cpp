/*
 * Presents converted pixels as a surface whose last row is a separate copy carrying the stereo
 * signature record, so the caller's buffer is never written to.
 */
#include "video/stereo_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace nerla {

void writeStereoSignature(uint8_t* row, size_t rowBytes, uint32_t width, uint32_t height,
                          uint32_t flags) {
    const uint32_t values[5] = {kStereoSignature, width, height, 32, flags};
    uint8_t record[kStereoRecordBytes];
    for (size_t i = 0; i < 5; ++i) {
        for (size_t byte = 0; byte < 4; ++byte) {
            // Each value is stored lowest byte first, whatever the host byte order.
            record[i * 4 + byte] = static_cast<uint8_t>(values[i] >> (8 * byte));
        }
    }
    // A row 2 pixels wide is 8 bytes, so only the signature and the width fit.
    std::memcpy(row, record, std::min(rowBytes, kStereoRecordBytes));
}

void StereoSurface::set(const uint8_t* pixels, int width, int height, uint32_t flags) {
    // A negative height counts by its size; rows are still taken top row first.
    height = std::abs(height);
    if (!pixels || width <= 0 || height == 0) {
        pixels_ = nullptr;
        width_ = 0;
        height_ = 0;
        lastRow_.clear();
        return;
    }
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    const size_t bytes = rowBytes();
    lastRow_.resize(bytes);
    std::memcpy(lastRow_.data(), pixels + bytes * static_cast<size_t>(height - 1), bytes);
    writeStereoSignature(lastRow_.data(), bytes, static_cast<uint32_t>(width),
                         static_cast<uint32_t>(height), flags);
}

const uint8_t* StereoSurface::row(int y) const {
    if (y < 0 || y >= height_) {
        return nullptr;
    }
    // The last row always comes from the copy, so readers see the record instead of the original
    // pixels.
    if (y == height_ - 1) {
        return lastRow_.data();
    }
    return pixels_ + rowBytes() * static_cast<size_t>(y);
}

}  // namespace nerla
