/*
 * Turns a RendererChoice into a new renderer object, and turns an extra window's integer type into
 * one of those choices. makeWindowRenderer always passes flags of 0 and no custom data, so window
 * renderers are never Custom or NVidia.
 */
#include "video/renderer/renderer_factory.h"

#include "video/renderer/custom_video_renderer.h"
#include "video/renderer/evr_renderer.h"
#include "video/renderer/null_video_renderer.h"
#include "video/renderer/nvidia_video_renderer.h"
#include "video/renderer/vmr7_renderer.h"
#include "video/renderer/vmr9_renderer.h"
#include "video/renderer/vmr9_renderer_3d.h"
#include "video/renderer/vmr9_renderer_mix.h"

namespace nerla {

std::unique_ptr<IVideoRenderer2> makeRenderer(RendererChoice choice, uint32_t flags,
                                              const std::optional<CustomRendererData>& custom) {
    switch (choice) {
        case RendererChoice::Custom:
            if (!custom) {
                return nullptr;
            }
            // The custom renderer data is copied into the new object.
            return std::make_unique<ICustomVideoRenderer>(*custom);
        case RendererChoice::Stereoscopic:
            return std::make_unique<IVMR9Renderer3D>(flags);
        case RendererChoice::NVidia:
            // The NVIDIA renderer also gets the optional custom data, which may be empty.
            return std::make_unique<INVidiaVideoRenderer>(flags, custom);
        case RendererChoice::Vmr7Windowed:
            return std::make_unique<IVMR7Renderer>(true);
        case RendererChoice::Vmr9Windowed:
            return std::make_unique<IVMR9Renderer>(true);
        case RendererChoice::Vmr7Windowless:
            return std::make_unique<IVMR7Renderer>(false);
        case RendererChoice::Vmr9Windowless:
            return std::make_unique<IVMR9Renderer>(false);
        case RendererChoice::Evr:
            return std::make_unique<IEVRRenderer>();
        case RendererChoice::Null:
            return std::make_unique<INullVideoRenderer>();
        case RendererChoice::GraphOwn:
            // GraphOwn has no object in advance, so callers get null here, just as they do on
            // failure.
            return nullptr;
        case RendererChoice::Mixing:
            return std::make_unique<IVMR9RendererMIX>();
    }
    // This is reached only for values outside the enum's named members.
    return nullptr;
}

std::unique_ptr<IVideoRenderer2> makeWindowRenderer(int32_t type) {
    switch (type) {
        case 1:
            return makeRenderer(RendererChoice::Vmr7Windowed, 0);
        case 2:
        // Window types 2 and 5 give the same renderer.
        case 5:
            return makeRenderer(RendererChoice::Vmr9Windowed, 0);
        case 3:
            return makeRenderer(RendererChoice::Vmr7Windowless, 0);
        case 4:
            return makeRenderer(RendererChoice::Vmr9Windowless, 0);
        case 6:
            return makeRenderer(RendererChoice::Null, 0);
        default:
            // Type 0, any negative type and types above 6 produce no renderer.
            return nullptr;
    }
}

}  // namespace nerla
