// The compressed formats the engine decodes with libavcodec itself: their
// caps and libavcodec's codec for each. Everything else falls to the
// registry's other decoders.
#pragma once

#include <gst/gst.h>

#include <optional>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace nerla {

struct CodecEntry {
    const char* caps;
    AVCodecID codec;
};

enum class CodecKind { Video, Audio };

// The union of the kind's caps, for a sink pad template.
GstCaps* decoderSinkCaps(CodecKind kind);

// The codec of the first entry the caps fit; none when no entry does.
std::optional<AVCodecID> codecForCaps(CodecKind kind, const GstCaps* caps);

}  // namespace nerla
