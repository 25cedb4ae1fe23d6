// CMultiVMR9RenderEngine: the mixer's GL device and its render passes. The
// device is an EGL context of the engine's own drawing into a window of its
// own, which becomes a child of the mixing window filling its client area.
// A pass runs at most every 33 ms: clear to the mixer's background, the
// streams in attach order, the user-interface layer, present. Made, used and
// ended on the render thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "nerla.h"
#include "video/gl/gl_device.h"
#include "video/mixer/layer_quad_program.h"
#include "video/mixer/mix_frame_source.h"
#include "video/mixer/multi_vmr9_mixer_control.h"
#include "video/mixer/multi_vmr9_ui_layer.h"
#include "video/mixer/render_pacing.h"

namespace nerla {

class DeviceWindow;
class EglWindowSurface;
class X11Connection;

class CMultiVMR9RenderEngine {
  public:
    using Clock = RenderPacing::Clock;

    // Null when there is no display or no GL device.
    static std::unique_ptr<CMultiVMR9RenderEngine> create(CMultiVMR9MixerControl& mixer,
                                                          CMultiVMR9UILayer& ui);
    ~CMultiVMR9RenderEngine();
    CMultiVMR9RenderEngine(const CMultiVMR9RenderEngine&) = delete;
    CMultiVMR9RenderEngine& operator=(const CMultiVMR9RenderEngine&) = delete;

    void SetOwner(MixFrameSource* owner) { owner_ = owner; }

    // Readable when the window's connection has events; -1 when none is watched.
    int eventFd() const;
    // Reads the window's events; true when the picture must be drawn again
    // (exposed, resized, or the window gone with its target).
    bool serviceWindow();
    // Stops watching the connection (it failed).
    void forgetEvents() { watching_ = false; }

    bool due(Clock::time_point now) const { return pacing_.due(now); }
    std::optional<Clock::time_point> nextDue() const { return pacing_.nextDue(); }

    // One pass into `target` (0: none, nothing shown): nothing when fewer
    // than 33 ms have passed since the last one (false then).
    bool Render(Clock::time_point now, NerlaWindow target);

    // The drawing context current on this thread, to free GL objects.
    bool makeCurrent();

    const RenderPacing& pacing() const { return pacing_; }
    // Passes that presented a picture.
    uint64_t presented() const { return presented_; }
    NerlaWindow target() const { return target_; }

  private:
    CMultiVMR9RenderEngine(CMultiVMR9MixerControl& mixer, CMultiVMR9UILayer& ui);
    bool createWindow();
    bool retarget(NerlaWindow target);
    bool bind();
    void draw();

    CMultiVMR9MixerControl& mixer_;
    CMultiVMR9UILayer& ui_;
    MixFrameSource* owner_ = nullptr;
    std::unique_ptr<X11Connection> connection_;
    std::shared_ptr<GlDevice> gl_;
    std::unique_ptr<DeviceWindow> window_;
    std::unique_ptr<EglWindowSurface> surface_;
    std::optional<LayerQuadProgram> program_{std::in_place};
    RenderPacing pacing_;
    NerlaWindow target_ = 0;
    NerlaWindow refused_ = 0;  // a target that was not a window
    bool watching_ = true;
    bool lost_ = false;  // the window or its surface went away
    uint64_t presented_ = 0;
};

}  // namespace nerla
