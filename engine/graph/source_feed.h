// Feeds a medium from its source (a urisourcebin) into the engine's
// decodebin3, and watches its elementary streams: the source's own pads when
// it demuxes, else those of the parsebin decodebin3 makes for the byte stream.
//
// decodebin3 of GStreamer 1.22.0 never answers a medium whose streams all
// end before carrying any data (a Matroska file cut after its headers): it
// drops the end of a parsebin stream not linked yet (parse_chain_output_probe
// in gstdecodebin3-parse.c, "No peer, what should we do ?"; still so in later
// sources), exposes nothing and posts neither an error nor an end of stream,
// so the pipeline never prerolls. No upstream report found as of 2026-12-13.
// The feed sees every stream's end and, when none of them carried a buffer,
// posts a stream error from the decoder at once. A stream that has ended
// takes no new start before a flush (see holdEnd in the source), and the
// streams of a demuxing source end together (see endTogether); their data
// waits for their stream collection (collection_first.h).
#pragma once

#include <gst/gst.h>

namespace nerla {

// Links what `source` exposes, now and later, to `decoder` and watches the
// streams; both are in the same bin, and `source`'s "parse-streams" is set.
// The watch lives with both.
void feedDecoder(GstElement* source, GstElement* decoder);

}  // namespace nerla
