// The filters of a channel's graph: every element of its pipeline, each bin
// before its children, in one fixed order for counting and for lookup.
#pragma once

#include <gst/gst.h>

#include <vector>

#include "frame/gst_ptr.h"

namespace nerla {

std::vector<GstPtr<GstElement>> graphFilters(GstBin* pipeline);

// Whether the element has settings a user could change: writable properties
// of its own class (not those every element or bin has).
bool hasPropertyPages(GstElement* element);

}  // namespace nerla
