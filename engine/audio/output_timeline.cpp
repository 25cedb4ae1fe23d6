#include "audio/output_timeline.h"

namespace nerla {
namespace {

// Decoders stamp within a few milliseconds; more than this is a gap.
constexpr GstClockTime kGapTolerance = 40 * GST_MSECOND;

}  // namespace

GstClockTime OutputTimeline::at(uint64_t produced) const {
    return anchor_ + gst_util_uint64_scale_int(produced, GST_SECOND, static_cast<gint>(rate_));
}

void OutputTimeline::setRate(uint32_t rate) {
    if (rate == rate_) {
        return;
    }
    if (anchored_ && rate_ > 0) {
        anchor_ = at(produced_);
        produced_ = 0;
    }
    rate_ = rate;
}

void OutputTimeline::reset() {
    anchored_ = false;
    produced_ = 0;
    nextIn_ = GST_CLOCK_TIME_NONE;
}

GstClockTime OutputTimeline::begin(GstClockTime pts, uint64_t frames, bool discont) {
    if (rate_ == 0 || (!anchored_ && !GST_CLOCK_TIME_IS_VALID(pts))) {
        return pts;
    }
    if (GST_CLOCK_TIME_IS_VALID(pts)) {
        if (!anchored_ || discont) {
            anchor_ = pts;
            produced_ = 0;
            anchored_ = true;
        } else if (GST_CLOCK_TIME_IS_VALID(nextIn_) && pts > nextIn_ + kGapTolerance) {
            anchor_ = at(produced_) + (pts - nextIn_);
            produced_ = 0;
        }
        nextIn_ = pts;
    }
    if (GST_CLOCK_TIME_IS_VALID(nextIn_)) {
        nextIn_ += gst_util_uint64_scale_int(frames, GST_SECOND, static_cast<gint>(rate_));
    }
    return at(produced_);
}

GstClockTime OutputTimeline::end(uint64_t frames) {
    if (rate_ == 0) {
        return GST_CLOCK_TIME_NONE;
    }
    if (!anchored_) {
        return gst_util_uint64_scale_int(frames, GST_SECOND, static_cast<gint>(rate_));
    }
    const GstClockTime start = at(produced_);
    produced_ += frames;
    return at(produced_) - start;
}

}  // namespace nerla
