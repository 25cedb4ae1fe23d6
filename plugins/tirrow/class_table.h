// The filter class the plug-in offers the engine (query 4 of "NerlaPlugin").
#pragma once

#include "nerla_plugin.h"

namespace tirrow {

// The class of "Tirrow Subtitle Renderer".
inline constexpr NerlaGUID kSubtitleRendererClass = {
    0x5e7a1c3b, 0x9d24, 0x4f0e, {0x8b, 0x61, 0x2c, 0x7d, 0x90, 0x3a, 0xe4, 0x15}};

const NerlaClassTable* classTable();

}  // namespace tirrow
