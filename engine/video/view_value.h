// The channel's view attribute decoded: view mode, eye swap and eye factor.
// A value changes only its own part.
#pragma once

#include "nerla.h"

namespace nerla {

struct ViewValue {
    // Which part a value changed.
    enum class Part { Ignored, Mode, Swap, EyeFactor };

    static constexpr float kEyeFactorMin = 0.5f;
    static constexpr float kEyeFactorMax = 1.5f;

    int mode = NERLA_VIEW_ORIGINAL;
    bool swap = false;
    float eyeFactor = 1.0f;

    // A mode 0..16, NERLA_VIEW_SWAP_ON/OFF, or an eye factor from
    // NERLA_VIEW_EYE_FACTOR_BASE up (value / scale, clamped); Ignored for any
    // other value, which changes nothing.
    Part apply(int value);

    bool operator==(const ViewValue&) const = default;
};

}  // namespace nerla
