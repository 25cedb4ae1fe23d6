/*
 * Wraps a drawing context with a second, headless context in its share group, and records whether
 * the driver renders in software. The second context is made on the drawing context's display, and
 * the renderer name is read while that context is current.
 */
#include "video/gl/gl_device.h"

#include <GLES3/gl3.h>

#include <string_view>

namespace nerla {

std::shared_ptr<GlDevice> GlDevice::create(std::shared_ptr<EglContext> drawing) {
    // A null drawing context gives a null device.
    if (!drawing) {
        return nullptr;
    }
    auto side = EglContext::createHeadless(drawing->sharedDisplay(), drawing.get());
    if (!side) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<GlDevice> device(new GlDevice(std::move(drawing), std::move(side)));
    {
        SideScope scope(*device);
        // If the second context cannot be bound, renderer stays null and the name is empty, so
        // software_ stays false.
        const auto* renderer =
            scope.ok() ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : nullptr;
        const std::string_view name = renderer ? renderer : "";
        device->software_ = name.find("llvmpipe") != std::string_view::npos ||
                            name.find("softpipe") != std::string_view::npos ||
                            name.find("swrast") != std::string_view::npos;
    }
    return device;
}

std::shared_ptr<GlDevice> GlDevice::createHeadless() {
    return create(EglContext::createHeadless(EglDisplay::openHeadless()));
}

}  // namespace nerla
