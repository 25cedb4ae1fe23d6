#include "EngineWarmUp.h"

#include <gst/gst.h>

namespace {

// The plug-ins nearly every open loads: the engine's graph, the common
// containers and decoders, the sound server's sink, the subtitles' text
// overlay. Missing ones are skipped.
constexpr const char* kPlugins[] = {
    "coreelements",      "typefindfunctions", "playback", "isomp4",       "matroska",
    "videoparsersbad",   "audioparsers",      "libav",    "audioconvert", "audioresample",
    "videoconvertscale", "pulseaudio",        "pango"};

}  // namespace

TEngineWarmUp::TEngineWarmUp() {
    try {
        thread_ = std::thread([] {
            // gst_init_check serialises its callers: the engine's own call
            // waits for this one, or returns at once after it.
            if (!gst_init_check(nullptr, nullptr, nullptr)) {
                return;
            }
            for (const char* name : kPlugins) {
                if (GstPlugin* plugin = gst_plugin_load_by_name(name)) {
                    gst_object_unref(plugin);
                }
            }
        });
    } catch (const std::system_error&) {
        // No thread: the engine starts GStreamer and loads them as it goes.
    }
}

TEngineWarmUp::~TEngineWarmUp() {
    if (thread_.joinable()) {
        thread_.join();
    }
}
