/*
 * Translates a bus message into a GraphEvent. End of stream becomes Complete, and the named
 * element messages become Repaint or VideoSizeChanged. The pipeline's own arrival at a settled
 * PAUSED becomes Paused, and resource errors posted by sink elements become DeviceLost. Every
 * other message gives a default GraphEvent.
 */
#include "graph/graph_events.h"

#include "frame/gst_ptr.h"

namespace nerla {
namespace {

uintptr_t packSize(int width, int height) {
    // Width goes in the low 16 bits and height in the next 16, each masked to 16 bits: 1920x1080
    // gives 0x780 | 0x438 << 16 = 0x04380780.
    return (static_cast<uintptr_t>(width) & 0xFFFF) |
           ((static_cast<uintptr_t>(height) & 0xFFFF) << 16);
}

bool fromSink(GstMessage* message) {
    GstObject* source = GST_MESSAGE_SRC(message);
    // Only an element flagged as a sink counts; a pad or a non-sink bin gives false.
    return source && GST_IS_ELEMENT(source) &&
           GST_OBJECT_FLAG_IS_SET(source, GST_ELEMENT_FLAG_SINK);
}

}  // namespace

GraphEvent graphEventOf(GstMessage* message, GstPipeline* pipeline) {
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            return {GraphEventCode::Complete, 0};
        case GST_MESSAGE_ELEMENT: {
            const GstStructure* s = gst_message_get_structure(message);
            if (gst_structure_has_name(s, kRepaintMessage)) {
                return {GraphEventCode::Repaint, 0};
            }
            int width = 0;
            int height = 0;
            // The size event is raised only when both int fields are present.
            if (gst_structure_has_name(s, kVideoSizeMessage) &&
                gst_structure_get_int(s, "width", &width) &&
                gst_structure_get_int(s, "height", &height)) {
                return {GraphEventCode::VideoSizeChanged, packSize(width, height)};
            }
            return {};
        }
        case GST_MESSAGE_STATE_CHANGED: {
            // State changes of child elements are ignored.
            if (GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline)) {
                return {};
            }
            GstState now = GST_STATE_VOID_PENDING;
            GstState pending = GST_STATE_VOID_PENDING;
            gst_message_parse_state_changed(message, nullptr, &now, &pending);
            // A pass through PAUSED on the way to PLAYING has PLAYING pending, so it gives no
            // event.
            if (now == GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING) {
                return {GraphEventCode::Paused, 0};
            }
            return {};
        }
        case GST_MESSAGE_ERROR: {
            // A sink losing its device (sound server gone, GL context lost).
            GError* raw = nullptr;
            gst_message_parse_error(message, &raw, nullptr);
            const ErrorPtr error(raw);
            // Other error domains, and resource errors from elements that are not sinks, give a
            // default event.
            const bool lost = error && error->domain == GST_RESOURCE_ERROR && fromSink(message);
            return lost ? GraphEvent{GraphEventCode::DeviceLost, 0} : GraphEvent{};
        }
        default:
            return {};
    }
}

}  // namespace nerla
