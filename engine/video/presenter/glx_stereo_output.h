// The drawing device's picture through a quad-buffered stereo GLX context:
// each eye's part of the surface drawn into its own back buffer (left and
// right), for displays whose driver shows them to the two eyes.
#pragma once

#include <memory>

// Before Xlib, whose None macro hides the layouts' name.
#include "video/presenter/surface_output.h"

#include <X11/Xlib.h>

namespace nerla {

class GlxStereoOutput final : public SurfaceOutput {
  public:
    // The visual of the screen's first double-buffered stereo RGB
    // configuration; 0 when the server offers none (or no GLX).
    static VisualID stereoVisual(Display* display);
    // A stereo context current on `window` (made with stereoVisual's
    // visual) on this thread; null on failure.
    static std::unique_ptr<GlxStereoOutput> create(Display* display, Window window);
    ~GlxStereoOutput() override;
    GlxStereoOutput(const GlxStereoOutput&) = delete;
    GlxStereoOutput& operator=(const GlxStereoOutput&) = delete;

    bool stereo() const override { return true; }
    bool showsWindow() const override { return true; }
    // The context draws into its window from the start.
    bool showIn(unsigned long window) override { return window == contextWindow(); }
    bool upload(const StereoSurface& surface) override;
    bool present(int width, int height, const std::array<int, 4>& area,
                 const EyePair& eyes) override;
    std::vector<uint8_t> readSurface() override;

  private:
    struct Context;
    explicit GlxStereoOutput(std::unique_ptr<Context> context);
    bool bind();
    unsigned long contextWindow() const;

    std::unique_ptr<Context> context_;
    unsigned texture_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace nerla
