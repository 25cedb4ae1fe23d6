/*
 * Keeps the timing of render passes. due and nextDue allow one pass per kMinimumInterval after the
 * last. rendered records each pass and derives the last and average intervals from the first and
 * last pass times.
 */
#include "video/mixer/render_pacing.h"

#include <algorithm>

namespace nerla {

bool RenderPacing::due(Clock::time_point now) const {
    return !last_ || now - *last_ >= kMinimumInterval;
}

std::optional<RenderPacing::Clock::time_point> RenderPacing::nextDue() const {
    if (!last_) {
        return std::nullopt;
    }
    return *last_ + kMinimumInterval;
}

void RenderPacing::rendered(Clock::time_point now) {
    if (!start_) {
        start_ = now;
    }
    if (last_) {
        lastInterval_ = std::chrono::duration<double, std::milli>(now - *last_).count();
    }
    last_ = now;
    ++frames_;
    if (frames_ > 1) {
        // Passes at 0, 33 and 66 ms give frames_ 3 and an average of 66 / 2 = 33 ms.
        averageInterval_ = std::chrono::duration<double, std::milli>(now - *start_).count() /
                           static_cast<double>(frames_ - 1);
    }
}

int32_t RenderPacing::frameRate() const {
    if (!(averageInterval_ > 0.0)) {
        return 0;
    }
    // An average of 33 ms gives 100000 / 33 ≈ 3030, that is 30.30 passes per second.
    return static_cast<int32_t>(std::min(100000.0 / averageInterval_, 2147483647.0));
}

}  // namespace nerla
