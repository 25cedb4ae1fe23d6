// The clock pulsesink gives the pipeline, kept from reading impossible times.
//
// libpulse 16.1's time smoother (src/pulsecore/time-smoother_2.c,
// pa_smoother_2_get) subtracts its resume time from the current time without
// checking the order: asked for the time just after the stream is uncorked,
// before any new data, it can return a wrapped value near 2^64 µs. pulsesink
// of GStreamer 1.22 (gst_pulsesink_get_time) passes that on multiplied by
// 1000, and the audio clock keeps its largest reading, so the pipeline's clock
// stands still about 10^10 s ahead and a replay after an end never moves.
// libpulse's stream then never reads less than that again (its time only
// goes forward), so the stream's time is lost until the sink makes a new one.
// Later PulseAudio sources check `time_stamp > resume_time` there first and
// never return such a time (the release that carries it was not found; no
// upstream report found as of 2026-12-13). The guard takes a reading later
// than the machine's uptime, which no stream's time (counted from its start)
// can be, as lost: from there the clock holds while the sink is not playing
// and runs with the system's clock while it is, so the replay plays on.
#pragma once

#include <gst/gst.h>

namespace nerla {

// Guards the clock `sink` provides when it is a pulsesink; other sinks are
// left as they are.
void guardSoundServerClock(GstElement* sink);

}  // namespace nerla
