/*
 * Builds the element messages that renderers post: an empty repaint structure, and a video size
 * with integer width and height; the caller posts them.
 */
#include "frame/graph_messages.h"

namespace nerla {

GstMessage* newRepaintMessage(GstObject* source) {
    return gst_message_new_element(source, gst_structure_new_empty(kRepaintMessage));
}

GstMessage* newVideoSizeMessage(GstObject* source, int width, int height) {
    return gst_message_new_element(
        source, gst_structure_new(kVideoSizeMessage, "width", G_TYPE_INT, width, "height",
                                  G_TYPE_INT, height, nullptr));
}

}  // namespace nerla
