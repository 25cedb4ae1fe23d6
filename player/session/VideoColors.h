// The colour controls of a channel's picture (brightness, contrast, hue,
// saturation), in the engine's units.
#pragma once

#include <optional>

#include "nerla.h"

namespace corvane {

// The control's range and default; none when the channel does not offer it.
std::optional<NerlaColorRange> colorRange(NerlaHandle channel, int32_t kind);
bool setColorValue(NerlaHandle channel, int32_t kind, float value);

}  // namespace corvane
