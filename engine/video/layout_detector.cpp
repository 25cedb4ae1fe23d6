/*
 * Follows one pad's caps events and buffers to settle a stereoscopic layout, starting from what
 * the medium's name said. A layout signalled in the caps replaces any other at any time. Pictures
 * are examined only while nothing has been decided: each mapped buffer is reduced to a coarse
 * picture and matched until a verdict names a layout or too many pictures show no pair. All state
 * sits under one mutex. Callbacks are copied under the lock and called after it is released, only
 * when the layout in force actually changes.
 */
#include "video/layout_detector.h"

#include <utility>

#include "frame/log.h"
#include "video/picture_layout.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

LayoutDetector::LayoutDetector(std::optional<SourceLayout> fromName) {
    if (fromName) {
        // A name marker decides at once, so no picture is ever examined. Caps signalling can still
        // replace it.
        found_ = {*fromName, LayoutOrigin::Name};
        decided_ = true;
    } else {
        // Without a name marker, the video plays as a single view while pictures are looked at.
        found_ = {SourceLayout::SingleView, LayoutOrigin::Looking};
    }
    applied_ = found_.layout;
}

LayoutDetector::~LayoutDetector() {
    stop();
}

SourceLayout LayoutDetector::initialLayout() const {
    std::lock_guard guard(lock_);
    return applied_;
}

void LayoutDetector::watch(GstPad* pad, Apply apply) {
    // A second call is ignored while a probe is installed, and so is a null pad.
    if (!pad || probe_) {
        return;
    }
    {
        std::lock_guard guard(lock_);
        apply_ = std::move(apply);
    }
    // The pad is held by reference so that stop can remove the probe later.
    pad_ = refGst(pad);
    probe_ = gst_pad_add_probe(pad,
                               static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                            GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                               &LayoutDetector::onProbe, this, nullptr);
}

void LayoutDetector::alsoTell(Apply listener) {
    std::lock_guard guard(lock_);
    listener_ = std::move(listener);
}

void LayoutDetector::stop() {
    // The probe is removed before the callbacks are cleared, so no new probe call can pick up a
    // callback after this point.
    if (pad_ && probe_) {
        gst_pad_remove_probe(pad_.get(), probe_);
    }
    probe_ = 0;
    pad_.reset();
    std::lock_guard guard(lock_);
    apply_ = nullptr;
    listener_ = nullptr;
}

void LayoutDetector::tell(SourceLayout layout, const Apply& apply, const Apply& listener) {
    // The watcher's callback runs before the listener, and either may be empty.
    if (apply) {
        apply(layout);
    }
    if (listener) {
        listener(layout);
    }
}

LayoutFound LayoutDetector::found() const {
    std::lock_guard guard(lock_);
    return found_;
}

std::chrono::nanoseconds LayoutDetector::firstPictureTime() const {
    std::lock_guard guard(lock_);
    return firstTime_;
}

std::chrono::nanoseconds LayoutDetector::pictureTime() const {
    std::lock_guard guard(lock_);
    return totalTime_;
}

int LayoutDetector::picturesExamined() const {
    std::lock_guard guard(lock_);
    return examined_;
}

GstPadProbeReturn LayoutDetector::onProbe(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer self) {
    auto* detector = static_cast<LayoutDetector*>(self);
    // Buffers and caps events are handled; other downstream events pass through untouched, and the
    // probe always lets data through.
    if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
        detector->onBuffer(GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
               event && GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        detector->onCaps(caps);
    }
    return GST_PAD_PROBE_OK;
}

std::optional<SourceLayout> LayoutDetector::settleLocked(LayoutFound found) {
    // found_ is recorded even when the layout does not change. This lets the origin change, for
    // example from Name to Stream, without the callbacks being called.
    found_ = found;
    if (found.layout == applied_) {
        return std::nullopt;
    }
    applied_ = found.layout;
    return applied_;
}

void LayoutDetector::onCaps(const GstCaps* caps) {
    Apply apply;
    Apply listener;
    std::optional<SourceLayout> change;
    {
        // The video info is kept for onBuffer, which cannot map frames without it. Caps that do
        // not parse clear it, which stops picture examination.
        std::lock_guard guard(lock_);
        GstVideoInfo info;
        if (caps && gst_video_info_from_caps(&info, caps)) {
            videoInfo_ = info;
        } else {
            videoInfo_.reset();
        }
        const std::optional<SourceLayout> signalled = layoutFromCaps(caps);
        // Caps with no usable signal change nothing. A repeat of the same stream signal changes
        // nothing either, which avoids logging the same layout again on renegotiation.
        if (!signalled || (found_.origin == LayoutOrigin::Stream && found_.layout == *signalled)) {
            return;
        }
        GST_INFO("the stream signals layout %d", static_cast<int>(*signalled));
        // Setting decided_ ends picture examination even when the signalled layout matches the one
        // already applied.
        decided_ = true;
        change = settleLocked({*signalled, LayoutOrigin::Stream});
        // The callbacks are copied so they can be called after the lock is released; a callback
        // that called found() under the lock would deadlock on the non-recursive mutex.
        apply = apply_;
        listener = listener_;
    }
    if (change) {
        tell(*change, apply, listener);
    }
}

void LayoutDetector::onBuffer(GstBuffer* buffer) {
    Apply apply;
    Apply listener;
    std::optional<SourceLayout> change;
    {
        std::lock_guard guard(lock_);
        // Once decided, each later buffer only costs taking the lock.
        if (decided_ || !videoInfo_ || !buffer) {
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        GstVideoFrame frame;
        std::optional<CoarsePicture> picture;
        if (gst_video_frame_map(&frame, &*videoInfo_, buffer, GST_MAP_READ)) {
            picture = coarsePictureOf(frame);
            gst_video_frame_unmap(&frame);
        }
        // A frame that cannot be mapped or reduced ends detection for good, keeping the layout
        // already applied.
        if (!picture) {
            GST_INFO("pictures of this format or memory cannot be examined: 2D");
            decided_ = true;
            found_ = {applied_, LayoutOrigin::NotFound};
            return;
        }
        const PictureMatch match = matchOf(*picture);
        const PictureVerdict verdict = verdictOf(match);
        const auto spent = std::chrono::steady_clock::now() - start;
        // The post-increment means only the first examined picture sets firstTime_. examined_
        // counts from 1 in the logs.
        if (examined_++ == 0) {
            firstTime_ = spent;
        }
        totalTime_ += spent;
        GST_LOG("picture %d: halves %.2f/%.2f across, %.2f/%.2f down, spread %.1f", examined_,
                match.halvesAcross, match.quartersAcross, match.halvesDown, match.quartersDown,
                match.spread);
        switch (verdict) {
            case PictureVerdict::SideBySide:
            case PictureVerdict::TopBottom: {
                const SourceLayout layout = verdict == PictureVerdict::SideBySide
                                                ? SourceLayout::SideBySide
                                                : SourceLayout::TopBottom;
                GST_INFO("picture %d shows layout %d (%.2f vs %.2f across, %.2f vs %.2f down)",
                         examined_, static_cast<int>(layout), match.halvesAcross,
                         match.quartersAcross, match.halvesDown, match.quartersDown);
                decided_ = true;
                change = settleLocked({layout, LayoutOrigin::Picture});
                apply = apply_;
                listener = listener_;
                break;
            }
            case PictureVerdict::Single:
                ++singles_;
                break;
            // Flat pictures count toward kMaxPictures but not toward singles_. For example, 12
            // Single verdicts end detection early, while a run of flat pictures ends it only after
            // 250.
            case PictureVerdict::Flat:
                break;
        }
        if (!decided_ && (singles_ >= kSinglePictures || examined_ >= kMaxPictures)) {
            GST_INFO("no layout found in %d pictures: 2D", examined_);
            decided_ = true;
            found_ = {applied_, LayoutOrigin::NotFound};
        }
    }
    if (change) {
        tell(*change, apply, listener);
    }
}

}  // namespace nerla
