// The raw audio a decoded libav frame becomes: GStreamer's format, rate and
// channel positions for it, and its samples interleaved in GStreamer's
// channel order.
#pragma once

#include <gst/audio/audio.h>

#include <optional>
#include <vector>

#include "codec/libav.h"

namespace nerla {

struct AudioOutputFormat {
    GstAudioInfo info;
    // Output channel j carries libav's channel sourceChannel[j].
    std::vector<int> sourceChannel;
    bool planar = false;
    int bytesPerSample = 0;

    bool sameAs(const AudioOutputFormat& other) const;
    // Bytes the frame's samples take interleaved.
    size_t outputSize(const AVFrame& frame) const;
};

// GStreamer's format for libav's; unknown for ones it has no raw format of
// (64-bit integers).
GstAudioFormat gstAudioFormat(AVSampleFormat format);

// Positions in libav's channel order for the layout; all NONE (unpositioned)
// when a channel has no GStreamer position or two share one.
std::vector<GstAudioChannelPosition> channelPositions(const AVChannelLayout& layout);

// None for frames GStreamer cannot carry (no samples, an unknown format,
// more channels than it takes).
std::optional<AudioOutputFormat> outputFormatOf(const Libav& api, const AVFrame& frame);

// Writes the frame's samples into `into` (outputSize bytes), interleaved and
// in the format's channel order.
void interleave(const AVFrame& frame, const AudioOutputFormat& format, uint8_t* into);

}  // namespace nerla
