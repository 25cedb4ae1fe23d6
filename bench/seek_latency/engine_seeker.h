// A side-by-side channel of the engine presenting into an X window of its
// own, and the moment a seek's picture is on screen: the first frame after
// the seek's flush that shows the target reaches the presenter's sink, and
// the sink's count of presented frames passes the count it had then (the
// presenter counts a frame once it is swapped to the window).
#pragma once

#include <X11/Xlib.h>
#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "nerla.h"

namespace bench {

class EngineSeeker {
  public:
    using Clock = std::chrono::steady_clock;

    // Null when there is no display, the file does not open or the channel
    // has no presenter; `why` says which.
    static std::unique_ptr<EngineSeeker> open(const std::string& file, int width, int height,
                                              std::string& why);
    ~EngineSeeker();
    EngineSeeker(const EngineSeeker&) = delete;
    EngineSeeker& operator=(const EngineSeeker&) = delete;

    void setPlaying(bool playing);
    // Watches for the picture at `seconds` after the next flush.
    void arm(double seconds);
    // Nerla_ChannelSetPosition; false when refused.
    bool seek(double seconds);
    // When the armed picture was on screen (within `limit`).
    std::optional<Clock::time_point> waitForPicture(std::chrono::milliseconds limit);
    // The channel's position, in seconds.
    double position() const;

  private:
    EngineSeeker() = default;
    static GstPadProbeReturn onData(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void check(GstPad* pad, GstBuffer* buffer);
    uint64_t framesPresented() const;

    Display* display_ = nullptr;
    Window window_ = 0;
    NerlaHandle channel_ = 0;
    GstElement* sink_ = nullptr;  // owned reference
    GstPad* pad_ = nullptr;       // owned reference
    gulong probe_ = 0;

    std::mutex lock_;
    std::condition_variable seen_;
    bool armed_ = false;
    bool flushed_ = false;
    GstClockTime target_ = 0;
    // Presented-frame count when the armed frame reached the sink.
    std::optional<uint64_t> framesBefore_;
};

}  // namespace bench
