/*
 * Decodes one view attribute value by range (eye factor from the base up, the two swap values,
 * then modes 0..16) and changes only the matching field.
 */
#include "video/view_value.h"

#include <algorithm>

namespace nerla {

ViewValue::Part ViewValue::apply(int value) {
    if (value >= NERLA_VIEW_EYE_FACTOR_BASE) {
        // Divided in double, then narrowed: 12000 gives 1.2, and 20000 gives 2.0, which is clamped
        // to 1.5.
        const float factor = static_cast<float>(value / double{NERLA_VIEW_EYE_FACTOR_SCALE});
        eyeFactor = std::clamp(factor, kEyeFactorMin, kEyeFactorMax);
        return Part::EyeFactor;
    }
    if (value == NERLA_VIEW_SWAP_ON || value == NERLA_VIEW_SWAP_OFF) {
        swap = value == NERLA_VIEW_SWAP_ON;
        return Part::Swap;
    }
    // Negative values and values from NERLA_VIEW_MODE_END up fall through to Ignored.
    if (value >= 0 && value < NERLA_VIEW_MODE_END) {
        mode = value;
        return Part::Mode;
    }
    return Part::Ignored;
}

}  // namespace nerla
