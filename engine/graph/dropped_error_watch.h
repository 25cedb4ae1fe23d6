// Hands a channel's waiter the errors its pipeline's elements post while the
// channel opens, including those a bin drops on their way to the bus.
//
// parsebin of GStreamer 1.22 filters the errors of an element it is plugging
// until the plugging is over, and throws them away once the element's state
// change has succeeded (connect_pad: remove_error_filter (parsebin, element,
// NULL)). A demuxer working in pull mode starts reading inside that window:
// qtdemux on an MP4 file cut short posts "This file contains no playable
// streams" there, stops, and the medium never prerolls nor fails, so the
// open waited out its limit (about one open in three in a process that has
// played before). No upstream report found as of 2026-12-13. The watch sees every message
// as it is posted (a tracer hook) and stands only while a channel opens.
#pragma once

#include <gst/gst.h>

namespace nerla {

class GraphWaiter;

class DroppedErrorWatch {
  public:
    DroppedErrorWatch(GstElement* pipeline, GraphWaiter& waiter);
    ~DroppedErrorWatch();
    DroppedErrorWatch(const DroppedErrorWatch&) = delete;
    DroppedErrorWatch& operator=(const DroppedErrorWatch&) = delete;

  private:
    GstElement* const pipeline_;
};

}  // namespace nerla
