// COwnVideoRenderer: the "Custom Video Renderer"'s dealings with the host:
// the negotiated format reported once per format, every frame handed over
// packed, and the end. Each callback runs under the renderer's lock; after
// the end no callback runs again.
#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "frame/custom_renderer_data.h"

namespace nerla {

// The host's pixel format code of `format`; 0 for none.
int32_t customPixelFormatCode(GstVideoFormat format);

// The bytes of `frame` with every row packed: no padding between rows or
// planes, planes in their own order.
void packFrame(const GstVideoFrame& frame, std::vector<uint8_t>& out);
// The same bytes for reading: the frame's own when it is laid out packed
// already (the usual decoder output), else packed into `scratch`.
const uint8_t* packedFrameData(const GstVideoFrame& frame, std::vector<uint8_t>& scratch);

class COwnVideoRenderer {
  public:
    explicit COwnVideoRenderer(const CustomRendererData& data) : data_(data) {}
    ~COwnVideoRenderer() { end(); }
    COwnVideoRenderer(const COwnVideoRenderer&) = delete;
    COwnVideoRenderer& operator=(const COwnVideoRenderer&) = delete;

    // Records the format and calls the format callback; false for a format
    // without a code.
    bool setFormat(const GstVideoInfo& info);
    // Calls the sample callback with the frame's packed bytes.
    void render(const GstVideoFrame& frame);
    // Calls the end callback, once.
    void end();

    // As recorded at the last format: zero before it.
    int32_t width() const;
    int32_t height() const;
    double frameRate() const;

  private:
    mutable std::mutex lock_;
    CustomRendererData data_;
    bool ended_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    double frameRate_ = 0.0;
    int32_t code_ = 0;
    std::vector<uint8_t> packed_;
};

}  // namespace nerla
