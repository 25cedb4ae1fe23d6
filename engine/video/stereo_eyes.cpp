/*
 * Splits a packed stereo frame into pixel rectangles, one per eye; with a width of 1921 side by
 * side, the left eye gets 960 columns from 0 and the right eye 961 from column 960.
 */
#include "video/stereo_eyes.h"

#include <utility>

namespace nerla {

EyePair eyeRects(SourceLayout layout, int width, int height, bool swap) {
    EyePair eyes;
    switch (layout) {
        case SourceLayout::SideBySide:
            eyes.left = {0, 0, width / 2, height};
            eyes.right = {width / 2, 0, width - width / 2, height};
            break;
        case SourceLayout::TopBottom:
            eyes.left = {0, 0, width, height / 2};
            eyes.right = {0, height / 2, width, height - height / 2};
            break;
        case SourceLayout::SingleView:
        case SourceLayout::None:
            eyes.left = {0, 0, width, height};
            eyes.right = eyes.left;
            break;
    }
    // For a single view the two rectangles are equal, so a swap changes nothing.
    if (swap) {
        std::swap(eyes.left, eyes.right);
    }
    return eyes;
}

}  // namespace nerla
