#include "video/frame_caps.h"

#include <cstdlib>

namespace nerla {

std::optional<FrameFormat> frameFormatOf(GstVideoFormat format) {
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

// Sources without a matrix of their own are drawn as BT.709.
ColorMatrix colorMatrixOf(GstVideoColorMatrix matrix) {
    switch (matrix) {
        case GST_VIDEO_COLOR_MATRIX_BT601:
        case GST_VIDEO_COLOR_MATRIX_FCC:
            return ColorMatrix::Bt601;
        case GST_VIDEO_COLOR_MATRIX_BT2020:
            return ColorMatrix::Bt2020;
        default:
            return ColorMatrix::Bt709;
    }
}

// Width / height of the frame as displayed, its pixel aspect included; 0
// when the caps give no shape.
double displayAspectOf(const GstVideoInfo& info) {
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

}  // namespace nerla
