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
// The decoders (libav: about 170 libraries, the longest load), needed once
// the graph stands and its first picture is decoded.
constexpr const char* kDecoderPlugins[] = {"libav"};

template <size_t N>
void load(const char* const (&names)[N]) {
    for (const char* name : names) {
        if (GstPlugin* plugin = gst_plugin_load_by_name(name)) {
            gst_object_unref(plugin);
        }
    }
}

}  // namespace

TEngineWarmUp::TEngineWarmUp(std::function<void()> beforeDecoders) {
    try {
        thread_ = std::thread([beforeDecoders = std::move(beforeDecoders)] {
            // gst_init_check serialises its callers: the engine's own call
            // waits for this one, or returns at once after it.
            if (!gst_init_check(nullptr, nullptr, nullptr)) {
                return;
            }
            load(kGraphPlugins);
            if (beforeDecoders) {
                beforeDecoders();
            }
            load(kDecoderPlugins);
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
