// Time stamps of what leaves the audio processor. Effects may hand back
// fewer frames than came in (tempo), so each buffer starts where the one
// before it ended and lasts as long as its frames play; the segment stays
// the input's. A discontinuity starts again from the input's own stamp; a
// gap in the input leaves the same gap in the output.
#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace nerla {

class OutputTimeline {
  public:
    // Frames per second of the stream; a new rate goes on from where the
    // output stands.
    void setRate(uint32_t rate);
    // The next buffer starts from its own stamp (flush, new segment, stop).
    void reset();
    // Before the effects: where a buffer of `frames` input frames stamped
    // `pts` starts in the output. Without a rate, or without a stamp before
    // the first one, the stamp as it is.
    GstClockTime begin(GstClockTime pts, uint64_t frames, bool discont);
    // After the effects: the duration of the `frames` that came out; the next
    // buffer follows them.
    GstClockTime end(uint64_t frames);
    // Whether a buffer has gone out since the last reset.
    bool started() const { return anchored_; }

  private:
    GstClockTime at(uint64_t produced) const;

    uint32_t rate_ = 0;
    bool anchored_ = false;
    GstClockTime anchor_ = 0;
    uint64_t produced_ = 0;
    GstClockTime nextIn_ = GST_CLOCK_TIME_NONE;
};

}  // namespace nerla
