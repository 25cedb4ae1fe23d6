/*
 * Checks the picture it is given, asks the driver for its size and opens the driver's shared
 * picture at that size. It then copies or scales the pixels into it.
 */
#include "graph/video_cap_feed.h"

#include <cstring>
#include <limits>

#include "frame/shared_memory_view.h"
#include "video/area_scaler.h"

namespace nerla {

namespace {

constexpr size_t kPixelBytes = 4;

// width x height x 4 bytes, or 0 when a side is not positive or the product
// does not fit.
size_t pictureBytes(int32_t width, int32_t height) {
    // Example: 1920 x 1080 gives 2073600 pixels and 8294400 bytes. The ptrdiff_t cap keeps every
    // byte offset within a signed range.
    if (width <= 0 || height <= 0) {
        return 0;
    }
    size_t pixels = 0;
    size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(width), static_cast<size_t>(height), &pixels) ||
        __builtin_mul_overflow(pixels, kPixelBytes, &bytes) ||
        bytes > static_cast<size_t>(std::numeric_limits<ptrdiff_t>::max())) {
        return 0;
    }
    return bytes;
}

}  // namespace

bool CVideoCapFeed::push(const uint8_t* pixels, int32_t width, int32_t height, bool flip) const {
    if (!pixels || pictureBytes(width, height) == 0) {
        return false;
    }
    const int32_t driverWidth = driver_.width();
    // Height is asked for only once width is positive, which saves a second connection when no
    // driver answers.
    if (driverWidth <= 0) {
        return false;
    }
    const int32_t driverHeight = driver_.height();
    const size_t bytes = pictureBytes(driverWidth, driverHeight);
    if (bytes == 0) {
        return false;
    }
    const auto picture = SharedMemoryView::open(driver_.address().pictureName, bytes);
    if (!picture) {
        return false;
    }
    // At equal sizes the pixels are copied straight, so flip takes effect only through the scaler.
    if (width == driverWidth && height == driverHeight) {
        std::memcpy(picture->data(), pixels, bytes);
    } else {
        AreaScaler(width, height, driverWidth, driverHeight).scale(pixels, picture->data(), flip);
    }
    return true;
}

}  // namespace nerla
