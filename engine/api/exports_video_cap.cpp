// Pictures for the virtual camera driver. No library start or channel needed.
#include "api/export_guard.h"
#include "graph/video_cap_feed.h"
#include "nerla.h"

using nerla::CVideoCapDriver;
using nerla::CVideoCapFeed;
using nerla::guarded;
using nerla::VideoCapAddress;

extern "C" {

// Each call builds a fresh driver from the address found in the environment, so nothing is kept
// between calls and width and height are read anew each time.
NERLA_API int32_t NERLA_CALL VideoCap_GetWidth(void) {
    return guarded(0, [] { return CVideoCapDriver(VideoCapAddress::fromEnvironment()).width(); });
}

NERLA_API int32_t NERLA_CALL VideoCap_GetHeight(void) {
    return guarded(0, [] { return CVideoCapDriver(VideoCapAddress::fromEnvironment()).height(); });
}

NERLA_API int32_t NERLA_CALL VideoCap_SetUserDraw(int32_t flag) {
    return guarded(
        0, [&] { return CVideoCapDriver(VideoCapAddress::fromEnvironment()).setUserDraw(flag); });
}

NERLA_API int32_t NERLA_CALL VideoCap_PushVideoData(const void* pixels, int32_t width,
                                                    int32_t height, int32_t flip) {
    // push's boolean result maps to 1 or 0, and any non-zero flip counts as true.
    return guarded(0, [&] {
        return CVideoCapFeed(VideoCapAddress::fromEnvironment())
                       .push(static_cast<const uint8_t*>(pixels), width, height, flip != 0)
                   ? 1
                   : 0;
    });
}

}  // extern "C"
