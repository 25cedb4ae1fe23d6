// Finds the layout of the decoded video entering a renderer while the
// channel opens and plays: the caps' signalling first, then the file
// name's markers (given up front), then the pictures until one tells.
#pragma once

#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "frame/gst_ptr.h"
#include "video/layout_detection.h"

namespace nerla {

class LayoutDetector {
  public:
    // Called on the streaming thread whenever the layout in force changes.
    using Apply = std::function<void(SourceLayout)>;

    // Pictures examined at most, and pictures with detail but no stereo
    // pair after which the video counts as 2D.
    static constexpr int kMaxPictures = 250;
    static constexpr int kSinglePictures = 12;

    // `fromName`: what the medium's name says, if anything.
    explicit LayoutDetector(std::optional<SourceLayout> fromName);
    ~LayoutDetector();
    LayoutDetector(const LayoutDetector&) = delete;
    LayoutDetector& operator=(const LayoutDetector&) = delete;

    // The layout to start with, before the stream has said anything.
    SourceLayout initialLayout() const;
    // Watches the caps and buffers entering `pad` (once).
    void watch(GstPad* pad, Apply apply);
    // Also told of every change, after the watcher's `apply`.
    void alsoTell(Apply listener);
    // No probe runs once this returns, except one already running.
    void stop();

    LayoutFound found() const;
    // Time spent examining pictures: the first one, and all.
    std::chrono::nanoseconds firstPictureTime() const;
    std::chrono::nanoseconds pictureTime() const;
    int picturesExamined() const;

    // The caps event or the buffer, as the probe sees them (tests feed
    // these directly).
    void onCaps(const GstCaps* caps);
    void onBuffer(GstBuffer* buffer);

  private:
    static GstPadProbeReturn onProbe(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    // Under the lock; the layout to apply, if it changed.
    std::optional<SourceLayout> settleLocked(LayoutFound found);
    // Outside the lock.
    static void tell(SourceLayout layout, const Apply& apply, const Apply& listener);

    mutable std::mutex lock_;
    LayoutFound found_;
    SourceLayout applied_;
    bool decided_ = false;
    std::optional<GstVideoInfo> videoInfo_;
    int examined_ = 0;
    int singles_ = 0;
    std::chrono::nanoseconds firstTime_{0};
    std::chrono::nanoseconds totalTime_{0};
    Apply apply_;
    Apply listener_;
    GstPtr<GstPad> pad_;
    gulong probe_ = 0;
};

}  // namespace nerla
