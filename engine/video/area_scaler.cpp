/*
 * Resamples separably. makeAxis turns each axis, once in the constructor, into a run of
 * consecutive source pixels with weights for every target pixel. scale then widens each needed
 * source row across with scaleRow into a small ring of float rows. It sums those rows with the
 * vertical weights into each target row. Because target rows are produced in order, each source
 * row is scaled across at most once per call.
 */
#include "video/area_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nerla {

namespace {

constexpr int kChannels = 4;

}  // namespace

AreaScaler::AreaScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    : sourceWidth_(sourceWidth),
      targetWidth_(targetWidth),
      targetHeight_(targetHeight),
      columns_(makeAxis(sourceWidth, targetWidth)),
      rows_(makeAxis(sourceHeight, targetHeight)) {}

AreaScaler::Axis AreaScaler::makeAxis(int sourceLength, int targetLength) {
    Axis axis;
    axis.spans.reserve(static_cast<size_t>(targetLength));
    const int64_t source = sourceLength;
    const int64_t target = targetLength;
    // Example, 3 source pixels to 2: target 0 spans [0, 3), overlapping source 0 ([0, 2)) by 2 and
    // source 1 ([2, 4)) by 1, so its weights are 2/3 and 1/3. Target 1 gets 1/3 of source 1 and
    // 2/3 of source 2. Each span's weights sum to 1.
    if (source >= target) {
        // Target pixel i covers [i * source, (i + 1) * source) and source
        // pixel x covers [x * target, (x + 1) * target), both in units of
        // 1 / target source pixels: the overlaps are exact.
        for (int64_t i = 0; i < target; ++i) {
            const int64_t begin = i * source;
            const int64_t end = begin + source;
            const int64_t first = begin / target;
            const int64_t last = std::min((end - 1) / target, source - 1);
            Span span{static_cast<uint32_t>(first), static_cast<uint32_t>(last - first + 1),
                      static_cast<uint32_t>(axis.weights.size())};
            for (int64_t x = first; x <= last; ++x) {
                const int64_t overlap =
                    std::min(end, (x + 1) * target) - std::max(begin, x * target);
                axis.weights.push_back(
                    static_cast<float>(static_cast<double>(overlap) / static_cast<double>(source)));
            }
            axis.spans.push_back(span);
        }
        return axis;
    }
    // Enlarging: between the centres of the two nearest source pixels, the
    // edge pixels held beyond the outer centres.
    const double step = static_cast<double>(source) / static_cast<double>(target);
    for (int64_t i = 0; i < target; ++i) {
        // This is the centre of target pixel i in source coordinates. Example, 2 source pixels to
        // 4: i = 1 gives 0.25, weighting source 0 by 0.75 and source 1 by 0.25. i = 0 gives -0.25,
        // whose neighbours -1 and 0 both clamp to 0.
        const double centre = (static_cast<double>(i) + 0.5) * step - 0.5;
        const double below = std::floor(centre);
        const double fraction = centre - below;
        const int64_t left = std::clamp<int64_t>(static_cast<int64_t>(below), 0, source - 1);
        const int64_t right = std::clamp<int64_t>(static_cast<int64_t>(below) + 1, 0, source - 1);
        const uint32_t at = static_cast<uint32_t>(axis.weights.size());
        // At either edge, clamping makes both neighbours the same pixel, so it is stored once with
        // weight 1.
        if (left == right) {
            axis.spans.push_back({static_cast<uint32_t>(left), 1, at});
            axis.weights.push_back(1.0f);
        } else {
            axis.spans.push_back({static_cast<uint32_t>(left), 2, at});
            axis.weights.push_back(static_cast<float>(1.0 - fraction));
            axis.weights.push_back(static_cast<float>(fraction));
        }
    }
    return axis;
}

void AreaScaler::scaleRow(const uint8_t* row, float* widened, float* out) const {
    // Bytes to floats in one pass (vectorised), then four channels at once.
    const size_t values = static_cast<size_t>(sourceWidth_) * kChannels;
    for (size_t i = 0; i < values; ++i) {
        widened[i] = static_cast<float>(row[i]);
    }
    using Float4 = float __attribute__((vector_size(16)));
    // Each target column sums its span of widened pixels, moving a pixel's four channels as one
    // 16-byte vector. memcpy keeps those loads and stores free of alignment demands.
    for (int i = 0; i < targetWidth_; ++i) {
        const Span& span = columns_.spans[static_cast<size_t>(i)];
        const float* pixel = widened + static_cast<size_t>(span.first) * kChannels;
        const float* weight = columns_.weights.data() + span.weight;
        Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
        for (uint32_t k = 0; k < span.count; ++k, pixel += kChannels) {
            Float4 value;
            std::memcpy(&value, pixel, sizeof value);
            sum += weight[k] * value;
        }
        std::memcpy(out + static_cast<size_t>(i) * kChannels, &sum, sizeof sum);
    }
}

void AreaScaler::scale(const uint8_t* source, uint8_t* target, bool turnOver) const {
    const size_t sourceStride = static_cast<size_t>(sourceWidth_) * kChannels;
    const size_t targetStride = static_cast<size_t>(targetWidth_) * kChannels;
    // Source rows scaled across, each once: kept in slots by row number while
    // the following target rows may still need them (the rows of one target
    // row are consecutive and never more than the slots).
    uint32_t slots = 1;
    // The ring needs as many slots as the widest vertical span, and at least one.
    for (const Span& span : rows_.spans) {
        slots = std::max(slots, span.count);
    }
    std::vector<float> across(slots * targetStride);
    std::vector<int64_t> rowInSlot(slots, -1);
    std::vector<float> sum(targetStride);
    std::vector<float> widened(sourceStride);
    for (int y = 0; y < targetHeight_; ++y) {
        const Span& span = rows_.spans[static_cast<size_t>(y)];
        const float* weight = rows_.weights.data() + span.weight;
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (uint32_t k = 0; k < span.count; ++k) {
            const uint32_t row = span.first + k;
            // A span's rows are consecutive and no more than slots, so within one target row no
            // two of them share a slot. A slot is overwritten only by a row slots further down,
            // after the target rows still needing the old row are done.
            const uint32_t slot = row % slots;
            float* scaled = across.data() + slot * targetStride;
            if (rowInSlot[slot] != row) {
                scaleRow(source + row * sourceStride, widened.data(), scaled);
                rowInSlot[slot] = row;
            }
            const float w = weight[k];
            for (size_t i = 0; i < targetStride; ++i) {
                sum[i] += w * scaled[i];
            }
        }
        // With turnOver the target row index is mirrored, so rows are stored bottom-up.
        const int row = turnOver ? targetHeight_ - 1 - y : y;
        uint8_t* out = target + static_cast<size_t>(row) * targetStride;
        for (size_t i = 0; i < targetStride; ++i) {
            // Adding 0.5 before truncation rounds to nearest, and the clamp keeps float sums that
            // stray just outside 0..255 in range.
            out[i] = static_cast<uint8_t>(std::clamp(sum[i] + 0.5f, 0.0f, 255.0f));
        }
    }
}

}  // namespace nerla
