// libav's decoded picture formats as GStreamer's.
#pragma once

#include <gst/video/video.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace nerla {

struct PictureFormat {
    GstVideoFormat format = GST_VIDEO_FORMAT_UNKNOWN;
    bool fullRange = false;  // the JPEG ("J") formats
};

// UNKNOWN for a format the engine does not take as it is.
PictureFormat pictureFormat(AVPixelFormat format);

// The colours the picture says it has; fields libav leaves unspecified stay
// unknown (the caller keeps what the stream's caps gave).
GstVideoColorimetry pictureColorimetry(AVColorRange range, AVColorSpace matrix,
                                       AVColorTransferCharacteristic transfer,
                                       AVColorPrimaries primaries, bool fullRangeFormat);

// Where chroma samples sit; UNKNOWN where libav does not say.
GstVideoChromaSite pictureChromaSite(AVChromaLocation location);

}  // namespace nerla
