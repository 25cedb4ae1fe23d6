// A DVD channel's navigator: the rsndvdbin element playing the disc, driven
// through navigation events and seeks in its title, chapter and time
// formats, and the disc's title table for the queries.
#pragma once

#include <gst/gst.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frame/gst_ptr.h"
#include "graph/dvd_disc.h"

namespace nerla {

// The hours, minutes and seconds of a time in seconds (frames always 0).
struct DvdTimeCode {
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
};
DvdTimeCode timeCodeOf(int32_t seconds);
GstClockTime clockTimeOf(const DvdTimeCode& code);

class DvdNavigator {
  public:
    // Property numbers of Nerla_DVDSetProperty and Nerla_DVDGetProperty.
    static constexpr int32_t kTitleMenu = 100;
    static constexpr int32_t kRootMenu = 101;
    static constexpr int32_t kNextChapter = 102;
    static constexpr int32_t kPreviousChapter = 103;
    static constexpr int32_t kPlayTitle = 104;
    static constexpr int32_t kPlayChapter = 105;
    static constexpr int32_t kPlayAtTime = 146;
    static constexpr int32_t kTitleLength = 0x10010;
    static constexpr int32_t kTitleCount = 0x10020;
    static constexpr int32_t kChapterCount = 0x10030;
    // Menu commands of Nerla_DVDChannelMenu.
    static constexpr int32_t kSelectAt = 21;
    static constexpr int32_t kActivateAt = 22;
    static constexpr int32_t kActivate = 23;
    static constexpr int32_t kMoveSelection = 24;

    // `navigator` is an rsndvdbin reading `device`; `disc` may be null (no
    // queries then).
    DvdNavigator(GstElement* navigator, std::unique_ptr<DvdDisc> disc);

    // The element to add to the graph (borrowed).
    GstElement* element() const { return navigator_.get(); }

    int32_t SetProperty(int32_t property, int32_t value);
    int32_t GetProperty(int32_t property, int32_t argument);
    // `a`, `b` of commands 21 and 22 in frame pixels.
    int32_t Menu(int32_t command, int32_t a, int32_t b);

    // Whether the picture holds still (a still menu): the navigator then
    // takes no title, chapter or time jumps.
    bool still() const { return still_->load(); }

    // The title and chapter playing now (0 in a menu); null when unknown.
    std::optional<int32_t> currentTitle();
    std::optional<int32_t> currentChapter();

  private:
    // Sends `event` (owned) to the navigator's source, as from downstream.
    bool send(GstEvent* event);
    // A flushing seek to `position` in `format`; true once the navigator
    // has started playing from there.
    bool seek(GstFormat format, int64_t position);
    std::optional<int64_t> position(GstFormat format);
    // A jump the navigator can take now; false (and nothing sent) in a still.
    bool jump(GstFormat format, int64_t position);
    static void onPadAdded(GstElement* element, GstPad* pad, gpointer still);
    static GstPadProbeReturn onPictureEvent(GstPad* pad, GstPadProbeInfo* info, gpointer still);

    // Shared with the probe on the navigator's picture output.
    std::shared_ptr<std::atomic<bool>> still_ = std::make_shared<std::atomic<bool>>(false);
    GstPtr<GstElement> navigator_;
    std::unique_ptr<DvdDisc> disc_;
    GstFormat titleFormat_;
    GstFormat chapterFormat_;
};

}  // namespace nerla
