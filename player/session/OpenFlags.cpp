/*
 * Builds the engine's open flag word from a layout code and maps the layout radio group's index to
 * a code.
 */
#include "OpenFlags.h"

namespace corvane {

uint32_t openFlags(uint32_t layout, bool nvidia3DVision) {
    // No layout chosen: the engine finds it.
    const uint32_t named = layout == kLayoutNone ? NERLA_FLAG_DETECT_LAYOUT : layout;
    return named | (nvidia3DVision ? NERLA_FLAG_3DVISION : 0u) | NERLA_FLAG_UNICODE;
}

uint32_t layoutOfTypeIndex(int index) {
    switch (index) {
        case 0:
            return kLayout2D;
        case 1:
            return kLayoutSideBySide;
        case 2:
            return kLayoutTopBottom;
        // Any index outside 0..2 yields kLayoutNone, which openFlags turns into layout detection.
        default:
            return kLayoutNone;
    }
}

}  // namespace corvane
