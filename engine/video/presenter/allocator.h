// CAllocator: the stereoscopic renderer's presenter. It owns a GL device and
// a device window of its own; every decoded frame is uploaded once, drawn
// through the scene (and the overlay) and presented into the target window,
// or into an offscreen framebuffer while there is none.
//
// Threads: the presenter has a thread of its own (PresenterThread) on which
// alone its drawing context is current and its X connection is used. The
// streaming thread hands it each frame and waits until it is presented;
// application threads send it their requests and wait for the answer; between
// requests it watches the window's events, so an expose or a resize repaints
// the last frame at once, paused or not. Everything the thread owns needs no
// lock; the scene keeps its own (view values are applied on the caller's
// thread through the device's side context and never wait for a frame).
#pragma once

#include <gst/video/video.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "frame/gst_ptr.h"
#include "nerla.h"
#include "video/frame_planes.h"
#include "video/frame_sampling.h"
#include "video/gl/gl_device.h"
#include "video/gl/offscreen_target.h"
#include "video/plane_scene.h"
#include "video/presenter/overlay_layer.h"
#include "video/presenter/presenter_thread.h"
#include "video/view_value.h"

namespace nerla {

class DeviceWindow;
class EglWindowSurface;
class X11Connection;

class CAllocator {
  public:
    // Results in the manner of the renderer's requests.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kNoFrame = 1;  // nothing presented yet
    static constexpr int32_t kFailed = -1;

    // Null when no GL device can be made.
    static std::unique_ptr<CAllocator> create();
    // Starts making the GL device on the presenter's thread and returns at
    // once (null only when the thread cannot start); requests wait for it.
    static std::unique_ptr<CAllocator> start();
    // Waits until the device is made; false when there is none.
    bool deviceReady();
    // Builds the scene's program for frames of `format` ahead of the caps,
    // on the presenter's thread, unless caps came already: set up for what
    // the medium most likely decodes to, the first frame compiles nothing.
    void Prepare(FrameFormat format);
    ~CAllocator();
    CAllocator(const CAllocator&) = delete;
    CAllocator& operator=(const CAllocator&) = delete;

    // Streaming thread. New caps: records the size, sets the scene up again
    // with the kept view. False for a format the planes cannot carry.
    bool InitializeDevice(const GstVideoInfo& info);
    // One frame: uploaded, drawn, presented and kept for repaints. False
    // only for a buffer that cannot be read; a lost device skips frames.
    bool PresentImage(GstBuffer* buffer);
    // A frame held while paused: uploaded and kept like any other, drawn at
    // once into a window; without one it is drawn when a repaint or a grab
    // first asks for it.
    bool PrerollImage(GstBuffer* buffer);

    // Application threads.
    // Draws the last frame again: kOk, kNoFrame before the first, kFailed.
    int32_t RepaintVideo();
    // The device window becomes a hidden-until-now child of `target`, filling it.
    bool SetVideoClippingWindow(NerlaWindow target);
    // Where the host puts the picture: without a target, the size frames are
    // drawn at; with one, the picture keeps filling the target. Either way
    // the picture keeps its display shape (pictureAspect), with black bars.
    void SetDevicePosition(const NerlaRect& rect);
    // Each output optional; the aspect is always 4:3.
    void GetNativeVideoSize(int32_t* width, int32_t* height, int32_t* aspectX,
                            int32_t* aspectY) const;
    // The frame pixel shown at (x, y) of the target (of the size frames are
    // drawn at without one); null outside the picture or before a frame.
    std::optional<std::array<int, 2>> FramePointAt(int x, int y);
    bool SetOverlay(const NerlaOverlayBitmap& overlay);
    // Alpha 0..1 of the picture over black.
    void SetStreamAlpha(float alpha);
    // Part of the target the picture is drawn in, as fractions (left, top,
    // right, bottom); the rest is black.
    void SetOutputRect(const std::array<float, 4>& rect);
    void SetColorControls(const ColorControls& controls);
    ColorControls colorControls() const;
    void SetSourceLayout(SourceLayout layout) { scene_.SetSourceLayout(layout); }
    // A layout found while the medium opens or plays (any thread): the kept
    // view is shown again for it and the last frame drawn again.
    void ChangeSourceLayout(SourceLayout layout);
    // A view attribute value changes its part of the kept view (mode, swap,
    // eye factor), which the scene shows from then on, also after new caps
    // or a new device; then the last frame is drawn again. Values outside
    // the attribute's sets change nothing and answer false.
    bool SelectView(int value);
    ViewValue view() const;

    // The presented picture drawn again offscreen at the target's size: RGBA,
    // top row first. Null before the first frame.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
    };
    std::optional<Picture> GrabPresented();

    // Called on the presenter's thread when the target window was exposed.
    // A handler is installed without waiting; an empty one is in place, and
    // the old one no longer runs, when this returns.
    void setExposeHandler(std::function<void()> handler);

    const CPlaneScene& scene() const { return scene_; }
    int videoWidth() const { return videoWidth_.load(); }
    int videoHeight() const { return videoHeight_.load(); }
    // The device window (0 without a display) and whether it is shown.
    NerlaWindow deviceWindow();
    bool presentsToWindow();
    uint64_t framesPresented() const { return frames_.load(); }
    // Pictures drawn: presented frames, repaints and grabs.
    uint64_t picturesDrawn() const { return draws_.load(); }
    // Pictures put into a window on screen: frames and repaints.
    uint64_t picturesShown() const { return shown_.load(); }
    uint64_t deviceResets() const { return resets_.load(); }

  private:
    // The GL device and where it draws.
    struct Device {
        std::shared_ptr<GlDevice> gl;
        std::unique_ptr<DeviceWindow> window;       // null without a display
        std::unique_ptr<EglWindowSurface> surface;  // with a target
        std::optional<OffscreenTarget> offscreen;   // without one
    };

    CAllocator() = default;
    // All of these run on the presenter's thread.
    bool createDevice();
    void releaseDevice();
    // The drawing context current here with the surface frames go to.
    bool bind();
    // Draws the kept frame into `into`, or where frames are presented.
    void draw(const OffscreenTarget* into);
    // Presents what was drawn; notices a lost device.
    void present();
    // Hands a frame to the presenter's thread and waits for it.
    bool takeFrame(GstBuffer* buffer, bool show);
    // `show`: drawn and presented even without a window.
    bool presentFrame(GstBuffer* buffer, bool show);
    // Reads the buffer into the planes, paired as the current view wants.
    enum class Upload { Done, Unreadable, Refused };
    Upload uploadFrame(GstBuffer* buffer);
    // Reads the connection's events: follows the target, repaints on an
    // expose or a resize, notices the window's end.
    void serviceWindow();
    bool retarget(NerlaWindow target);
    int targetWidth() const;
    int targetHeight() const;
    int32_t repaint();
    // Drawing into the target would be seen: offscreen, or the target window
    // is on screen (a window not shown yet is drawn when it is exposed).
    bool windowShown() const;
    // Sets the scene up on the device with the kept view.
    void setUpScene(FrameFormat format);
    // Hands the scene the kept view until the one it was last given, `shown`,
    // is the latest (values may come from several threads at once).
    void showLatestView(ViewValue shown);

    // Runs `task` on the presenter's thread and waits for it.
    template <typename Task>
    void onThread(Task&& task) {
        thread_->run(std::forward<Task>(task));
    }

    CPlaneScene scene_;
    // The channel's view, given to the scene at every set-up. Never held
    // while the scene is called.
    mutable std::mutex viewLock_;
    ViewValue view_;
    // Whether the scene has a program for the view it was given last (false
    // after a compile failure: the same view asked for again builds anew).
    std::atomic<bool> programReady_{false};
    // The colour controls asked for last, which the scene shows; any thread.
    mutable std::mutex colorLock_;
    ColorControls colorControls_;
    OverlayLayer overlay_;
    // The presenter's thread's own from here.
    std::unique_ptr<X11Connection> connection_;
    Device device_;
    FramePlanes planes_;
    std::optional<FrameFormat> format_;
    // The frame the planes hold, read again when a view change wants it
    // paired otherwise (the sink keeps it too, as its last sample).
    BufferPtr lastBuffer_;
    GstVideoInfo videoInfo_{};
    NerlaWindow target_ = 0;
    // The device window's size while there is no target.
    int offscreenWidth_ = 1920;
    int offscreenHeight_ = 1080;
    std::array<float, 4> outputRect_ = {0.0f, 0.0f, 1.0f, 1.0f};
    // Width / height of the frame as displayed (0: the area's shape).
    double displayAspect_ = 0.0;
    bool hasFrame_ = false;
    bool lost_ = false;
    std::function<void()> exposeHandler_;
    // Up to here.
    std::atomic<int> videoWidth_{0};
    std::atomic<int> videoHeight_{0};
    std::atomic<uint64_t> frames_{0};
    std::atomic<uint64_t> draws_{0};
    std::atomic<uint64_t> shown_{0};
    std::atomic<uint64_t> resets_{0};
    // Whether the first device was made, answered once it was tried.
    std::promise<bool> deviceMade_;
    std::shared_future<bool> deviceTried_ = deviceMade_.get_future().share();
    // Last: ended first, after the device was released on it.
    std::unique_ptr<PresenterThread> thread_;
};

}  // namespace nerla
