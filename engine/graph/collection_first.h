// parsebin of GStreamer 1.22 exposes a stream whose demuxer announced no
// stream collection (an MP3 file behind id3demux) by unblocking its pad
// first and only then pushing a collection of its own from the exposing
// thread (gst_parse_bin_expose in gstparsebin.c). A parser reading in pull
// mode pushes its first buffer at once: when the buffer wins, decodebin3,
// which takes a parsed stream only once it has a collection, answers
// not-linked and the parser stops the medium with "Internal data stream
// error": about one open of an MP3 file in 150 failed. No upstream report
// found as of 2026-12-14.
#pragma once

#include <gst/gst.h>

#include <chrono>

namespace nerla {

// On `pad` (a parsebin's exposed pad, from its "pad-added"): data waits
// until a stream collection has passed, at most `limit`; a pad that already
// carries one lets everything through at once.
void holdDataUntilCollection(GstPad* pad,
                             std::chrono::milliseconds limit = std::chrono::milliseconds(500));

}  // namespace nerla
