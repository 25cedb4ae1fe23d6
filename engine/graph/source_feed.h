// Feeds a medium's elementary streams from its source (a urisourcebin that
// demuxes) into the engine's decodebin3, and watches what passes.
//
// decodebin3 of GStreamer 1.22.0 never answers a medium whose streams all
// end before carrying any data (a Matroska file cut after its headers; no
// upstream report found): it exposes nothing and posts neither an error nor
// an end of stream, so the pipeline never prerolls. The feed sees every stream's end on its own
// links and, when none of them carried a buffer, posts a stream error from the decoder at once.
#pragma once

#include <gst/gst.h>

namespace nerla {

// Links the streams `source` exposes, now and later, to `decoder` and
// watches them; both are in the same bin. The watch lives with `source`.
void feedDecoder(GstElement* source, GstElement* decoder);

}  // namespace nerla
