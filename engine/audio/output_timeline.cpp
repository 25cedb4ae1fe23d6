/*
 * Output stamps are an anchor time plus the frames produced since it, scaled by the rate, so
 * consecutive durations add up exactly. begin re-anchors on the first stamp, on a discontinuity,
 * or on drift beyond the lag and lead limits.
 */
#include "audio/output_timeline.h"

namespace nerla {

// Example: anchor 10 s and 24000 frames at 48000 Hz give 10.5 s.
GstClockTime OutputTimeline::at(uint64_t produced) const {
    return anchor_ + gst_util_uint64_scale_int(produced, GST_SECOND, static_cast<gint>(rate_));
}

void OutputTimeline::setRate(uint32_t rate) {
    if (rate == rate_) {
        return;
    }
    // Re-anchors at the current position, so frames already counted keep their old-rate duration.
    if (anchored_ && rate_ > 0) {
        anchor_ = at(produced_);
        produced_ = 0;
    }
    rate_ = rate;
}

void OutputTimeline::reset() {
    anchored_ = false;
    produced_ = 0;
}

OutputTimeline::Start OutputTimeline::begin(GstClockTime pts, bool discont) {
    if (rate_ == 0 || (!anchored_ && !GST_CLOCK_TIME_IS_VALID(pts))) {
        return {pts, false};
    }
    if (GST_CLOCK_TIME_IS_VALID(pts) && (!anchored_ || discont || pts > at(produced_) + kLagLimit ||
                                         at(produced_) > pts + kLeadLimit)) {
        const bool jumped = anchored_;
        anchor_ = pts;
        produced_ = 0;
        anchored_ = true;
        return {pts, jumped};
    }
    return {at(produced_), false};
}

GstClockTime OutputTimeline::end(uint64_t frames) {
    if (rate_ == 0) {
        return GST_CLOCK_TIME_NONE;
    }
    if (!anchored_) {
        return gst_util_uint64_scale_int(frames, GST_SECOND, static_cast<gint>(rate_));
    }
    // The duration is a difference of two rounded positions, so rounding never accumulates across
    // buffers.
    const GstClockTime start = at(produced_);
    produced_ += frames;
    return at(produced_) - start;
}

}  // namespace nerla
