/*
 * Thin wrappers over the engine's channel colour calls: one reads a control's range and default,
 * the other sets its value.
 */
#include "VideoColors.h"

namespace corvane {

std::optional<NerlaColorRange> colorRange(NerlaHandle channel, int32_t kind) {
    NerlaColorRange range{};
    range.control = kind;
    // A zero handle gives no range without asking the engine.
    if (channel == 0 || !Nerla_ChannelColorRange(channel, 0, kind, &range)) {
        return std::nullopt;
    }
    return range;
}

bool setColorValue(NerlaHandle channel, int32_t kind, float value) {
    return Nerla_ChannelSetColorValue(channel, 0, kind, value) != 0;
}

}  // namespace corvane
