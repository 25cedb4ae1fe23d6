/*
 * Keeps the 3D Vision drawing device together with the format state that the sink reports to it.
 * setFormat runs on negotiation: it rejects formats without a code, records size, rate and code
 * under the lock, and then opens the device outside the lock. render hands each mapped frame to
 * the device, packed, until end marks the vision ended. The lock guards the recorded values and
 * the ended flag so that readers on other threads see consistent values; packed_ is touched only
 * by render.
 */
#include "video/renderer/nvidia_vision.h"

#include "frame/log.h"
#include "video/frame_caps.h"
#include "video/renderer/own_video_renderer.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

INVidiaVision::INVidiaVision(SourceLayout layout, const std::optional<CustomRendererData>& data)
    : data_(data), device_(D3DDrawDevice::start(layout)) {}

// end() runs while the device still exists, and its callback is skipped when end has already been
// called.
INVidiaVision::~INVidiaVision() {
    end();
    device_.reset();
}

int32_t INVidiaVision::acceptedFormatCode(GstVideoFormat format) {
    // Only these seven formats get a code. The code itself comes from the custom renderer's table,
    // so YVU9, which has a code there, is still refused here.
    switch (format) {
        case GST_VIDEO_FORMAT_I420:
        case GST_VIDEO_FORMAT_YV12:
        case GST_VIDEO_FORMAT_NV12:
        case GST_VIDEO_FORMAT_YUY2:
        case GST_VIDEO_FORMAT_UYVY:
        case GST_VIDEO_FORMAT_BGR:
        case GST_VIDEO_FORMAT_BGRx:
            return customPixelFormatCode(format);
        default:
            return 0;
    }
}

bool INVidiaVision::setFormat(const GstVideoInfo& info) {
    const int32_t code = acceptedFormatCode(GST_VIDEO_INFO_FORMAT(&info));
    if (code == 0) {
        return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    {
        std::lock_guard guard(lock_);
        width_ = width = GST_VIDEO_INFO_WIDTH(&info);
        height_ = height = GST_VIDEO_INFO_HEIGHT(&info);
        const int num = GST_VIDEO_INFO_FPS_N(&info);
        const int den = GST_VIDEO_INFO_FPS_D(&info);
        // For example, 30000/1001 gives about 29.97; a zero or negative numerator or denominator,
        // such as the 0/1 of a variable rate, falls back to 25.
        frameRate_ = num > 0 && den > 0 ? static_cast<double>(num) / den : 25.0;
        code_ = code;
    }
    // The device is opened with the local copies because the lock has already been released.
    if (device_) {
        device_->SetPictureAspect(displayAspectOf(info));
        // No parent: the channel binds its window (the library's default one
        // when it was given none) once the medium is open, and a frame drawn
        // before that is kept for it rather than shown in another window.
        if (!device_->Open(0, width, height, code)) {
            GST_WARNING("3D Vision device cannot open for %dx%d code %d", width, height, code);
        }
    }
    GST_DEBUG("3D Vision format %dx%d code %d", width, height, code);
    return true;
}

DrawResult INVidiaVision::render(const GstVideoFrame* frame) {
    if (!frame) {
        return DrawResult::NoData;
    }
    {
        std::lock_guard guard(lock_);
        // Only the ended check is made under the lock; the draw below runs outside it.
        if (ended_) {
            return DrawResult::NoDevice;
        }
    }
    if (!device_) {
        return DrawResult::NoDevice;
    }
    return device_->Draw(packedFrameData(*frame, packed_));
}

int32_t INVidiaVision::bindWindow(NerlaWindow window, const NerlaRect* rect) {
    if (!device_) {
        return 0;
    }
    bool bound = true;
    // With no window given, bound stays true, so a call with only a rectangle returns 1.
    if (window) {
        bound = device_->SetWindow(window);
    }
    if (rect) {
        device_->SetPosition(rect->left, rect->top, rect->right - rect->left,
                             rect->bottom - rect->top);
    }
    return bound ? 1 : 0;
}

int32_t INVidiaVision::repaint() {
    // Without a device this returns 1, the same as having nothing to repaint yet.
    return device_ ? device_->Repaint() : 1;
}

void INVidiaVision::end() {
    std::lock_guard guard(lock_);
    if (ended_) {
        return;
    }
    // The flag is set under the lock before the callback runs, so a second end() or a concurrent
    // render sees the vision already ended.
    ended_ = true;
    if (data_ && data_->callbacks.end) {
        data_->callbacks.end(data_->user);
    }
}

int32_t INVidiaVision::width() const {
    std::lock_guard guard(lock_);
    return width_;
}

int32_t INVidiaVision::height() const {
    std::lock_guard guard(lock_);
    return height_;
}

double INVidiaVision::frameRate() const {
    std::lock_guard guard(lock_);
    return frameRate_;
}

int32_t INVidiaVision::formatCode() const {
    std::lock_guard guard(lock_);
    return code_;
}

}  // namespace nerla
