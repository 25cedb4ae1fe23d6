/*
 * Measures when a seek's picture reaches the screen for an engine channel presenting into its own
 * X window. open maps the window, opens a side-by-side channel into it, finds the nerlavideosink
 * in its pipeline and puts a probe on that sink's input pad. Callers arm a target, seek, then call
 * waitForPicture. On the streaming thread the probe notes a flush-stop while armed, then takes the
 * first later buffer whose stream-time span passes the target, stores the sink's presented-frame
 * count and wakes the waiter. The waiter then polls that count until it grows; lock_ guards the
 * armed state shared between the two threads.
 */
#include "engine_seeker.h"

#include <thread>

namespace bench {
namespace {

// The presenter's sink in the channel's pipeline (a new reference), or null.
GstElement* presenterSink(GstBin* pipeline) {
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_recurse(pipeline);
    GValue item = G_VALUE_INIT;
    // Stops at the first match, or as soon as the iterator reports anything but OK (done, resync
    // or error), leaving null.
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "nerlavideosink")) {
            // An extra reference is taken because g_value_reset drops the item's own; the caller
            // owns the returned one, which the destructor releases.
            found = GST_ELEMENT(gst_object_ref(element));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

}  // namespace

std::unique_ptr<EngineSeeker> EngineSeeker::open(const std::string& file, int width, int height,
                                                 std::string& why) {
    // Held in a unique_ptr so every early return destroys the partly built seeker, and the
    // destructor checks each member before releasing it.
    std::unique_ptr<EngineSeeker> seeker(new EngineSeeker());
    seeker->display_ = XOpenDisplay(nullptr);
    if (!seeker->display_) {
        why = "no display (run it inside scripts/test-session)";
        return nullptr;
    }
    Display* display = seeker->display_;
    const int screen = DefaultScreen(display);
    seeker->window_ =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                            BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, seeker->window_, "bench_seek_latency");
    XSelectInput(display, seeker->window_, StructureNotifyMask);
    XMapWindow(display, seeker->window_);
    // Blocks until this window's MapNotify and skips other structure events, so the channel only
    // draws into a window that is already mapped.
    for (XEvent event;;) {
        XWindowEvent(display, seeker->window_, StructureNotifyMask, &event);
        if (event.type == MapNotify) {
            break;
        }
    }
    seeker->channel_ = Nerla_StreamCreateFile(file.c_str(), 0, 0, NERLA_FLAG_SIDE_BY_SIDE);
    if (!seeker->channel_) {
        why = "the engine cannot open " + file + " (error " + std::to_string(Nerla_ErrorGetCode()) +
              ")";
        return nullptr;
    }
    Nerla_ChannelSetWindow(seeker->channel_, 0, seeker->window_);
    Nerla_ChannelResizeWindow(seeker->channel_, 0, 0, 0, width, height);
    seeker->sink_ = presenterSink(static_cast<GstBin*>(Nerla_GetGraph(seeker->channel_)));
    if (!seeker->sink_) {
        why = "the channel has no presenter";
        return nullptr;
    }
    seeker->pad_ = gst_element_get_static_pad(seeker->sink_, "sink");
    // Sees buffers and flush events; onData always returns GST_PAD_PROBE_OK, so data passes
    // through unchanged.
    seeker->probe_ = gst_pad_add_probe(
        seeker->pad_,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        &EngineSeeker::onData, seeker.get(), nullptr);
    return seeker;
}

EngineSeeker::~EngineSeeker() {
    if (pad_) {
        // The probe is removed first, while the pad reference is still held.
        gst_pad_remove_probe(pad_, probe_);
        gst_object_unref(pad_);
    }
    if (sink_) {
        gst_object_unref(sink_);
    }
    if (channel_) {
        Nerla_StreamFree(channel_);
    }
    if (display_) {
        if (window_) {
            XDestroyWindow(display_, window_);
        }
        XCloseDisplay(display_);
    }
}

void EngineSeeker::setPlaying(bool playing) {
    playing ? Nerla_ChannelPlay(channel_) : Nerla_ChannelPause(channel_);
    auto* pipeline = static_cast<GstElement*>(Nerla_GetGraph(channel_));
    // Waits up to 10 s for the state change to complete, so timing starts from a settled pipeline;
    // the result is not checked.
    gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND);
}

void EngineSeeker::arm(double seconds) {
    std::lock_guard guard(lock_);
    // Seconds become nanoseconds, e.g. 2.5 gives 2500000000.
    target_ = static_cast<GstClockTime>(seconds * GST_SECOND);
    armed_ = true;
    // Clearing these means only a flush after this call counts, and waitForPicture waits for a new
    // snapshot rather than the previous seek's.
    flushed_ = false;
    framesBefore_.reset();
}

bool EngineSeeker::seek(double seconds) {
    // Seconds go to the engine as milliseconds; any nonzero return counts as accepted.
    return Nerla_ChannelSetPosition(channel_, seconds * 1000.0, NERLA_UNIT_MILLISECONDS) != 0;
}

double EngineSeeker::position() const {
    return Nerla_ChannelGetPosition(channel_, NERLA_UNIT_MILLISECONDS) / 1000.0;
}

uint64_t EngineSeeker::framesPresented() const {
    guint64 frames = 0;
    g_object_get(sink_, "frames-presented", &frames, nullptr);
    return frames;
}

GstPadProbeReturn EngineSeeker::onData(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    auto* seeker = static_cast<EngineSeeker*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        seeker->check(pad, GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
        std::lock_guard guard(seeker->lock_);
        // Marked only while armed, so a flush that comes after detection has disarmed leaves
        // flushed_ false.
        seeker->flushed_ = seeker->armed_;
    }
    return GST_PAD_PROBE_OK;
}

void EngineSeeker::check(GstPad* pad, GstBuffer* buffer) {
    // The sticky segment is needed to turn the buffer's PTS into stream time; a buffer with no
    // segment yet is ignored.
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event) {
        return;
    }
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    const GstClockTime shown = GST_CLOCK_TIME_IS_VALID(pts)
                                   ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts)
                                   : GST_CLOCK_TIME_NONE;
    gst_event_unref(event);
    if (!GST_CLOCK_TIME_IS_VALID(shown)) {
        return;
    }
    // A frame counts once its span passes the target. With a 2.0 s target, a frame at 1.96 s
    // lasting 40 ms ends exactly at 2.0 and does not count, while the 2.0 s frame ends at 2.04 and
    // does. With no duration, 1 ns is added so a frame starting at the target still counts.
    const GstClockTime end = shown + (GST_CLOCK_TIME_IS_VALID(duration) ? duration : 1);
    std::lock_guard guard(lock_);
    if (armed_ && flushed_ && end > target_) {
        // Counted before the sink hands it on: presented once the count grows.
        armed_ = false;
        // The count is read at the moment the frame enters the sink; waitForPicture then waits for
        // it to grow.
        framesBefore_ = framesPresented();
        seen_.notify_all();
    }
}

std::optional<EngineSeeker::Clock::time_point> EngineSeeker::waitForPicture(
    std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    uint64_t before = 0;
    {
        std::unique_lock guard(lock_);
        // On timeout the seeker disarms, so a late frame cannot leave a snapshot behind.
        if (!seen_.wait_until(guard, deadline, [&] { return framesBefore_.has_value(); })) {
            armed_ = false;
            return std::nullopt;
        }
        // The snapshot is copied out so the lock is released before polling the sink.
        before = *framesBefore_;
    }
    // Polls every 200 µs until the sink's presented count exceeds the snapshot, so the returned
    // time is at most about 0.2 ms late, and gives up at the same deadline.
    while (framesPresented() <= before) {
        if (Clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return Clock::now();
}

}  // namespace bench
