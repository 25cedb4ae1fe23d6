// D3DDrawDevice: the 3D Vision renderer's drawing device. Each frame is
// converted on the caller's thread to the RGB surface a stereo driver reads
// (the stereo signature record in its last row), uploaded and shown in the
// window set, from a thread of its own that owns the GL context and the X
// connection. With a quad-buffered stereo GLX visual on the screen the eyes
// go to the left and right back buffers (the record's swap flag honoured);
// otherwise the surface is shown as it is through GL ES. The last picture
// is drawn again when the window is exposed or resized, paused or not.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "frame/stream_flags.h"
#include "video/color_space_converter.h"
#include "video/presenter/presenter_thread.h"
#include "video/presenter/surface_output.h"
#include "video/presenter/video_render.h"
#include "video/stereo_surface.h"

namespace nerla {

class DeviceWindow;
class X11Connection;

class D3DDrawDevice final : public IVideoRender {
  public:
    // Flags of the signature record: the eyes swapped.
    static constexpr uint32_t kRecordFlags = kStereoSwapEyes;

    // Starts the device's thread, which makes the window and the GL output
    // while the caller goes on; null when the thread cannot start.
    // `layout`: how the eyes are packed into frames.
    static std::unique_ptr<D3DDrawDevice> start(SourceLayout layout);
    ~D3DDrawDevice() override;
    D3DDrawDevice(const D3DDrawDevice&) = delete;
    D3DDrawDevice& operator=(const D3DDrawDevice&) = delete;

    bool Open(NerlaWindow parent, int32_t width, int32_t height, int32_t format) override;
    DrawResult Draw(const uint8_t* frame) override;
    bool SetWindow(NerlaWindow window) override;
    void SetPosition(int32_t x, int32_t y, int32_t width, int32_t height) override;

    // Width / height the picture is shown at (0: the surface's own shape).
    void SetPictureAspect(double aspect);
    // Shows the last picture again: 0 done, 1 nothing drawn yet, -1 failed.
    int32_t Repaint();

    // Waits until the output is made; false when there is none.
    bool ready();
    // The surface as uploaded: BGRA, top row first; empty before a frame.
    struct Surface {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> bgra;
    };
    Surface ReadSurface();
    // Whether the eyes go to back buffers of their own.
    bool stereo();
    // The device's own window (0 without a display).
    NerlaWindow deviceWindow();
    // Frames drawn into the surface; pictures shown in a window (frames,
    // repaints).
    uint64_t framesDrawn() const { return frames_.load(); }
    uint64_t picturesShown() const { return shown_.load(); }

  private:
    explicit D3DDrawDevice(SourceLayout layout);
    // On the device's thread.
    bool createOutput();
    void releaseOutput();
    // A device window destroyed with its target: made again.
    void renew();
    bool retarget(NerlaWindow window);
    // Presents the uploaded surface into the target: Shown, Kept without one.
    DrawResult show();
    void serviceWindow();

    const SourceLayout layout_;
    // The converter and the surface over its pixels: the drawing thread's.
    std::mutex convertLock_;
    std::unique_ptr<CColorSpaceConverter> converter_;
    StereoSurface surface_;
    // The device's thread's from here.
    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<DeviceWindow> window_;
    std::unique_ptr<SurfaceOutput> output_;
    NerlaWindow target_ = 0;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    double aspect_ = 0.0;
    bool hasPicture_ = false;
    bool lost_ = false;
    // Up to here.
    std::atomic<uint64_t> frames_{0};
    std::atomic<uint64_t> shown_{0};
    std::promise<bool> outputMade_;
    std::shared_future<bool> outputTried_ = outputMade_.get_future().share();
    // Last: ended first, after the output was released on it.
    std::unique_ptr<PresenterThread> thread_;
};

}  // namespace nerla
