/*
 * Turns mapped GStreamer frames into tightly packed pixel data and passes them to a host's
 * callbacks. customPixelFormatCode maps formats to the host's numeric codes. packedLayout works
 * out, plane by plane, how many bytes of each row are pixels and how many rows there are, and
 * packInto copies just those bytes one after another, dropping stride padding. packedFrameData
 * skips the copy when the frame already lies that way in memory. COwnVideoRenderer records the
 * format and calls the format, sample and end callbacks under one lock, and stops for good once
 * ended.
 */
#include "video/renderer/own_video_renderer.h"

#include <cstring>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

// Zero means no code, and both setFormat implementations treat it as a refused format.
int32_t customPixelFormatCode(GstVideoFormat format) {
    switch (format) {
        case GST_VIDEO_FORMAT_BGR:
            return 1;
        case GST_VIDEO_FORMAT_BGRx:
            return 2;
        case GST_VIDEO_FORMAT_I420:
            return 4;
        case GST_VIDEO_FORMAT_YVU9:
            return 5;
        case GST_VIDEO_FORMAT_YV12:
            return 6;
        case GST_VIDEO_FORMAT_NV12:
            return 7;
        case GST_VIDEO_FORMAT_UYVY:
            return 8;
        case GST_VIDEO_FORMAT_YUY2:
            return 9;
        default:
            return 0;
    }
}

namespace {

// Row sizes and counts of each plane of `frame` once packed.
struct PackedLayout {
    guint planes = 0;
    size_t rowBytes[GST_VIDEO_MAX_PLANES] = {};
    int rows[GST_VIDEO_MAX_PLANES] = {};
    // The sum over all planes of rowBytes times rows, which is the size of the packed buffer.
    size_t total = 0;
};

PackedLayout packedLayout(const GstVideoFrame& frame) {
    const GstVideoFormatInfo* format = frame.info.finfo;
    PackedLayout layout;
    layout.planes = GST_VIDEO_FRAME_N_PLANES(&frame);
    for (guint plane = 0; plane < layout.planes; ++plane) {
        gint components[GST_VIDEO_MAX_COMPONENTS];
        // The first component stored in a plane sets that plane's width, pixel stride and height;
        // for example, the U plane of I420 at 640x480 gives 320 wide, stride 1 and 240 rows.
        gst_video_format_info_component(format, plane, components);
        const gint first = components[0];
        const int width = GST_VIDEO_FRAME_COMP_WIDTH(&frame, first);
        int pixelStride = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, first);
        // YUY2 at 5 pixels wide gives (5+1)/2 = 3 pairs of 4 bytes, 12 bytes in all, whereas 5×2 =
        // 10 would cut the last pair in half.
        if (GST_VIDEO_FORMAT_INFO_IS_YUV(format) && layout.planes == 1 && pixelStride == 2) {
            // 4:2:2 packed: whole pairs of pixels.
            layout.rowBytes[plane] = static_cast<size_t>((width + 1) / 2) * 4;
        } else {
            layout.rowBytes[plane] = static_cast<size_t>(width) * static_cast<size_t>(pixelStride);
        }
        layout.rows[plane] = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, first);
        layout.total += layout.rowBytes[plane] * static_cast<size_t>(layout.rows[plane]);
    }
    return layout;
}

void packInto(const GstVideoFrame& frame, const PackedLayout& layout, std::vector<uint8_t>& out) {
    // Because resize is used, a vector reused across frames keeps its capacity and reallocates
    // only when a frame grows.
    out.resize(layout.total);
    uint8_t* to = out.data();
    for (guint plane = 0; plane < layout.planes; ++plane) {
        const auto* from = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        for (int row = 0; row < layout.rows[plane]; ++row) {
            // Only rowBytes of each row are copied; the rest of the stride is padding.
            std::memcpy(to, from + static_cast<ptrdiff_t>(row) * stride, layout.rowBytes[plane]);
            to += layout.rowBytes[plane];
        }
    }
}

}  // namespace

void packFrame(const GstVideoFrame& frame, std::vector<uint8_t>& out) {
    packInto(frame, packedLayout(frame), out);
}

const uint8_t* packedFrameData(const GstVideoFrame& frame, std::vector<uint8_t>& scratch) {
    const PackedLayout layout = packedLayout(frame);
    const auto* start = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const uint8_t* next = start;
    bool packed = true;
    // The frame is used in place only when each plane starts exactly where the previous packed
    // plane ends and each stride equals its packed row size; one-row planes have no stride to
    // check. For example, I420 at 640x480 with strides 640/320/320 and planes back to back passes,
    // while a stride of 704 sends it to packInto.
    for (guint plane = 0; plane < layout.planes && packed; ++plane) {
        packed = GST_VIDEO_FRAME_PLANE_DATA(&frame, plane) == next &&
                 (layout.rows[plane] <= 1 || static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(
                                                 &frame, plane)) == layout.rowBytes[plane]);
        next += layout.rowBytes[plane] * static_cast<size_t>(layout.rows[plane]);
    }
    if (packed) {
        return start;
    }
    packInto(frame, layout, scratch);
    // The pointer returned points either into the frame's mapping or into scratch, so it stays
    // valid only while both are left untouched.
    return scratch.data();
}

bool COwnVideoRenderer::setFormat(const GstVideoInfo& info) {
    const int32_t code = customPixelFormatCode(GST_VIDEO_INFO_FORMAT(&info));
    if (code == 0) {
        return false;
    }
    std::lock_guard guard(lock_);
    width_ = GST_VIDEO_INFO_WIDTH(&info);
    height_ = GST_VIDEO_INFO_HEIGHT(&info);
    const int num = GST_VIDEO_INFO_FPS_N(&info);
    const int den = GST_VIDEO_INFO_FPS_D(&info);
    frameRate_ = num > 0 && den > 0 ? static_cast<double>(num) / den : 25.0;
    code_ = code;
    // The format callback runs under the lock, so it cannot overlap a sample callback or the end
    // callback.
    if (!ended_ && data_.callbacks.format) {
        // A refusal does not stop the stream: the host may still take frames.
        const int32_t accepted = data_.callbacks.format(width_, height_, code_, data_.user);
        GST_DEBUG("format %dx%d code %d %s", width_, height_, code_,
                  accepted ? "accepted" : "refused");
    }
    return true;
}

void COwnVideoRenderer::render(const GstVideoFrame& frame) {
    std::lock_guard guard(lock_);
    // Without a sample callback nothing is packed at all.
    if (ended_ || !data_.callbacks.sample) {
        return;
    }
    packFrame(frame, packed_);
    // The packed size is narrowed to 32 bits for the callback.
    data_.callbacks.sample(packed_.data(), static_cast<uint32_t>(packed_.size()), data_.user);
}

void COwnVideoRenderer::end() {
    std::lock_guard guard(lock_);
    if (ended_) {
        return;
    }
    // The flag is set under the lock before the callback, so any later render or setFormat skips
    // its callbacks.
    ended_ = true;
    if (data_.callbacks.end) {
        data_.callbacks.end(data_.user);
    }
}

int32_t COwnVideoRenderer::width() const {
    std::lock_guard guard(lock_);
    return width_;
}

int32_t COwnVideoRenderer::height() const {
    std::lock_guard guard(lock_);
    return height_;
}

double COwnVideoRenderer::frameRate() const {
    std::lock_guard guard(lock_);
    return frameRate_;
}

}  // namespace nerla
