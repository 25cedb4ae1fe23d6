/*
 * Keeps up to kKept idle GL devices, each tagged with its EGL display (EGL_NO_DISPLAY for headless
 * ones), in a process-wide pool guarded by a mutex. forWindows and headless first take a kept
 * device for the same display, checking that its drawing context still binds, and make a new one
 * otherwise. Either way they hand out a shared_ptr whose deleter, once the last copy goes, either
 * returns the device to the pool or lets it end.
 */
#include "video/gl/gl_device_pool.h"

#include <mutex>
#include <utility>
#include <vector>

#include "frame/log.h"
#include "video/gl/current_context.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

struct Kept {
    // Lookups compare this handle only, so a device is reused only for the exact display it was
    // made for.
    EGLDisplay display;  // EGL_NO_DISPLAY: headless
    std::shared_ptr<GlDevice> device;
};

struct Pool {
    std::mutex lock;
    std::vector<Kept> kept;
};

Pool& pool() {
    // Never ended: the contexts would outlive the EGL driver at exit.
    static Pool* instance = new Pool();
    return *instance;
}

void giveBack(EGLDisplay display, std::shared_ptr<GlDevice> device) {
    // A retired device is dropped here, and ends when this function's copy goes out of scope.
    if (device->retired()) {
        GST_DEBUG("retired GL device ended");
        return;
    }
    Pool& p = pool();
    {
        std::lock_guard guard(p.lock);
        // With the pool full (kKept is 2, so a third idle device), the device falls through and
        // ends when `device` is destroyed after the lock is released.
        if (p.kept.size() < GlDevicePool::kKept) {
            p.kept.push_back(Kept{display, std::move(device)});
            return;
        }
    }
    // Ended outside the lock.
}

// The user's handle: letting go of it gives the device back.
std::shared_ptr<GlDevice> lend(EGLDisplay display, std::shared_ptr<GlDevice> device) {
    GlDevice* raw = device.get();
    // The returned pointer does not own `raw`; the deleter's captured `owner` keeps the device
    // alive until the last handle goes, then hands ownership to giveBack.
    return std::shared_ptr<GlDevice>(raw, [display, owner = std::move(device)](GlDevice*) mutable {
        giveBack(display, std::move(owner));
    });
}

// A kept device for `display`, checked: its drawing context binds here.
std::shared_ptr<GlDevice> takeKept(EGLDisplay display) {
    Pool& p = pool();
    std::shared_ptr<GlDevice> device;
    {
        std::lock_guard guard(p.lock);
        // The first entry for the display is taken; others stay in the pool.
        for (auto it = p.kept.begin(); it != p.kept.end(); ++it) {
            if (it->display == display) {
                device = std::move(it->device);
                p.kept.erase(it);
                break;
            }
        }
    }
    // The ScopedCurrent temporary binds the drawing context and releases it at the end of this
    // expression. A device that fails to bind is dropped, so the caller makes a new one.
    if (device && !ScopedCurrent(device->drawing()).ok()) {
        GST_WARNING("kept GL device cannot be bound; a new one is made");
        device.reset();
    }
    return device;
}

}  // namespace

std::shared_ptr<GlDevice> GlDevicePool::forWindows(const std::shared_ptr<EglDisplay>& display) {
    if (!display) {
        return nullptr;
    }
    std::shared_ptr<GlDevice> device = takeKept(display->handle());
    if (!device) {
        // If the display cannot give a window context, create receives null and returns null.
        device = GlDevice::create(EglContext::createForWindows(display));
    }
    return device ? lend(display->handle(), std::move(device)) : nullptr;
}

std::shared_ptr<GlDevice> GlDevicePool::headless() {
    std::shared_ptr<GlDevice> device = takeKept(EGL_NO_DISPLAY);
    if (!device) {
        device = GlDevice::createHeadless();
    }
    return device ? lend(EGL_NO_DISPLAY, std::move(device)) : nullptr;
}

size_t GlDevicePool::idleCount() {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    return p.kept.size();
}

}  // namespace nerla
