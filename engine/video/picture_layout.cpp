#include "video/picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nerla {
namespace {

constexpr int kC = CoarsePicture::kColumns;
constexpr int kR = CoarsePicture::kRows;
// Samples per cell side: 16 pixels of each cell are read.
constexpr int kSamples = 4;
// The views of a stereo pair differ by their disparity: pairs of cells are
// also compared this many cells apart across (about 6 % of a view's width).
constexpr int kDisparity = 4;
// A stereo pair: halves this alike, and this much more alike than the quarters.
constexpr float kHalvesAlike = 0.75f;
constexpr float kMargin = 0.3f;
// Less spread than this (in 8-bit levels) tells nothing.
constexpr float kFlatSpread = 3.0f;

// Pearson correlation of pairs of cells; 0 when either side is flat.
struct Sums {
    double a = 0, b = 0, aa = 0, bb = 0, ab = 0;
    int n = 0;
    void add(double x, double y) {
        a += x;
        b += y;
        aa += x * x;
        bb += y * y;
        ab += x * y;
        ++n;
    }
    float correlation() const {
        if (n < 2) {
            return 0.0f;
        }
        const double va = aa - a * a / n;
        const double vb = bb - b * b / n;
        const double cov = ab - a * b / n;
        // Below a hundredth of a level of spread per cell a side counts as flat.
        if (va <= 1e-4 * n || vb <= 1e-4 * n) {
            return 0.0f;
        }
        return static_cast<float>(cov / std::sqrt(va * vb));
    }
};

struct Band {
    int x0, x1, y0, y1;  // cells [x0, x1) x [y0, y1)
};

// The best correlation of each band with the cells (dx + d, dy) away, d
// within the disparity, averaged over the bands (each band on its own: two
// views of different brightness do not correlate through their means).
// Only pairs whose partner stays inside the band moved by (dx, dy) count.
template <size_t N>
float bestMatch(const CoarsePicture& p, const Band (&bands)[N], int dx, int dy) {
    float best = -1.0f;
    for (int d = -kDisparity; d <= kDisparity; ++d) {
        float total = 0.0f;
        for (const Band& band : bands) {
            Sums sums;
            for (int y = band.y0; y < band.y1; ++y) {
                for (int x = band.x0; x < band.x1; ++x) {
                    const int px = x + dx + d;
                    if (px < band.x0 + dx || px >= band.x1 + dx) {
                        continue;
                    }
                    sums.add(p.at(x, y), p.at(px, y + dy));
                }
            }
            total += sums.correlation();
        }
        best = std::max(best, total / static_cast<float>(N));
    }
    return best;
}

// Reads one component as 0..255 levels; null for layouts it cannot read.
struct ComponentReader {
    const uint8_t* data = nullptr;
    int stride = 0;
    int pixelStride = 0;
    int depth = 8;
    int shift = 0;
    bool littleEndian = true;

    float at(int x, int y) const {
        const uint8_t* p =
            data + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * pixelStride;
        if (depth == 8 && shift == 0) {
            return *p;
        }
        const unsigned word = littleEndian ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
        const unsigned max = (1u << depth) - 1;
        return static_cast<float>((word >> shift) & max) * 255.0f / static_cast<float>(max);
    }
};

}  // namespace

std::optional<CoarsePicture> coarsePictureOf(const GstVideoFrame& frame) {
    const GstVideoFormatInfo* format = frame.info.finfo;
    if (!format || GST_VIDEO_FORMAT_INFO_IS_TILED(format) ||
        GST_VIDEO_FORMAT_INFO_HAS_PALETTE(format)) {
        return std::nullopt;
    }
    const int component = GST_VIDEO_FORMAT_INFO_IS_RGB(format) ? 1 : 0;
    if (component >= static_cast<int>(GST_VIDEO_FORMAT_INFO_N_COMPONENTS(format))) {
        return std::nullopt;
    }
    ComponentReader reader;
    reader.data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, component));
    reader.stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, component);
    reader.pixelStride = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, component);
    reader.depth = GST_VIDEO_FRAME_COMP_DEPTH(&frame, component);
    reader.shift = GST_VIDEO_FORMAT_INFO_SHIFT(format, component);
    reader.littleEndian = GST_VIDEO_FORMAT_INFO_IS_LE(format);
    const bool byteWide = reader.depth == 8 && reader.shift == 0 && reader.pixelStride >= 1;
    const bool wordWide = reader.depth <= 16 && reader.pixelStride >= 2;
    const int width = GST_VIDEO_FRAME_COMP_WIDTH(&frame, component);
    const int height = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, component);
    if (!reader.data || reader.depth < 1 || (!byteWide && !wordWide) || width < kC || height < kR) {
        return std::nullopt;
    }
    CoarsePicture picture;
    for (int row = 0; row < kR; ++row) {
        for (int column = 0; column < kC; ++column) {
            float sum = 0.0f;
            for (int sy = 0; sy < kSamples; ++sy) {
                const int y = ((row * kSamples + sy) * 2 + 1) * height / (kR * kSamples * 2);
                for (int sx = 0; sx < kSamples; ++sx) {
                    const int x = ((column * kSamples + sx) * 2 + 1) * width / (kC * kSamples * 2);
                    sum += reader.at(x, y);
                }
            }
            picture.at(column, row) = sum / (kSamples * kSamples);
        }
    }
    return picture;
}

PictureMatch matchOf(const CoarsePicture& picture) {
    PictureMatch match;
    const Band left[] = {{0, kC / 2, 0, kR}};
    const Band leftQuarters[] = {{0, kC / 4, 0, kR}, {kC / 2, kC * 3 / 4, 0, kR}};
    const Band upper[] = {{0, kC, 0, kR / 2}};
    const Band upperQuarters[] = {{0, kC, 0, kR / 4}, {0, kC, kR / 2, kR * 3 / 4}};
    match.halvesAcross = bestMatch(picture, left, kC / 2, 0);
    match.quartersAcross = bestMatch(picture, leftQuarters, kC / 4, 0);
    match.halvesDown = bestMatch(picture, upper, 0, kR / 2);
    match.quartersDown = bestMatch(picture, upperQuarters, 0, kR / 4);
    double sum = 0.0;
    double squares = 0.0;
    for (const float cell : picture.cells) {
        sum += cell;
        squares += static_cast<double>(cell) * cell;
    }
    const double n = static_cast<double>(picture.cells.size());
    match.spread =
        static_cast<float>(std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n))));
    return match;
}

PictureVerdict verdictOf(const PictureMatch& match) {
    if (match.spread < kFlatSpread) {
        return PictureVerdict::Flat;
    }
    const float across = match.halvesAcross - match.quartersAcross;
    const float down = match.halvesDown - match.quartersDown;
    const bool sideBySide = match.halvesAcross >= kHalvesAlike && across >= kMargin;
    const bool topBottom = match.halvesDown >= kHalvesAlike && down >= kMargin;
    if (sideBySide && (!topBottom || across >= down)) {
        return PictureVerdict::SideBySide;
    }
    if (topBottom) {
        return PictureVerdict::TopBottom;
    }
    return PictureVerdict::Single;
}

}  // namespace nerla
