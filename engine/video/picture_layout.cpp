#include "video/picture_layout.h"

#include <algorithm>
#include <array>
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

// Correlation of pairs of cells, each side taken about its own mean along
// the lines of the comparison (rows across, columns down): the bars of a
// letterboxed or pillarboxed picture and a sky's gradient lie along those
// lines and match at any distance, so they tell nothing and count for
// nothing. 0 when either side is flat.
struct LineSums {
    double ab = 0, aa = 0, bb = 0;
    // One line's sums of its n pairs, taken about the line's means.
    void addLine(double a, double b, double sa, double sb, double sab, int n) {
        if (n < 2) {
            return;
        }
        ab += sab - a * b / n;
        aa += sa - a * a / n;
        bb += sb - b * b / n;
    }
    float correlation(int pairs) const {
        // Below a hundredth of a level of spread per cell a side counts as flat.
        if (aa <= 1e-4 * pairs || bb <= 1e-4 * pairs) {
            return 0.0f;
        }
        return static_cast<float>(ab / std::sqrt(aa * bb));
    }
};

struct Band {
    int x0, x1, y0, y1;  // cells [x0, x1) x [y0, y1)
};

// The best correlation of each band with the cells (dx + d, dy) away, d
// within the disparity, averaged over the bands (each band on its own: two
// views of different brightness do not correlate through their means).
// Only pairs whose partner stays inside the band moved by (dx, dy) count.
// `across`: lines are rows, else columns.
template <size_t N>
float bestMatch(const CoarsePicture& p, const Band (&bands)[N], int dx, int dy, bool across) {
    float best = -1.0f;
    for (int d = -kDisparity; d <= kDisparity; ++d) {
        float total = 0.0f;
        for (const Band& band : bands) {
            const int x0 = std::max(band.x0, band.x0 - d);
            const int x1 = std::min(band.x1, band.x1 - d);
            LineSums sums;
            int pairs = 0;
            const int lines = across ? band.y1 - band.y0 : x1 - x0;
            const int length = across ? x1 - x0 : band.y1 - band.y0;
            for (int line = 0; line < lines; ++line) {
                double a = 0, b = 0, aa = 0, bb = 0, ab = 0;
                for (int i = 0; i < length; ++i) {
                    const int x = across ? x0 + i : x0 + line;
                    const int y = across ? band.y0 + line : band.y0 + i;
                    const double va = p.at(x, y);
                    const double vb = p.at(x + dx + d, y + dy);
                    a += va;
                    b += vb;
                    aa += va * va;
                    bb += vb * vb;
                    ab += va * vb;
                }
                sums.addLine(a, b, aa, bb, ab, length);
                pairs += length;
            }
            total += sums.correlation(pairs);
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
    // The sampled pixels: the middles of a kSamples x kSamples grid in each cell.
    std::array<int, kC * kSamples> xs{};
    std::array<int, kR * kSamples> ys{};
    for (int i = 0; i < kC * kSamples; ++i) {
        xs[i] = (i * 2 + 1) * width / (kC * kSamples * 2);
    }
    for (int i = 0; i < kR * kSamples; ++i) {
        ys[i] = (i * 2 + 1) * height / (kR * kSamples * 2);
    }
    CoarsePicture picture;
    for (int row = 0; row < kR; ++row) {
        for (int column = 0; column < kC; ++column) {
            float sum = 0.0f;
            for (int sy = 0; sy < kSamples; ++sy) {
                const int y = ys[row * kSamples + sy];
                for (int sx = 0; sx < kSamples; ++sx) {
                    sum += reader.at(xs[column * kSamples + sx], y);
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
    match.halvesAcross = bestMatch(picture, left, kC / 2, 0, true);
    match.quartersAcross = bestMatch(picture, leftQuarters, kC / 4, 0, true);
    match.halvesDown = bestMatch(picture, upper, 0, kR / 2, false);
    match.quartersDown = bestMatch(picture, upperQuarters, 0, kR / 4, false);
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
