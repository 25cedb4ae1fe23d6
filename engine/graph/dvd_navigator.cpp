/*
 * Drives a DVD channel's navigator bin. Commands, menu actions and jumps become navigation events
 * or seeks sent straight to the src pad of its "dvdsrc" child. Positions come from queries on that
 * pad in the title and chapter formats, and lengths and counts come from the DvdDisc title table.
 * A probe on the bin's video pad keeps a shared still flag, which jump checks before any title,
 * chapter or time seek.
 */
#include "graph/dvd_navigator.h"

#include <gst/video/navigation.h>
#include <gst/video/video-event.h>

#include <string>

#include "frame/log.h"
#include "frame/message_hook.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {

DvdTimeCode timeCodeOf(int32_t seconds) {
    // 3725 seconds give 1:02:05; negative seconds give negative fields, which the caller rejects.
    return {seconds / 3600, (seconds % 3600) / 60, seconds % 60};
}

GstClockTime clockTimeOf(const DvdTimeCode& code) {
    // Converts back to nanoseconds, so 1:02:05 becomes 3725 * GST_SECOND.
    return (static_cast<GstClockTime>(code.hours) * 3600 +
            static_cast<GstClockTime>(code.minutes) * 60 + code.seconds) *
           GST_SECOND;
}

DvdNavigator::DvdNavigator(GstElement* navigator, std::unique_ptr<DvdDisc> disc)
    : navigator_(refGst(navigator)),
      disc_(std::move(disc)),
      // Registered by the navigator's plug-in; the same on every call.
      titleFormat_(gst_format_register("title", "DVD title format")),
      chapterFormat_(gst_format_register("chapter", "DVD chapter format")) {
    // The signal gets its own heap copy of the shared still flag, deleted by the destroy notify,
    // so the flag stays alive as long as the connection does, even after this object is gone.
    g_signal_connect_data(
        navigator_.get(), "pad-added", G_CALLBACK(&DvdNavigator::onPadAdded),
        new std::shared_ptr<std::atomic<bool>>(still_),
        [](gpointer still, GClosure*) {
            delete static_cast<std::shared_ptr<std::atomic<bool>>*>(still);
        },
        GConnectFlags(0));
}

void DvdNavigator::onPadAdded(GstElement* /*element*/, GstPad* pad, gpointer still) {
    // Only the pad named "video" is watched, and other pads get no probe.
    if (g_strcmp0(GST_PAD_NAME(pad), "video") != 0) {
        return;
    }
    // Each probe owns yet another copy of the flag, released when the probe is removed.
    gst_pad_add_probe(
        pad,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                     GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        &DvdNavigator::onPictureEvent,
        new std::shared_ptr<std::atomic<bool>>(
            *static_cast<std::shared_ptr<std::atomic<bool>>*>(still)),
        [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<bool>>*>(data); });
}

GstPadProbeReturn DvdNavigator::onPictureEvent(GstPad* /*pad*/, GstPadProbeInfo* info,
                                               gpointer still) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    auto& flag = **static_cast<std::shared_ptr<std::atomic<bool>>*>(still);
    gboolean held = FALSE;
    // A flush ends any still, so a flushing seek clears the flag; a still-frame event sets it to
    // whatever the event says.
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        flag.store(false);
    } else if (gst_video_event_parse_still_frame(event, &held)) {
        flag.store(held != FALSE);
    }
    // The events are only watched and never dropped.
    return GST_PAD_PROBE_OK;
}

// rsndvdsrc (GStreamer 1.22) asked for a title, chapter or time seek while
// its picture holds a still cell reads the disc for the new place without
// end on the caller's thread: the still is never skipped. No upstream
// report found as of 2026-12-13. Such jumps are refused until it moves on.
bool DvdNavigator::jump(GstFormat format, int64_t position) {
    if (still()) {
        GST_INFO("the DVD holds a still picture: no jump");
        return false;
    }
    return seek(format, position);
}

bool DvdNavigator::send(GstEvent* event) {
    // The source inside the bin reads the disc and takes the navigation
    // events and seeks that would reach it from the video sink.
    GstPtr<GstElement> source(GST_ELEMENT(
        gst_child_proxy_get_child_by_name(GST_CHILD_PROXY(navigator_.get()), "dvdsrc")));
    // Every path consumes the event: it is unreffed when the child or its pad is missing, and
    // gst_pad_send_event takes it otherwise.
    if (!source) {
        gst_event_unref(event);
        return false;
    }
    GstPtr<GstPad> pad(gst_element_get_static_pad(source.get(), "src"));
    if (!pad) {
        gst_event_unref(event);
        return false;
    }
    return gst_pad_send_event(pad.get(), event);
}

bool DvdNavigator::seek(GstFormat format, int64_t position) {
    // A flushing seek at rate 1 to `position` in `format`, with the stop left unchanged.
    return send(gst_event_new_seek(1.0, format, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, position,
                                   GST_SEEK_TYPE_NONE, -1));
}

std::optional<int64_t> DvdNavigator::position(GstFormat format) {
    GstPtr<GstElement> source(GST_ELEMENT(
        gst_child_proxy_get_child_by_name(GST_CHILD_PROXY(navigator_.get()), "dvdsrc")));
    if (!source) {
        return std::nullopt;
    }
    GstPtr<GstPad> pad(gst_element_get_static_pad(source.get(), "src"));
    gint64 value = 0;
    if (!pad || !gst_pad_query_position(pad.get(), format, &value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> DvdNavigator::currentTitle() {
    const auto title = position(titleFormat_);
    return title ? std::optional<int32_t>(static_cast<int32_t>(*title)) : std::nullopt;
}

std::optional<int32_t> DvdNavigator::currentChapter() {
    const auto chapter = position(chapterFormat_);
    return chapter ? std::optional<int32_t>(static_cast<int32_t>(*chapter)) : std::nullopt;
}

int32_t DvdNavigator::SetProperty(int32_t property, int32_t value) {
    switch (property) {
        case kTitleMenu:
            send(gst_navigation_event_new_command(GST_NAVIGATION_COMMAND_DVD_TITLE_MENU));
            // Menu commands report 1 whether or not the event was sent.
            return 1;
        case kRootMenu:
            send(gst_navigation_event_new_command(GST_NAVIGATION_COMMAND_DVD_ROOT_MENU));
            return 1;
        case kNextChapter:
        case kPreviousChapter: {
            // The navigator steps one chapter for a seek to its neighbour.
            const auto chapter = currentChapter();
            if (chapter && *chapter > 0) {
                // This needs a known chapter above 0, yet the answer is 1 even when the jump was
                // refused or the chapter was unknown.
                jump(chapterFormat_, *chapter + (property == kNextChapter ? 1 : -1));
            }
            return 1;
        }
        case kPlayTitle:
            return jump(titleFormat_, value) ? 1 : 0;
        case kPlayChapter:
            if (jump(chapterFormat_, value)) {
                return 1;
            }
            showMessage("Error!", "Cannot play chapter " + std::to_string(value) + ".");
            return 0;
        case kPlayAtTime: {
            const DvdTimeCode code = timeCodeOf(value);
            GST_DEBUG("DVD time %d:%02d:%02d", code.hours, code.minutes, code.seconds);
            // The value is checked only after it has been logged, and a negative one fails without
            // a jump.
            return value >= 0 && jump(GST_FORMAT_TIME, static_cast<int64_t>(clockTimeOf(code))) ? 1
                                                                                                : 0;
        }
        default:
            return 0;
    }
}

int32_t DvdNavigator::GetProperty(int32_t property, int32_t argument) {
    std::optional<int32_t> answer;
    switch (property) {
        case kTitleLength:
            // The current title's, whatever the argument.
            if (const auto title = currentTitle(); title && disc_) {
                answer = disc_->titleSeconds(*title);
            }
            break;
        case kTitleCount:
            answer = disc_ ? disc_->titleCount() : std::nullopt;
            break;
        case kChapterCount:
            answer = disc_ ? disc_->chapterCount(argument) : std::nullopt;
            break;
        default:
            return 0;
    }
    // A known property without an answer (no disc, unknown title, failed read) gives -1, while an
    // unknown property gives 0.
    return answer.value_or(-1);
}

int32_t DvdNavigator::Menu(int32_t command, int32_t a, int32_t b) {
    switch (command) {
        case kSelectAt:
            // Moves the navigation pointer to (a, b) without pressing anything.
            return send(gst_navigation_event_new_mouse_move(a, b, GST_NAVIGATION_MODIFIER_NONE))
                       ? 1
                       : 0;
        case kActivateAt:
            // The navigator presses the button under a released first button.
            return send(gst_navigation_event_new_mouse_button_release(1, a, b,
                                                                      GST_NAVIGATION_MODIFIER_NONE))
                       ? 1
                       : 0;
        case kActivate:
            return send(gst_navigation_event_new_command(GST_NAVIGATION_COMMAND_ACTIVATE)) ? 1 : 0;
        case kMoveSelection: {
            static constexpr GstNavigationCommand kMoves[] = {
                GST_NAVIGATION_COMMAND_LEFT, GST_NAVIGATION_COMMAND_RIGHT,
                GST_NAVIGATION_COMMAND_UP, GST_NAVIGATION_COMMAND_DOWN};
            // Directions are indexed 0 left, 1 right, 2 up and 3 down, and any other index is
            // refused before it can reach past the table.
            if (a < 0 || a > 3) {
                return 0;
            }
            return send(gst_navigation_event_new_command(kMoves[a])) ? 1 : 0;
        }
        default:
            return 0;
    }
}

}  // namespace nerla
