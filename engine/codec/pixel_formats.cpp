/*
 * Translates libav's description of a decoded picture into GStreamer terms: its pixel format
 * through a fixed table, its colours, and its chroma siting. A format missing from the table comes
 * back UNKNOWN, and the decoder treats that as unsupported.
 */
#include "codec/pixel_formats.h"

namespace nerla {
namespace {

// One table row; libav's JPEG formats share a GStreamer layout with their plain twins and differ
// only in fullRange.
struct FormatEntry {
    AVPixelFormat av;
    GstVideoFormat gst;
    bool fullRange;
};

constexpr FormatEntry kFormats[] = {
    {AV_PIX_FMT_YUV420P, GST_VIDEO_FORMAT_I420, false},
    {AV_PIX_FMT_YUVJ420P, GST_VIDEO_FORMAT_I420, true},
    {AV_PIX_FMT_NV12, GST_VIDEO_FORMAT_NV12, false},
    {AV_PIX_FMT_YUV422P, GST_VIDEO_FORMAT_Y42B, false},
    {AV_PIX_FMT_YUVJ422P, GST_VIDEO_FORMAT_Y42B, true},
    {AV_PIX_FMT_YUV444P, GST_VIDEO_FORMAT_Y444, false},
    {AV_PIX_FMT_YUVJ444P, GST_VIDEO_FORMAT_Y444, true},
    {AV_PIX_FMT_GRAY8, GST_VIDEO_FORMAT_GRAY8, false},
    {AV_PIX_FMT_YUV420P10LE, GST_VIDEO_FORMAT_I420_10LE, false},
    {AV_PIX_FMT_YUV422P10LE, GST_VIDEO_FORMAT_I422_10LE, false},
    {AV_PIX_FMT_YUV444P10LE, GST_VIDEO_FORMAT_Y444_10LE, false},
    {AV_PIX_FMT_YUV420P12LE, GST_VIDEO_FORMAT_I420_12LE, false},
    {AV_PIX_FMT_YUV422P12LE, GST_VIDEO_FORMAT_I422_12LE, false},
    {AV_PIX_FMT_YUV444P12LE, GST_VIDEO_FORMAT_Y444_12LE, false},
    {AV_PIX_FMT_GBRP, GST_VIDEO_FORMAT_GBR, false},
    {AV_PIX_FMT_GBRP10LE, GST_VIDEO_FORMAT_GBR_10LE, false},
    {AV_PIX_FMT_GBRP12LE, GST_VIDEO_FORMAT_GBR_12LE, false},
};

}  // namespace

PictureFormat pictureFormat(AVPixelFormat format) {
    // Linear search taking the first match, so AV_PIX_FMT_YUVJ420P gives I420 with fullRange true.
    for (const FormatEntry& entry : kFormats) {
        if (entry.av == format) {
            return {entry.gst, entry.fullRange};
        }
    }
    return {};
}

GstVideoColorimetry pictureColorimetry(AVColorRange range, AVColorSpace matrix,
                                       AVColorTransferCharacteristic transfer,
                                       AVColorPrimaries primaries, bool fullRangeFormat) {
    // Value-initialised, so each field starts at 0, which is GStreamer's UNKNOWN, and stays so
    // where libav says nothing.
    GstVideoColorimetry colours{};
    // A full-range format wins over a range tag of MPEG, so YUVJ420P tagged MPEG still comes out
    // 0-255.
    if (range == AVCOL_RANGE_JPEG || fullRangeFormat) {
        colours.range = GST_VIDEO_COLOR_RANGE_0_255;
    } else if (range == AVCOL_RANGE_MPEG) {
        colours.range = GST_VIDEO_COLOR_RANGE_16_235;
    }
    // libav's values are those of ISO/IEC 23001-8, as GStreamer reads them.
    colours.matrix = gst_video_color_matrix_from_iso(static_cast<guint>(matrix));
    colours.transfer = gst_video_transfer_function_from_iso(static_cast<guint>(transfer));
    colours.primaries = gst_video_color_primaries_from_iso(static_cast<guint>(primaries));
    return colours;
}

GstVideoChromaSite pictureChromaSite(AVChromaLocation location) {
    // MPEG2 siting is horizontally cosited and vertically centred, as libav's LEFT is; TOPLEFT is
    // cosited both ways.
    switch (location) {
        case AVCHROMA_LOC_LEFT:
            return GST_VIDEO_CHROMA_SITE_MPEG2;
        case AVCHROMA_LOC_CENTER:
            return GST_VIDEO_CHROMA_SITE_JPEG;
        case AVCHROMA_LOC_TOPLEFT:
            return GST_VIDEO_CHROMA_SITE_COSITED;
        case AVCHROMA_LOC_TOP:
            return GST_VIDEO_CHROMA_SITE_V_COSITED;
        default:
            return GST_VIDEO_CHROMA_SITE_UNKNOWN;
    }
}

}  // namespace nerla
