/*
 * Picks a renderer from custom data, stream flags and the configured value. The checks are
 * ordered, so custom data overrides every flag.
 */
#include "video/renderer/renderer_selection.h"

#include "frame/stream_flags.h"

namespace nerla {

RendererChoice chooseRenderer(uint32_t flags, int32_t configured,
                              const std::optional<CustomRendererData>& custom) {
    if (custom) {
        return RendererChoice::Custom;
    }
    if (wants3DVision(flags)) {
        return RendererChoice::NVidia;
    }
    // A fixed source layout and layout detection both choose the stereoscopic renderer.
    if (sourceLayout(flags) != SourceLayout::None || detectsLayout(flags)) {
        return RendererChoice::Stereoscopic;
    }
    if (wantsMixing(flags)) {
        return RendererChoice::Mixing;
    }
    switch (configured) {
        case 2:
            return RendererChoice::Vmr9Windowed;
        case 3:
            return RendererChoice::Vmr7Windowless;
        case 4:
            return RendererChoice::Vmr9Windowless;
        case 5:
            return RendererChoice::Evr;
        case 6:
            return RendererChoice::Null;
        case 7:
            return RendererChoice::GraphOwn;
        // Value 1, along with 0, negatives and values above 7, selects VMR-7 windowed.
        default:
            return RendererChoice::Vmr7Windowed;
    }
}

}  // namespace nerla
