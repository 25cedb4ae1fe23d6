// CMultiVMR9Wizard: the library-wide multi-layer mixer. It attaches streams
// (layers), keeps each one's latest frame until the render thread uploads it
// (once) into the stream's textures, and owns the render engine, the mixer
// control, the user-interface layer and the render thread.
//
// Threads: streams come and go on application threads; their frames arrive
// on streaming threads and are only kept there; every GL call happens on the
// render thread, which draws when something changed, at most every 33 ms.
#pragma once

#include <gst/video/video.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "frame/gst_ptr.h"
#include "nerla.h"
#include "video/frame_planes.h"
#include "video/mixer/mix_frame_source.h"
#include "video/mixer/mix_render_thread.h"
#include "video/mixer/mix_status.h"
#include "video/mixer/multi_vmr9_mixer_control.h"
#include "video/mixer/multi_vmr9_ui_layer.h"

namespace nerla {

class CMultiVMR9RenderEngine;

class CMultiVMR9Wizard final : private MixFrameSource {
  public:
    // Where the mixer presents, asked at every render pass (render thread).
    using WindowSource = std::function<NerlaWindow()>;

    explicit CMultiVMR9Wizard(WindowSource windowSource);
    ~CMultiVMR9Wizard();
    CMultiVMR9Wizard(const CMultiVMR9Wizard&) = delete;
    CMultiVMR9Wizard& operator=(const CMultiVMR9Wizard&) = delete;

    // Makes the render engine and starts the render thread. `window` must be
    // a window. WrongState when initialised already, InvalidArg for a window
    // that is not one, NoDevice without a display or GL.
    MixStatus Initialize(uint32_t flags, NerlaWindow window);
    // Stops the render thread, frees every stream's textures and the device.
    void Terminate();
    bool initialised() const { return initialised_.load(); }

    // A new stream, drawn last; its id is never used again.
    MixStatus Attach(MixStreamId& id);
    MixStatus Detach(MixStreamId id);

    // Streaming threads. New caps: the picture's shape goes to the mixer,
    // which places a stream not yet placed in its ideal rectangle of a
    // window of `width` x `height`.
    MixStatus SetStreamFormat(MixStreamId id, const GstVideoInfo& info, int width, int height);
    // The stream's next frame, described by `info`; kept (not copied) until
    // the render thread uploads it.
    MixStatus PresentImage(MixStreamId id, const GstVideoInfo& info, GstBuffer* buffer);

    // Null before Initialize.
    CMultiVMR9MixerControl* GetMixerControl() { return initialised() ? &mixer_ : nullptr; }
    CMultiVMR9UILayer* GetUILayer() { return initialised() ? &ui_ : nullptr; }

    // Any thread: a render pass is wanted (at most every 33 ms).
    void requestRender();

    // Figures, any thread.
    uint64_t renderPasses() const { return passes_.load(); }
    uint64_t picturesPresented() const { return presented_.load(); }
    uint64_t framesUploaded() const { return uploads_.load(); }
    // Passes per second x 100.
    int32_t frameRate() const { return frameRate_.load(); }
    // The window the last pass presented into (0: none).
    NerlaWindow presentedTo() const { return presentedTo_.load(); }

  private:
    struct Pending {
        GstVideoInfo info;
        BufferPtr buffer;
    };
    struct Stream {
        std::optional<Pending> pending;
    };

    void renderLoop(std::shared_ptr<std::promise<bool>> made);
    void uploadPending() override;
    const FramePlanes* currentFrame(MixStreamId id) const override;

    const WindowSource windowSource_;
    CMultiVMR9MixerControl mixer_;
    CMultiVMR9UILayer ui_;

    // Streams and their kept frames.
    mutable std::mutex lock_;
    std::map<MixStreamId, Stream> streams_;
    MixStreamId nextId_ = 1;
    std::mutex initLock_;  // Initialize and Terminate
    std::atomic<bool> initialised_{false};

    // The render thread's own.
    std::unique_ptr<CMultiVMR9RenderEngine> engine_;
    std::map<MixStreamId, FramePlanes> frames_;

    std::atomic<bool> dirty_{true};
    std::atomic<uint64_t> passes_{0};
    std::atomic<uint64_t> presented_{0};
    std::atomic<uint64_t> uploads_{0};
    std::atomic<int32_t> frameRate_{0};
    std::atomic<NerlaWindow> presentedTo_{0};
    // Last: stopped first.
    MixRenderThread thread_;
};

}  // namespace nerla
