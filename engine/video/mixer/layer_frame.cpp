/*
 * Copies one mapped GStreamer video frame into FramePlanes. It sets the colour matrix and range
 * from the caps, then passes each plane's pointer and stride to a single upload call, and unmaps
 * the frame afterward.
 */
#include "video/mixer/layer_frame.h"

#include <array>
#include <span>

#include "frame/log.h"
#include "video/frame_caps.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

bool uploadLayerFrame(FramePlanes& planes, const GstVideoInfo& info, GstBuffer* buffer) {
    // Formats that frameFormatOf does not map are refused before anything is mapped.
    const std::optional<FrameFormat> format = frameFormatOf(GST_VIDEO_INFO_FORMAT(&info));
    if (!format || !buffer) {
        return false;
    }
    GstVideoFrame frame;
    // The cast is needed only because gst_video_frame_map takes a non-const info pointer.
    if (!gst_video_frame_map(&frame, const_cast<GstVideoInfo*>(&info), buffer, GST_MAP_READ)) {
        GST_WARNING("mixer layer frame cannot be read");
        return false;
    }
    // Set before the upload, so the planes carry this frame's colour conversion with its data.
    planes.setColorMatrix(colorMatrixOf(info.colorimetry.matrix));
    // Any range other than 0 to 255, including an unknown one, is treated as video range.
    planes.setColorRange(info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? ColorRange::Full
                                                                               : ColorRange::Video);
    std::array<PlaneData, 3> data{};
    const int count = FramePlanes::planeCount(*format);
    static constexpr int kComponents[3] = {GST_VIDEO_COMP_Y, GST_VIDEO_COMP_U, GST_VIDEO_COMP_V};
    // A single-plane format uses plane 0 as it stands.
    if (count == 1) {
        data[0].data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        data[0].stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    } else {
        // Multi-plane formats are read by component, not by plane index, so the data always
        // arrives in Y, U, V order even for formats such as YV12 that store V before U.
        for (int i = 0; i < count; ++i) {
            data[i].data =
                static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, kComponents[i]));
            data[i].stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, kComponents[i]);
        }
    }
    const bool uploaded =
        planes.upload(*format, GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                      std::span<const PlaneData>(data.data(), count));
    // The frame stays mapped through the upload, because the plane pointers point into the
    // buffer's mapped memory.
    gst_video_frame_unmap(&frame);
    return uploaded;
}

}  // namespace nerla
