// Which video renderer object a new channel gets, from its stream-creation
// flag word, its custom renderer data and the library's renderer
// configuration value.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/custom_renderer_data.h"

namespace nerla {

enum class RendererChoice {
    Custom,  // the host's frame callbacks
    Stereoscopic,
    NVidia,  // NVIDIA 3D Vision
    Vmr7Windowed,
    Vmr9Windowed,
    Vmr7Windowless,
    Vmr9Windowless,
    Evr,
    Null,
    GraphOwn,  // none in advance: the graph's own sink is adopted after rendering
    Mixing,    // a layer of the library-wide multi-layer mixer
};

// First match wins: custom renderer data, a stereoscopic layout (with the
// 3D Vision pattern: NVIDIA 3D Vision) or layout detection, the mixing pattern, then the
// configuration value (1..7; anything else counts as 1).
RendererChoice chooseRenderer(uint32_t flags, int32_t configured,
                              const std::optional<CustomRendererData>& custom);

}  // namespace nerla
