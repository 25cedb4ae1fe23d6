// The arithmetic of the multi-layer mixer: where a layer goes in the mixing
// window (normalised rectangles, 0..1 from the window's top-left corner),
// its quad's vertices and its opacity.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "nerla.h"

namespace nerla {

struct MixRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;

    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool operator==(const MixRect&) const = default;
};

// One corner of a layer's quad: clip-space position (z 0.5), the diffuse
// colour ARGB whose alpha is the layer's opacity, texture coordinate.
struct MixVertex {
    float x, y, z;
    uint32_t diffuse;
    float tu, tv;
};
static_assert(sizeof(MixVertex) == 24);

// The rectangle a picture of `aspect` (width / height) takes in a window of
// `width` x `height` pixels: the full width unless that makes it taller than
// the window, then the full height; centred. Nullopt for an empty window or
// an aspect that is not positive.
std::optional<MixRect> idealRect(double aspect, int width, int height);

// A layer placed in percent of the ideal rectangle: its centre moved by
// x and y percent of the ideal width and height, its size w and h percent
// of them. Nullopt when the ideal rectangle is empty.
std::optional<MixRect> placedRect(const MixRect& ideal, const NerlaRect& percent);

// Opacity 0..1 from a percentage, clamped; nullopt for NaN.
std::optional<float> opacityOfPercent(float percent);

// (opacity x 255) << 24 | 0xFFFFFF.
uint32_t diffuseOf(float opacity);

// The four corners as a triangle strip: top-left, bottom-left, top-right,
// bottom-right.
std::array<MixVertex, 4> quadOf(const MixRect& rect, float opacity);

// A rectangle in video pixels (left, top, right, bottom) as whole
// percentages of the video size, as fractions; nullopt for an empty video.
std::optional<MixRect> percentOfVideo(const NerlaRect& pixels, int videoWidth, int videoHeight);

}  // namespace nerla
