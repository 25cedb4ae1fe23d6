/*
 * Makes the X11 video sink a renderer draws with: makeWindowSink checks for a display, probes the
 * requested sink by taking it to READY and back, and falls back from XVideo to plain XImage. The
 * probe also reports whether the sink offers colour balance controls of its own.
 */
#include "video/renderer/window_sinks.h"

#include <gst/video/colorbalance.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "frame/log.h"
#include "frame/x11_display.h"
#include "frame/x11_input_pin.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

const char* factoryOf(WindowSinkKind kind) {
    switch (kind) {
        case WindowSinkKind::XImage:
            return "ximagesink";
        case WindowSinkKind::XVideo:
            return "xvimagesink";
        case WindowSinkKind::OpenGL:
            return "glimagesink";
    }
    // Reached only for a value outside the enumeration, which is then probed as ximagesink.
    return "ximagesink";
}

// The four controls of a video processing amplifier.
bool hasPictureControls(GstElement* sink) {
    if (!GST_IS_COLOR_BALANCE(sink)) {
        return false;
    }
    int found = 0;
    for (const GList* item = gst_color_balance_list_channels(GST_COLOR_BALANCE(sink)); item;
         item = item->next) {
        const std::string_view label = GST_COLOR_BALANCE_CHANNEL(item->data)->label;
        for (const char* wanted : {"BRIGHTNESS", "CONTRAST", "HUE", "SATURATION"}) {
            // A channel counts once for each wanted name its label contains; four matches in all
            // are needed.
            if (label.find(wanted) != std::string_view::npos) {
                ++found;
            }
        }
    }
    return found >= 4;
}

// The sink opens its display on the way to READY.
WindowSink probe(const char* factory) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element) {
        GST_INFO("%s is not installed", factory);
        return {};
    }
    // The floating reference is sunk, so the element is owned here and released on every return.
    GstPtr<GstElement> owned(GST_ELEMENT(gst_object_ref_sink(element)));
    if (gst_element_set_state(element, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        GST_INFO("%s cannot open the display", factory);
        gst_element_set_state(element, GST_STATE_NULL);
        return {};
    }
    const bool balance = hasPictureControls(element);
    // The sink comes back in the NULL state, its display closed again until the pipeline starts
    // it.
    gst_element_set_state(element, GST_STATE_NULL);
    return {std::move(owned), balance};
}

}  // namespace

WindowSink makeWindowSink(WindowSinkKind kind) {
    if (!std::getenv("DISPLAY") || !X11Display::available()) {
        GST_INFO("no display: no %s", factoryOf(kind));
        return {};
    }
    X11InputPin::hold();
    WindowSink sink = probe(factoryOf(kind));
    // Only XVideo has a fallback; a missing OpenGL or XImage sink yields an empty result.
    if (!sink.element && kind == WindowSinkKind::XVideo) {
        GST_INFO("no XVideo; drawing with ximagesink");
        sink = probe(factoryOf(WindowSinkKind::XImage));
    }
    return sink;
}

}  // namespace nerla
