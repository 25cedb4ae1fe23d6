#include "GlDriverLoad.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

struct XDisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Mesa unloads its DRI driver (the gallium code) when the last display
// ends; kept loaded, the presenter's display finds it in place. Named while
// the loader's list is walked, opened after: dlopen inside the walk could
// wait for a load on another thread that waits for the walk.
int nameDriDriver(dl_phdr_info* info, size_t /*size*/, void* found) {
    const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
    if (name.ends_with("_dri.so")) {
        static_cast<std::vector<std::string>*>(found)->emplace_back(name);
    }
    return 0;
}

void keepDriDriver() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(&nameDriDriver, &drivers);
    for (const std::string& driver : drivers) {
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

// An initialised EGL display, ended when it goes.
class EglStart {
  public:
    explicit EglStart(EGLDisplay display) : display_(display) {
        started_ = display_ != EGL_NO_DISPLAY && eglInitialize(display_, nullptr, nullptr);
    }
    ~EglStart() {
        if (started_) {
            eglTerminate(display_);
        }
        eglReleaseThread();
    }
    EglStart(const EglStart&) = delete;
    EglStart& operator=(const EglStart&) = delete;

  private:
    EGLDisplay display_;
    bool started_ = false;
};

}  // namespace

void LoadGlDriver() {
    const auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!platformDisplay) {
        return;
    }
    const std::unique_ptr<Display, XDisplayClose> x(XOpenDisplay(nullptr));
    if (!x) {
        return;
    }
    const EglStart egl(platformDisplay(EGL_PLATFORM_X11_EXT, x.get(), nullptr));
    keepDriDriver();
}

}  // namespace corvane
