/*
 * Probes the sound server by taking a fresh pulsesink to READY and back to NULL. The sink is
 * handed out only when that succeeded, and a miss is logged once until the next success.
 */
#include "audio/sound_server_sink.h"

#include <atomic>

#include "frame/gst_ptr.h"
#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_audio_debug

namespace nerla {
namespace {

std::atomic<bool> serverMissed{false};

}  // namespace

// Opening the sink connects it to the server; it is closed again until the
// pipeline starts it.
GstElement* makeSoundServerSink(const char* name) {
    GstPtr<GstElement> sink(gst_element_factory_make("pulsesink", name));
    if (sink) {
        // The reference is owned here; on success it is made floating again so the caller's bin
        // can take it.
        gst_object_ref_sink(sink.get());
        const bool reached =
            gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
        gst_element_set_state(sink.get(), GST_STATE_NULL);
        if (reached) {
            serverMissed.store(false);
            g_object_force_floating(G_OBJECT(sink.get()));
            return sink.release();
        }
    }
    // exchange returns false only for the first miss since a success or since start.
    if (!serverMissed.exchange(true)) {
        GST_WARNING("no sound server answers (%s): sound is discarded at its real-time pace",
                    sink ? "PulseAudio or PipeWire" : "pulsesink is not installed");
    }
    return nullptr;
}

}  // namespace nerla
