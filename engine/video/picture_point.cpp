/*
 * Maps a window point to the frame pixel it shows. framePointAt takes the point's pixel-centre
 * fraction within the picture area and folds it into one half when the mode draws two views. It
 * then picks the frame region of the eye that half shows and scales the fraction into that
 * region's pixels.
 */
#include "video/picture_point.h"

#include <algorithm>
#include <cmath>

#include "nerla.h"

namespace nerla {
namespace {

enum class Eye { Left, Right };

// The frame's part {u, v, width, height} (fractions) that holds `eye`.
std::array<double, 4> eyeRegion(int layout, Eye eye) {
    // The right eye takes the second half of the frame: the lower half for top/bottom (2), the
    // right half otherwise. A single view (3) gives both eyes the whole frame.
    const double second = eye == Eye::Right ? 0.5 : 0.0;
    switch (layout) {
        case 2:
            return {0.0, second, 1.0, 0.5};
        case 3:
            return {0.0, 0.0, 1.0, 1.0};
        default:
            return {second, 0.0, 0.5, 1.0};
    }
}

Eye other(Eye eye) {
    return eye == Eye::Left ? Eye::Right : Eye::Left;
}

}  // namespace

std::optional<std::array<int, 2>> framePointAt(int x, int y, const PictureGeometry& geometry) {
    const auto [ax, ay, aw, ah] = geometry.area;
    if (aw <= 0 || ah <= 0 || geometry.frameWidth <= 0 || geometry.frameHeight <= 0 || x < ax ||
        y < ay || x >= ax + aw || y >= ay + ah) {
        return std::nullopt;
    }
    // The point's place in the picture, from 0 to under 1.
    double u = (x - ax + 0.5) / aw;
    double v = (y - ay + 0.5) / ah;
    std::array<double, 4> region{0.0, 0.0, 1.0, 1.0};
    const Eye first = geometry.swapped ? Eye::Right : Eye::Left;
    switch (geometry.mode) {
        case NERLA_VIEW_ORIGINAL:
            break;
        case NERLA_VIEW_SIDE_BY_SIDE: {
            // Example: area {0, 0, 200, 100}, a 1920x1080 side-by-side frame, unswapped, point
            // (150, 50). Here u is 0.7525, past the middle, so it becomes 0.505 in the right eye's
            // region {0.5, 0, 0.5, 1}, giving pixel (1444, 545).
            const bool second = u >= 0.5;
            u = second ? u * 2.0 - 1.0 : u * 2.0;
            region = eyeRegion(geometry.layout, second ? other(first) : first);
            break;
        }
        case NERLA_VIEW_TOP_BOTTOM: {
            const bool second = v >= 0.5;
            v = second ? v * 2.0 - 1.0 : v * 2.0;
            region = eyeRegion(geometry.layout, second ? other(first) : first);
            break;
        }
        case NERLA_VIEW_RIGHT:
            region = eyeRegion(geometry.layout, other(first));
            break;
        default:
            // One view's area, the other eye mixed into it.
            region = eyeRegion(geometry.layout, first);
            break;
    }
    const double fu = region[0] + u * region[2];
    const double fv = region[1] + v * region[3];
    // The clamp keeps a fraction that rounds up to 1 inside the last pixel.
    const int fx = std::clamp(static_cast<int>(std::floor(fu * geometry.frameWidth)), 0,
                              geometry.frameWidth - 1);
    const int fy = std::clamp(static_cast<int>(std::floor(fv * geometry.frameHeight)), 0,
                              geometry.frameHeight - 1);
    return std::array<int, 2>{fx, fy};
}

}  // namespace nerla
