/*
 * Fills a NerlaChannelInfo with width, height and frame rate, taken either from a pad's negotiated
 * caps or from values a sink recorded.
 */
#include "video/renderer/pad_video_info.h"

#include <gst/video/video.h>

#include "frame/gst_ptr.h"

namespace nerla {

bool videoInfoFromPad(GstPad* pad, NerlaChannelInfo& info) {
    if (!pad) {
        return false;
    }
    CapsPtr caps(gst_pad_get_current_caps(pad));
    GstVideoInfo video;
    if (!caps || !gst_video_info_from_caps(&video, caps.get())) {
        return false;
    }
    info.videoWidth = GST_VIDEO_INFO_WIDTH(&video);
    info.videoHeight = GST_VIDEO_INFO_HEIGHT(&video);
    // A zero numerator or denominator falls back to the default rate. For example, 30000/1001
    // gives about 29.97.
    info.framesPerSecond = GST_VIDEO_INFO_FPS_N(&video) > 0 && GST_VIDEO_INFO_FPS_D(&video) > 0
                               ? static_cast<float>(GST_VIDEO_INFO_FPS_N(&video)) /
                                     static_cast<float>(GST_VIDEO_INFO_FPS_D(&video))
                               : kDefaultVideoFrameRate;
    return true;
}

bool videoInfoFromRecord(int32_t width, int32_t height, double frameRate, NerlaChannelInfo& info) {
    if (width == 0 || height == 0) {
        return false;
    }
    info.videoWidth = width;
    // Only the sign of height is dropped. For example, -480 is stored as 480, while the width is
    // kept as given.
    info.videoHeight = height < 0 ? -height : height;
    info.framesPerSecond = static_cast<float>(frameRate);
    return true;
}

}  // namespace nerla
