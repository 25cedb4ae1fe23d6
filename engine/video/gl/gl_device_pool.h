// GL devices handed on from one presenter to the next. Making an llvmpipe
// context, and ending it, takes milliseconds, and every presenter has a
// device of two: a device its last user lets go of is kept (a few at most)
// for the next one that asks for the same kind. Users give a device back
// with neither context current and with the objects they made freed; a
// retired device (its context lost) is ended instead. Any thread.
#pragma once

#include <cstddef>
#include <memory>

#include "video/gl/egl_display.h"
#include "video/gl/gl_device.h"

namespace nerla {

class GlDevicePool {
  public:
    // Devices kept unused at most.
    static constexpr size_t kKept = 2;

    // A device whose drawing context can also draw into windows of
    // `display`, kept or made. Null when none can be made.
    static std::shared_ptr<GlDevice> forWindows(const std::shared_ptr<EglDisplay>& display);
    // A device without a window (as GlDevice::createHeadless), kept or made.
    static std::shared_ptr<GlDevice> headless();

    // Devices kept now.
    static size_t idleCount();
};

}  // namespace nerla
