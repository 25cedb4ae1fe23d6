// The host's editor for a filter's settings (the property frame of a filter).
#pragma once

#include <gst/gst.h>

#include "nerla.h"

namespace nerla {

// Shows `filter`'s settings through the host's hook and returns when the
// host's editor is closed; false when no hook is installed.
bool showPropertyPage(GstElement* filter, NerlaWindow parent);

}  // namespace nerla
