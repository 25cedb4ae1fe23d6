// Whether the server behind an HTTP source serves byte ranges, read from the
// headers the source posts ("http-headers" element messages). A source whose
// server does not cannot seek: the range request fails and takes the stream
// down with it.
#pragma once

#include <gst/gst.h>

namespace nerla {

enum class ByteRanges { Unknown, Offered, Refused };

// Unknown for every other message.
ByteRanges byteRangesOf(GstMessage* message);

}  // namespace nerla
