// Time stamps of what leaves the audio processor. Effects may hand back
// fewer frames than came in (tempo): each buffer lasts as long as its frames
// play and starts where the one before it ended, unless that has fallen
// more than a video frame behind the input's own stamp (or run well ahead
// of it); then it starts at the input's stamp, after a gap. So the sound stays in step with the
// video and the segment stays the input's. A discontinuity of the input starts again from its
// stamp.
#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace nerla {

class OutputTimeline {
  public:
    // How far the output may fall behind its input before it jumps ahead.
    static constexpr GstClockTime kLagLimit = 40 * GST_MSECOND;
    // How far it may run ahead (a time stretcher hands out a whole sequence
    // at once) before it starts at the input's stamp again: input stamps
    // that drift against their sample count (a capture clock) never carry
    // the sound away.
    static constexpr GstClockTime kLeadLimit = 250 * GST_MSECOND;

    struct Start {
        GstClockTime pts;
        bool jumped;  // not where the previous buffer ended
    };

    // Frames per second of the stream; a new rate goes on from where the
    // output stands.
    void setRate(uint32_t rate);
    // The next buffer starts from its own stamp (flush, new segment, stop).
    void reset();
    // Before the effects: where a buffer stamped `pts` starts in the output.
    // Without a rate, or without a stamp before the first one, the stamp as
    // it is.
    Start begin(GstClockTime pts, bool discont);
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
};

}  // namespace nerla
