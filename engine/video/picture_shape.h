// The shape a frame is shown at, and the part of a target that shape takes.
#pragma once

#include <array>

namespace nerla {

// Width / height of the picture a view mode draws from a frame shown at
// `frameAspect` (its display shape, pixel aspect included) packed as
// `layout` (1 side by side, 2 top/bottom, 3 single view). Each view of a
// packed frame keeps the frame's shape when the views are squeezed into it
// (a side-by-side frame under 2.5 times as wide as high, a top/bottom one
// over 1.2 times), else half (or twice) of it. Original shows the frame as
// stored; side-by-side output two views beside each other, top/bottom output
// one above the other; the other modes one view's area.
double pictureAspect(double frameAspect, int layout, int mode);

// The centred part {x, y, width, height} of an area that a picture of
// `aspect` takes whole: the full width unless that is too tall, else the full
// height. The whole area for an aspect of 0 or less.
std::array<int, 4> fitAspect(int x, int y, int width, int height, double aspect);

}  // namespace nerla
