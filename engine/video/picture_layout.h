// The layout a decoded picture shows: the two halves of a side-by-side
// frame match far better than the left and right quarters of each half
// (which stand as far apart in one view as the halves of a 2D frame do);
// the same holds for top/bottom frames with upper and lower halves.
#pragma once

#include <gst/video/video.h>

#include <optional>
#include <vector>

namespace nerla {

// The picture's brightness averaged into a coarse grid of cells, row by row.
struct CoarsePicture {
    static constexpr int kColumns = 128;
    static constexpr int kRows = 72;
    std::vector<float> cells = std::vector<float>(kColumns * kRows, 0.0f);

    float at(int column, int row) const { return cells[row * kColumns + column]; }
    float& at(int column, int row) { return cells[row * kColumns + column]; }
};

enum class PictureVerdict {
    Flat,    // too little detail to tell (a black or a still title frame)
    Single,  // no two views
    SideBySide,
    TopBottom,
};

// The grid of a mapped frame, from its luma (or the green of RGB);
// nothing for formats that are tiled or have no such component.
std::optional<CoarsePicture> coarsePictureOf(const GstVideoFrame& frame);

// How well the views match in each direction, for logs and tests: the
// halves' correlation and the quarters' (each -1..1).
struct PictureMatch {
    float halvesAcross = 0.0f;
    float quartersAcross = 0.0f;
    float halvesDown = 0.0f;
    float quartersDown = 0.0f;
    float spread = 0.0f;  // standard deviation of the cells, 0..255
};
PictureMatch matchOf(const CoarsePicture& picture);
PictureVerdict verdictOf(const PictureMatch& match);

}  // namespace nerla
