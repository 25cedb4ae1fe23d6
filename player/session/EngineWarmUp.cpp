#include "EngineWarmUp.h"

#include <gst/gst.h>

namespace {

// The plug-ins the graph of nearly every open is built with: the engine's
// graph, the common containers, the sound server's sink, the converters,
// the subtitles' text overlay.
constexpr const char* kGraphPlugins[] = {
    "coreelements",  "typefindfunctions", "playback",     "isomp4",
    "matroska",      "videoparsersbad",   "audioparsers", "audioconvert",
    "audioresample", "videoconvertscale", "pulseaudio",   "pango"};

void load() {
    for (const char* name : kGraphPlugins) {
        if (GstPlugin* plugin = gst_plugin_load_by_name(name)) {
            gst_object_unref(plugin);
        }
    }
}

}  // namespace

TEngineWarmUp::TEngineWarmUp(std::function<void()> afterPlugins) {
    try {
        thread_ = std::thread([afterPlugins = std::move(afterPlugins)] {
            // gst_init_check serialises its callers: the engine's own call
            // waits for this one, or returns at once after it.
            if (!gst_init_check(nullptr, nullptr, nullptr)) {
                return;
            }
            load();
            if (afterPlugins) {
                afterPlugins();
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
