// INVidiaVision: the 3D Vision renderer's dealings with frames. It records
// each negotiated format (size, frame rate, pixel format code), opens the
// drawing device for it and hands it every frame packed; at its end it calls
// the callback record's end callback, once.
#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "frame/custom_renderer_data.h"
#include "frame/stream_flags.h"
#include "nerla.h"
#include "video/presenter/d3d_draw_device.h"

namespace nerla {

class INVidiaVision {
  public:
    // `layout`: how the eyes are packed into the frames.
    INVidiaVision(SourceLayout layout, const std::optional<CustomRendererData>& data);
    ~INVidiaVision();
    INVidiaVision(const INVidiaVision&) = delete;
    INVidiaVision& operator=(const INVidiaVision&) = delete;

    // The pixel format code of a format taken as it comes: IYUV (I420's
    // layout), YV12, NV12, YUY2, UYVY, RGB24, RGB32; 0 for the others.
    static int32_t acceptedFormatCode(GstVideoFormat format);

    // Records the format and opens the device for it; false for a format
    // without a code. A device that cannot open leaves the format recorded:
    // frames are taken and not shown.
    bool setFormat(const GstVideoInfo& info);
    // One frame (null: a sample without data, drawn nowhere).
    DrawResult render(const GstVideoFrame* frame);
    // Frames go to `window` (0: the one set before) from now on; `rect`
    // places the picture while no window is set.
    int32_t bindWindow(NerlaWindow window, const NerlaRect* rect);
    // The last picture shown again: 0 done, 1 nothing yet, -1 failed.
    int32_t repaint();
    // Calls the end callback, once; frames are refused afterwards.
    void end();

    // As recorded at the last format: zero before it.
    int32_t width() const;
    int32_t height() const;
    double frameRate() const;
    int32_t formatCode() const;

    // Null when the device's thread could not start.
    D3DDrawDevice* device() const { return device_.get(); }

  private:
    mutable std::mutex lock_;
    std::optional<CustomRendererData> data_;
    bool ended_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    double frameRate_ = 0.0;
    int32_t code_ = 0;
    std::vector<uint8_t> packed_;  // the streaming thread's
    std::unique_ptr<D3DDrawDevice> device_;
};

}  // namespace nerla
