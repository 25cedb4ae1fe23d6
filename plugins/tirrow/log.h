// The subtitle plug-in's GStreamer debug category (GST_DEBUG=tirrow:5).
#pragma once

#include <gst/gst.h>

GST_DEBUG_CATEGORY_EXTERN(tirrow_debug);

namespace tirrow {

// Starts GStreamer if the host has not and registers the category; false
// when GStreamer cannot start.
bool ensureGstreamer();

}  // namespace tirrow
