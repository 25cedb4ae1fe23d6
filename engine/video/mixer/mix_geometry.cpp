/*
 * Plain arithmetic for placing layers: fits a picture into the window, moves and scales it by
 * percentages, turns an opacity into an ARGB word and turns a rectangle into a four-corner
 * clip-space strip.
 */
#include "video/mixer/mix_geometry.h"

#include <algorithm>
#include <cmath>

namespace nerla {

std::optional<MixRect> idealRect(double aspect, int width, int height) {
    // !(aspect > 0.0) also rejects NaN.
    if (width <= 0 || height <= 0 || !(aspect > 0.0) || !std::isfinite(aspect)) {
        return std::nullopt;
    }
    double pictureWidth = width;
    double pictureHeight = width / aspect;
    // For example, aspect 4/3 in 1920x1080 gives height 1440, which exceeds 1080. The picture
    // becomes 1080 high and 1440 wide, so left is 0.125 and right 0.875.
    if (pictureHeight > height) {
        pictureHeight = height;
        pictureWidth = aspect * height;
    }
    const double halfWidth = pictureWidth / (2.0 * width);
    const double halfHeight = pictureHeight / (2.0 * height);
    return MixRect{static_cast<float>(0.5 - halfWidth), static_cast<float>(0.5 - halfHeight),
                   static_cast<float>(0.5 + halfWidth), static_cast<float>(0.5 + halfHeight)};
}

std::optional<MixRect> placedRect(const MixRect& ideal, const NerlaRect& percent) {
    const double width = ideal.width();
    const double height = ideal.height();
    if (width == 0.0 || height == 0.0) {
        return std::nullopt;
    }
    // The four numbers read as x, y, width and height.
    const double centreX = (ideal.left + ideal.right) / 2.0 + percent.left * width / 100.0;
    const double centreY = (ideal.top + ideal.bottom) / 2.0 + percent.top * height / 100.0;
    // For example, ideal 0..1 with x 10, y 0, w 50 and h 50 gives centre (0.6, 0.5) and half size
    // 0.25, so the layer spans 0.35..0.85 by 0.25..0.75.
    const double halfWidth = percent.right / 100.0 * width / 2.0;
    const double halfHeight = percent.bottom / 100.0 * height / 2.0;
    return MixRect{
        static_cast<float>(centreX - halfWidth), static_cast<float>(centreY - halfHeight),
        static_cast<float>(centreX + halfWidth), static_cast<float>(centreY + halfHeight)};
}

std::optional<float> opacityOfPercent(float percent) {
    if (std::isnan(percent)) {
        return std::nullopt;
    }
    // For example, 150 gives 1 and -5 gives 0.
    return std::clamp(percent / 100.0f, 0.0f, 1.0f);
}

uint32_t diffuseOf(float opacity) {
    // Truncates: opacity 0.5 gives 127, so the result is 0x7FFFFFFF.
    const auto alpha = static_cast<uint32_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    return (alpha << 24) | 0xFFFFFFu;
}

std::array<MixVertex, 4> quadOf(const MixRect& rect, float opacity) {
    const uint32_t diffuse = diffuseOf(opacity);
    // Maps 0..1 to -1..1 and flips y, so top 0 becomes clip y +1; for example, left 0.25 becomes x
    // -0.5.
    const float left = 2.0f * rect.left - 1.0f;
    const float right = 2.0f * rect.right - 1.0f;
    const float top = 1.0f - 2.0f * rect.top;
    const float bottom = 1.0f - 2.0f * rect.bottom;
    return {{{left, top, 0.5f, diffuse, 0.0f, 0.0f},
             {left, bottom, 0.5f, diffuse, 0.0f, 1.0f},
             {right, top, 0.5f, diffuse, 1.0f, 0.0f},
             {right, bottom, 0.5f, diffuse, 1.0f, 1.0f}}};
}

std::optional<MixRect> percentOfVideo(const NerlaRect& pixels, int videoWidth, int videoHeight) {
    if (videoWidth <= 0 || videoHeight <= 0) {
        return std::nullopt;
    }
    auto fraction = [](int32_t coordinate, int size) {
        // Integer division drops the fraction of a percent: 333 of 1000 pixels is 33 percent, so
        // 0.33. The 64-bit product keeps coordinate*100 from overflowing.
        return static_cast<float>(static_cast<int64_t>(coordinate) * 100 / size) / 100.0f;
    };
    return MixRect{fraction(pixels.left, videoWidth), fraction(pixels.top, videoHeight),
                   fraction(pixels.right, videoWidth), fraction(pixels.bottom, videoHeight)};
}

}  // namespace nerla
