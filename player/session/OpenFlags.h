// The flag word every open passes to the engine: layout code, NVIDIA 3D
// Vision bit when chosen, and the wide-name bit.
#pragma once

#include <cstdint>

#include "nerla.h"

namespace corvane {

enum LayoutCode : uint32_t {
    kLayoutNone = 0,
    kLayout2D = NERLA_FLAG_SINGLE_VIEW,
    kLayoutSideBySide = NERLA_FLAG_SIDE_BY_SIDE,
    kLayoutTopBottom = NERLA_FLAG_TOP_BOTTOM,
};

// kLayoutNone asks the engine to find the layout.
uint32_t openFlags(uint32_t layout, bool nvidia3DVision);

// Radio-group index (0 "2D", 1 side by side, 2 top/bottom) to layout code.
uint32_t layoutOfTypeIndex(int index);

}  // namespace corvane
