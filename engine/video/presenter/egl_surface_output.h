// The drawing device's picture through GL ES: the surface in one RGBA
// texture holding its bytes as they are (swizzled when drawn), drawn whole into an EGL window
// surface on the device window, or only kept when there is no window.
#pragma once

#include <memory>

#include "video/gl/gl_device.h"
#include "video/gl/gl_object.h"
#include "video/presenter/egl_window_surface.h"
#include "video/presenter/surface_output.h"

namespace nerla {

class EglSurfaceOutput final : public SurfaceOutput {
  public:
    // Current on this thread from now on, with the context's own surface
    // until showIn. Null when the context cannot be bound.
    static std::unique_ptr<EglSurfaceOutput> create(std::shared_ptr<GlDevice> device);
    ~EglSurfaceOutput() override;

    bool stereo() const override { return false; }
    bool showsWindow() const override { return surface_ != nullptr; }
    // The window surface is made here, once the window is shown: made on a
    // window not yet mapped, Mesa's software rasterizer may show nothing.
    bool showIn(unsigned long window) override;
    bool upload(const StereoSurface& surface) override;
    bool present(int width, int height, const std::array<int, 4>& area,
                 const EyePair& eyes) override;
    std::vector<uint8_t> readSurface() override;

  private:
    explicit EglSurfaceOutput(std::shared_ptr<GlDevice> device) : device_(std::move(device)) {}
    bool bind();
    bool buildProgram();

    std::shared_ptr<GlDevice> device_;
    std::unique_ptr<EglWindowSurface> surface_;
    GlTexture texture_;
    GlProgram program_;
    GlFramebuffer readBack_;
    GLint sourceRect_ = -1;
    bool programFailed_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace nerla
