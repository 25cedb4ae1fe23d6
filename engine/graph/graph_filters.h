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

// Tells a plug-in filter the layout of the channel's pictures ("mono",
// "side-by-side", "top-bottom") when it has a "multiview-mode" setting;
// the second form tells every filter of the pipeline.
void tellMultiviewMode(GstElement* filter, const char* mode);
void tellMultiviewMode(GstBin* pipeline, const char* mode);

}  // namespace nerla
