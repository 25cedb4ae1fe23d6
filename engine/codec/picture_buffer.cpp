/*
 * Hands a decoded libav picture to GStreamer in one of two ways. wrapPicture lays one read-only
 * memory over each plane of libav's own bytes, each memory holding a reference to the libav buffer
 * the plane lies in, and describes the layout in a video meta. copyPicture instead copies row by
 * row into a frame that GStreamer allocated. Both size each plane with planeHeight and rowBytes,
 * which read the negotiated output's GstVideoInfo rather than the picture.
 */
#include "codec/picture_buffer.h"

#include <algorithm>
#include <cstring>

#include "frame/gst_ptr.h"

namespace nerla {
namespace {

// The rows of each plane.
int planeHeight(const GstVideoInfo& info, guint plane) {
    // The first component found on the plane gives its height, and a plane with no component gets
    // 0; for I420 at 1920x1080, plane 1 holds component 1 and yields 540.
    const GstVideoFormatInfo* format = info.finfo;
    for (guint component = 0; component < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(format); ++component) {
        if (GST_VIDEO_FORMAT_INFO_PLANE(format, component) == plane) {
            return GST_VIDEO_INFO_COMP_HEIGHT(&info, component);
        }
    }
    return 0;
}

// The bytes of the plane's row that carry pixels.
int rowBytes(const GstVideoInfo& info, guint plane) {
    const GstVideoFormatInfo* format = info.finfo;
    for (guint component = 0; component < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(format); ++component) {
        if (GST_VIDEO_FORMAT_INFO_PLANE(format, component) == plane) {
            // Interleaved components (NV12's chroma) share the plane's row.
            const int pixelStride = GST_VIDEO_FORMAT_INFO_PSTRIDE(format, component);
            // Width times pixel stride: NV12's plane 1 at 1920 wide gives 960 x 2 = 1920 bytes,
            // and a 10-bit plane counts two bytes per sample.
            return GST_VIDEO_INFO_COMP_WIDTH(&info, component) * pixelStride;
        }
    }
    return 0;
}

// The libav buffer that holds `data`; null when none does.
const AVBufferRef* holderOf(const AVFrame& picture, const uint8_t* data) {
    for (const AVBufferRef* buffer : picture.buf) {
        if (buffer && data >= buffer->data && data < buffer->data + buffer->size) {
            return buffer;
        }
    }
    return nullptr;
}

// Destroy notify of a wrapped memory: it drops the reference wrapPicture took, so the libav buffer
// lives until the last GStreamer memory over it goes.
void releasePlane(gpointer reference) {
    if (const Libav* api = libav()) {
        auto* holder = static_cast<AVBufferRef*>(reference);
        api->av_buffer_unref(&holder);
    }
}

}  // namespace

GstBuffer* wrapPicture(const AVFrame& picture, const GstVideoInfo& info) {
    const Libav* api = libav();
    if (!api) {
        return nullptr;
    }
    const guint planes = GST_VIDEO_INFO_N_PLANES(&info);
    gsize offsets[GST_VIDEO_MAX_PLANES] = {};
    gint strides[GST_VIDEO_MAX_PLANES] = {};
    BufferPtr buffer(gst_buffer_new());
    gsize offset = 0;
    for (guint plane = 0; plane < planes; ++plane) {
        const uint8_t* data = picture.data[plane];
        const int stride = picture.linesize[plane];
        const int rows = planeHeight(info, plane);
        const AVBufferRef* holder = holderOf(picture, data);
        // The last row needs only its pixels; the plane must lie in its buffer.
        const gsize size = static_cast<gsize>(stride) * static_cast<gsize>(rows - 1) +
                           static_cast<gsize>(rowBytes(info, plane));
        // A negative stride (a bottom-up plane) fails the stride test, as does a plane with no
        // rows, so the caller falls back to copying; for a 1080-row luma plane 1920 wide at stride
        // 1984, size is 1984 x 1079 + 1920 = 2142656 bytes.
        if (!holder || stride < rowBytes(info, plane) || rows <= 0 ||
            size > static_cast<gsize>(holder->data + holder->size - data)) {
            return nullptr;
        }
        // Each plane keeps the libav buffer it lies in.
        AVBufferRef* reference = api->av_buffer_ref(holder);
        if (!reference) {
            return nullptr;
        }
        gst_buffer_append_memory(
            buffer.get(),
            gst_memory_new_wrapped(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(data), size, 0,
                                   size, reference, &releasePlane));
        // Memories are appended in plane order, so a plane's offset in the whole buffer is the sum
        // of the earlier planes' sizes.
        offsets[plane] = offset;
        strides[plane] = stride;
        offset += size;
    }
    gst_buffer_add_video_meta_full(buffer.get(), GST_VIDEO_FRAME_FLAG_NONE,
                                   GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_INFO_WIDTH(&info),
                                   GST_VIDEO_INFO_HEIGHT(&info), planes, offsets, strides);
    return buffer.release();
}

void copyPicture(const AVFrame& picture, GstVideoFrame& into) {
    const GstVideoInfo& info = into.info;
    for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&into); ++plane) {
        const auto* from = picture.data[plane];
        auto* to = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&into, plane));
        const int fromStride = picture.linesize[plane];
        const int toStride = GST_VIDEO_FRAME_PLANE_STRIDE(&into, plane);
        // Each row copies the fewest of the pixel bytes and the two strides, so no row spills into
        // the next on either side.
        const size_t bytes =
            static_cast<size_t>(std::min({rowBytes(info, plane), std::abs(fromStride), toStride}));
        for (int row = 0; row < planeHeight(info, plane); ++row) {
            // Offsets are formed in ptrdiff_t so that row times stride does not overflow int on
            // tall planes.
            std::memcpy(to + static_cast<ptrdiff_t>(row) * toStride,
                        from + static_cast<ptrdiff_t>(row) * fromStride, bytes);
        }
    }
}

}  // namespace nerla
