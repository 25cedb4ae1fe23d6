#include "audio/sound_server_clock.h"

#include <gst/audio/audio.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_audio_debug

namespace nerla {
namespace {

// pulsesink's own reading; one function for every pulsesink.
std::atomic<GstAudioClockGetTimeFunc> serverTime{nullptr};

// What the guard keeps per sink while the server's time is unusable.
class StandIn {
  public:
    // A reading the server gave; true when it can be taken.
    bool took(GstClockTime time, GstClockTime uptime) {
        std::lock_guard guard(lock_);
        if (time > uptime) {
            return false;
        }
        lastGood_ = time;
        lost_ = false;
        return true;
    }

    // The time in place of an impossible reading: it holds while the sink is
    // not playing and runs with the system's clock while it is. The first
    // one of a stream is logged.
    GstClockTime instead(GstClockTime now, bool playing, gpointer sink) {
        std::lock_guard guard(lock_);
        if (!lost_) {
            lost_ = true;
            time_ = lastGood_;
            at_ = now;
            GST_WARNING_OBJECT(sink,
                               "the sound server's stream time is past the uptime; "
                               "the clock runs on the system's time from %" GST_TIME_FORMAT,
                               GST_TIME_ARGS(time_));
        }
        if (playing && now > at_) {
            time_ += now - at_;
        }
        at_ = now;
        return time_;
    }

  private:
    std::mutex lock_;
    GstClockTime lastGood_ = 0;
    bool lost_ = false;
    GstClockTime time_ = 0;
    GstClockTime at_ = 0;
};

GQuark standInQuark() {
    static const GQuark quark = g_quark_from_static_string("nerla-sound-server-clock");
    return quark;
}

GstClockTime guardedTime(GstClock* clock, gpointer sink) {
    const GstAudioClockGetTimeFunc read = serverTime.load();
    const GstClockTime time = read ? read(clock, sink) : GST_CLOCK_TIME_NONE;
    auto* standIn = static_cast<StandIn*>(g_object_get_qdata(G_OBJECT(sink), standInQuark()));
    if (!GST_CLOCK_TIME_IS_VALID(time) || !standIn) {
        return time;
    }
    const GstClockTime now = static_cast<GstClockTime>(g_get_monotonic_time()) * GST_USECOND;
    // The monotonic clock counts from boot; the stream's time from its start.
    if (standIn->took(time, now)) {
        return time;
    }
    GstAudioRingBuffer* ring = GST_AUDIO_BASE_SINK(sink)->ringbuffer;
    const bool playing =
        ring && g_atomic_int_get(&ring->state) == GST_AUDIO_RING_BUFFER_STATE_STARTED;
    return standIn->instead(now, playing, sink);
}

}  // namespace

void guardSoundServerClock(GstElement* sink) {
    GstElementFactory* factory = sink ? gst_element_get_factory(sink) : nullptr;
    if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "pulsesink") != 0) {
        return;
    }
    // The sink's own clock, also before it has a ring buffer to answer with.
    GstClock* clock =
        GST_IS_AUDIO_BASE_SINK(sink) ? GST_AUDIO_BASE_SINK(sink)->provided_clock : nullptr;
    if (!clock || !GST_IS_AUDIO_CLOCK(clock)) {
        GST_WARNING_OBJECT(sink, "pulsesink has no audio clock; left unguarded");
        return;
    }
    GstAudioClock* audio = GST_AUDIO_CLOCK(clock);
    if (audio->func == &guardedTime) {
        return;
    }
    GstAudioClockGetTimeFunc expected = nullptr;
    if (!serverTime.compare_exchange_strong(expected, audio->func) && expected != audio->func) {
        GST_WARNING_OBJECT(sink,
                           "pulsesink's clock reads through another function; "
                           "left unguarded");
        return;
    }
    g_object_set_qdata_full(G_OBJECT(sink), standInQuark(), new StandIn,
                            [](gpointer standIn) { delete static_cast<StandIn*>(standIn); });
    // The sink is not running yet: nothing reads the clock meanwhile.
    audio->func = &guardedTime;
}

}  // namespace nerla
