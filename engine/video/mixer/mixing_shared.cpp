/*
 * Holds the process-wide mixer and mixing window. The window is an atomic read without the lock,
 * while the mixer pointer is made, handed out and released under one mutex.
 */
#include "video/mixer/mixing_shared.h"

#include "frame/library.h"
#include "frame/log.h"
#include "video/renderer/x11_window.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

MixingShared& MixingShared::instance() {
    // Never ended: a mixer still running at exit would end its GL device
    // after the EGL driver.
    static MixingShared* shared = new MixingShared();
    return *shared;
}

NerlaWindow MixingShared::setWindow(NerlaWindow window) {
    window_.store(window);
    // A running mixer redraws into the new window; no mixer is started here.
    if (std::shared_ptr<CMultiVMR9Wizard> running = current()) {
        running->requestRender();
    }
    return window;
}

NerlaWindow MixingShared::presentWindow() {
    NerlaWindow window = window_.load();
    if (!window) {
        window = Library::instance().defaultWindow();
        NerlaWindow none = 0;
        // Adopts the default window only if nothing was set between the load and here; otherwise
        // the window set meanwhile is used.
        if (window && !window_.compare_exchange_strong(none, window)) {
            window = none;  // set meanwhile
        }
    }
    return window;
}

std::optional<NerlaRect> MixingShared::windowRect() const {
    NerlaWindow window = window_.load();
    // Unlike presentWindow, this does not adopt the default window as the mixing window.
    if (!window) {
        window = Library::instance().defaultWindow();
    }
    return X11Window::clientRect(window);
}

std::shared_ptr<CMultiVMR9Wizard> MixingShared::wizard() {
    std::lock_guard guard(lock_);
    if (wizard_) {
        return wizard_;
    }
    auto made = std::make_shared<CMultiVMR9Wizard>([this] { return presentWindow(); });
    NerlaWindow window = Library::instance().defaultWindow();
    if (!window) {
        window = window_.load();
    }
    // Initialised while the lock is held, so concurrent first callers get the same mixer. On
    // failure wizard_ stays null and the next call tries again.
    const MixStatus status = made->Initialize(0, window);
    if (status != MixStatus::Ok) {
        GST_WARNING("the mixer cannot start (%d)", static_cast<int>(status));
        return nullptr;
    }
    wizard_ = std::move(made);
    return wizard_;
}

std::shared_ptr<CMultiVMR9Wizard> MixingShared::current() const {
    std::lock_guard guard(lock_);
    return wizard_;
}

void MixingShared::release() {
    std::shared_ptr<CMultiVMR9Wizard> released;
    {
        std::lock_guard guard(lock_);
        // Terminate runs after the lock is released, and a later call to wizard() makes a new
        // mixer.
        released = std::move(wizard_);
    }
    if (released) {
        released->Terminate();
    }
}

}  // namespace nerla
