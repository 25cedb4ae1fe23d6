// The library-wide mixing objects: the mixing window and the mixer itself,
// made by the first mixing channel and released when the library stops.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "nerla.h"
#include "video/mixer/multi_vmr9_wizard.h"

namespace nerla {

class MixingShared {
  public:
    static MixingShared& instance();

    // The window the mixer presents into; answers it.
    NerlaWindow setWindow(NerlaWindow window);
    NerlaWindow window() const { return window_.load(); }
    // Where a render pass presents: the mixing window; when there is none,
    // the library's default window, which becomes the mixing window.
    NerlaWindow presentWindow();
    // The client size of the window layers are placed in (the mixing
    // window, else the default window); nullopt when neither is a window.
    std::optional<NerlaRect> windowRect() const;

    // The mixer, made and initialised on first use with the library's
    // default window (or the mixing window when there is no default one);
    // null when it cannot start.
    std::shared_ptr<CMultiVMR9Wizard> wizard();
    // The mixer if it runs, null otherwise; makes nothing.
    std::shared_ptr<CMultiVMR9Wizard> current() const;
    // Stops the mixer and lets it go (after the channels are gone).
    void release();

  private:
    MixingShared() = default;

    std::atomic<NerlaWindow> window_{0};
    mutable std::mutex lock_;
    std::shared_ptr<CMultiVMR9Wizard> wizard_;
};

}  // namespace nerla
