// Pictures pushed into the virtual camera driver's shared picture.
#pragma once

#include <cstdint>

#include "graph/video_cap_driver.h"

namespace nerla {

class CVideoCapFeed {
  public:
    explicit CVideoCapFeed(VideoCapAddress address) : driver_(std::move(address)) {}

    // Writes `width` x `height` RGB32 pixels into the driver's picture: copied
    // unchanged at the driver's size, else scaled to it (rows stored last to
    // first with `flip`). False, and nothing written, for null pixels, a size
    // not positive, no driver, a driver size not positive or too large to
    // address, or a shared object missing or smaller than the driver's size.
    bool push(const uint8_t* pixels, int32_t width, int32_t height, bool flip) const;

  private:
    CVideoCapDriver driver_;
};

}  // namespace nerla
