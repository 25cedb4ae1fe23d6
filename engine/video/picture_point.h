// Which frame pixel a point of the picture shows: through the part of the
// window the picture takes and the halves a view mode draws the eyes in.
#pragma once

#include <array>
#include <optional>

namespace nerla {

struct PictureGeometry {
    // The part of the window the picture takes: x, y (top left), width, height.
    std::array<int, 4> area{};
    int frameWidth = 0;
    int frameHeight = 0;
    int layout = 1;  // 1 side by side, 2 top/bottom, 3 single view
    int mode = 0;    // NERLA_VIEW_*
    bool swapped = false;
};

// The frame pixel shown at window point (x, y); null outside the picture.
std::optional<std::array<int, 2>> framePointAt(int x, int y, const PictureGeometry& geometry);

}  // namespace nerla
