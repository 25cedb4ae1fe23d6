#include "video/mixer/layer_frame.h"

#include <array>
#include <cstdlib>
#include <span>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

std::optional<FrameFormat> layerFrameFormat(GstVideoFormat format) {
    switch (format) {
        case GST_VIDEO_FORMAT_I420:
        case GST_VIDEO_FORMAT_YV12:  // the planes are read by component
            return FrameFormat::I420;
        case GST_VIDEO_FORMAT_NV12:
            return FrameFormat::Nv12;
        case GST_VIDEO_FORMAT_RGBx:
        case GST_VIDEO_FORMAT_RGBA:
            return FrameFormat::Rgbx;
        case GST_VIDEO_FORMAT_BGRx:
        case GST_VIDEO_FORMAT_BGRA:
            return FrameFormat::Bgrx;
        default:
            return std::nullopt;
    }
}

double displayAspect(const GstVideoInfo& info) {
    int parN = GST_VIDEO_INFO_PAR_N(&info);
    int parD = GST_VIDEO_INFO_PAR_D(&info);
    if (parN <= 0 || parD <= 0) {
        parN = parD = 1;
    }
    const int height = std::abs(GST_VIDEO_INFO_HEIGHT(&info));
    if (height == 0) {
        return 0.0;
    }
    return static_cast<double>(GST_VIDEO_INFO_WIDTH(&info)) * parN /
           (static_cast<double>(height) * parD);
}

bool uploadLayerFrame(FramePlanes& planes, const GstVideoInfo& info, GstBuffer* buffer) {
    const std::optional<FrameFormat> format = layerFrameFormat(GST_VIDEO_INFO_FORMAT(&info));
    if (!format || !buffer) {
        return false;
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, const_cast<GstVideoInfo*>(&info), buffer, GST_MAP_READ)) {
        GST_WARNING("mixer layer frame cannot be read");
        return false;
    }
    switch (info.colorimetry.matrix) {
        case GST_VIDEO_COLOR_MATRIX_BT601:
        case GST_VIDEO_COLOR_MATRIX_FCC:
            planes.setColorMatrix(ColorMatrix::Bt601);
            break;
        case GST_VIDEO_COLOR_MATRIX_BT2020:
            planes.setColorMatrix(ColorMatrix::Bt2020);
            break;
        default:
            planes.setColorMatrix(ColorMatrix::Bt709);
            break;
    }
    planes.setColorRange(info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? ColorRange::Full
                                                                               : ColorRange::Video);
    std::array<PlaneData, 3> data{};
    const int count = FramePlanes::planeCount(*format);
    static constexpr int kComponents[3] = {GST_VIDEO_COMP_Y, GST_VIDEO_COMP_U, GST_VIDEO_COMP_V};
    if (count == 1) {
        data[0].data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        data[0].stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    } else {
        for (int i = 0; i < count; ++i) {
            data[i].data =
                static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, kComponents[i]));
            data[i].stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, kComponents[i]);
        }
    }
    const bool uploaded =
        planes.upload(*format, GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                      std::span<const PlaneData>(data.data(), count));
    gst_video_frame_unmap(&frame);
    return uploaded;
}

}  // namespace nerla
