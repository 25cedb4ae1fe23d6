/*
 * Defines the debug category and starts GStreamer at most once per process. A failed start is
 * never retried, because call_once runs its function only once.
 */
#include "tirrow/log.h"

#include <mutex>

GST_DEBUG_CATEGORY(tirrow_debug);

namespace tirrow {

bool ensureGstreamer() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        started = gst_is_initialized() || gst_init_check(nullptr, nullptr, nullptr);
        if (started) {
            GST_DEBUG_CATEGORY_INIT(tirrow_debug, "tirrow", 0, "Tirrow subtitle plug-in");
        }
    });
    return started;
}

}  // namespace tirrow
