#include "video/picture_shape.h"

#include <cmath>

#include "nerla.h"

namespace nerla {
namespace {

// Packed views of full width or height: a frame at least this wide (side by
// side) or at most this wide (top/bottom) for its height.
constexpr double kFullSideBySide = 2.5;
constexpr double kFullTopBottom = 1.2;

double viewAspect(double frameAspect, int layout) {
    if (layout == 1 && frameAspect >= kFullSideBySide) {
        return frameAspect / 2.0;
    }
    if (layout == 2 && frameAspect <= kFullTopBottom) {
        return frameAspect * 2.0;
    }
    return frameAspect;
}

}  // namespace

double pictureAspect(double frameAspect, int layout, int mode) {
    if (frameAspect <= 0.0) {
        return 0.0;
    }
    const double view = viewAspect(frameAspect, layout);
    switch (mode) {
        case NERLA_VIEW_ORIGINAL:
            return frameAspect;
        case NERLA_VIEW_SIDE_BY_SIDE:
            return view * 2.0;
        case NERLA_VIEW_TOP_BOTTOM:
            return view / 2.0;
        default:
            return view;
    }
}

std::array<int, 4> fitAspect(int x, int y, int width, int height, double aspect) {
    if (aspect <= 0.0 || width <= 0 || height <= 0) {
        return {x, y, width, height};
    }
    int fitWidth = width;
    int fitHeight = static_cast<int>(std::lround(width / aspect));
    if (fitHeight > height) {
        fitHeight = height;
        fitWidth = static_cast<int>(std::lround(height * aspect));
    }
    return {x + (width - fitWidth) / 2, y + (height - fitHeight) / 2, fitWidth, fitHeight};
}

}  // namespace nerla
