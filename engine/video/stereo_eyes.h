// Which part of a packed stereo frame each eye sees.
#pragma once

#include "frame/stream_flags.h"

namespace nerla {

// Pixels of the frame, top row first.
struct EyeRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const EyeRect&) const = default;
};

struct EyePair {
    EyeRect left;
    EyeRect right;

    bool operator==(const EyePair&) const = default;
};

// Side by side: the left and right halves; top/bottom: the upper and lower
// halves; a single view (or none): the whole frame to both eyes. An odd
// width or height gives the extra column or row to the second half.
// `swap` exchanges the eyes.
EyePair eyeRects(SourceLayout layout, int width, int height, bool swap);

}  // namespace nerla
