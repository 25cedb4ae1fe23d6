#include "EngineWarmUp.h"

#include <gst/gst.h>

TEngineWarmUp::TEngineWarmUp() {
    try {
        // gst_init_check serialises its callers: the engine's own call waits
        // for this one, or returns at once after it.
        thread_ = std::thread([] { gst_init_check(nullptr, nullptr, nullptr); });
    } catch (const std::system_error&) {
        // No thread: the engine starts it as it would have anyway.
    }
}

TEngineWarmUp::~TEngineWarmUp() {
    if (thread_.joinable()) {
        thread_.join();
    }
}
