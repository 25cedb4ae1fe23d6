// The subtitle cues a renderer knows: those of the medium's subtitle stream
// as they arrive and those of loaded files, in stream time.
#pragma once

#include <gst/gst.h>

#include <mutex>
#include <string>
#include <vector>

namespace tirrow {

struct Cue {
    GstClockTime start = 0;
    GstClockTime end = 0;  // exclusive
    std::string markup;    // Pango markup
};

// A cue without a duration stays this long, or until the next one.
inline constexpr GstClockTime kOpenCueLength = 4 * GST_SECOND;

class CueList {
  public:
    void addStreamCue(Cue cue);
    void clearStream();
    void addLoaded(std::vector<Cue> cues);
    void clearLoaded();

    // The markup of every cue showing at `time`, loaded files' first, one
    // per line; empty when none shows.
    std::string textAt(GstClockTime time);

  private:
    std::mutex lock_;
    std::vector<Cue> stream_;
    std::vector<Cue> loaded_;
};

// Pango markup for a cue's text in `format` ("utf8" or "pango-markup").
std::string cueMarkup(const std::string& text, const std::string& format);

}  // namespace tirrow
