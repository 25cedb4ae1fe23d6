/*
 * Holds two fixed tables that pair caps strings with the libavcodec codec each one stands for.
 * decoderSinkCaps merges one kind's strings into a single caps for a pad template. codecForCaps
 * returns the first entry whose caps contain the given caps. Strings are parsed again on every
 * call; nothing is cached.
 */
#include "codec/codec_table.h"

#include <span>

#include "frame/gst_ptr.h"

namespace nerla {
namespace {

// Parsed streams only: the parsers in front give whole access units and the
// decoder's configuration (codec_data) in the caps.
constexpr CodecEntry kVideo[] = {
    {"video/x-h264, stream-format=(string){avc,avc3,byte-stream}, alignment=(string)au",
     AV_CODEC_ID_H264},
    {"video/x-h265, stream-format=(string){hvc1,hev1,byte-stream}, alignment=(string)au",
     AV_CODEC_ID_HEVC},
    {"video/mpeg, mpegversion=(int)2, systemstream=(boolean)false, parsed=(boolean)true",
     AV_CODEC_ID_MPEG2VIDEO},
    {"video/mpeg, mpegversion=(int)1, systemstream=(boolean)false, parsed=(boolean)true",
     AV_CODEC_ID_MPEG1VIDEO},
    {"video/mpeg, mpegversion=(int)4, systemstream=(boolean)false, parsed=(boolean)true",
     AV_CODEC_ID_MPEG4},
};

// AAC is accepted as MPEG version 2 or 4, raw or ADTS.
constexpr CodecEntry kAudio[] = {
    {"audio/mpeg, mpegversion=(int){2,4}, stream-format=(string){raw,adts}", AV_CODEC_ID_AAC},
    {"audio/x-ac3", AV_CODEC_ID_AC3},
    {"audio/x-eac3", AV_CODEC_ID_EAC3},
};

// Any kind other than Video gets the audio table.
std::span<const CodecEntry> entriesOf(CodecKind kind) {
    if (kind == CodecKind::Video) {
        return kVideo;
    }
    return kAudio;
}

}  // namespace

GstCaps* decoderSinkCaps(CodecKind kind) {
    // gst_caps_merge takes both arguments and returns the merged caps; the caller owns the result.
    GstCaps* all = gst_caps_new_empty();
    for (const CodecEntry& entry : entriesOf(kind)) {
        all = gst_caps_merge(all, gst_caps_from_string(entry.caps));
    }
    return all;
}

std::optional<AVCodecID> codecForCaps(CodecKind kind, const GstCaps* caps) {
    // Empty caps would be a subset of any entry, so they are turned away here first.
    if (!caps || gst_caps_is_empty(caps)) {
        return std::nullopt;
    }
    for (const CodecEntry& entry : entriesOf(kind)) {
        const CapsPtr accepted(gst_caps_from_string(entry.caps));
        // Caps must fit entirely: "video/x-h264, stream-format=avc, alignment=au" gives H264,
        // while alignment=nal fits no entry. Table order decides between entries that both fit.
        if (gst_caps_is_subset(caps, accepted.get())) {
            return entry.codec;
        }
    }
    return std::nullopt;
}

}  // namespace nerla
