/*
 * Turns a decoded libav audio frame into GStreamer raw audio. outputFormatOf checks the frame,
 * maps its sample format and channel layout to a GstAudioInfo, and works out the sourceChannel
 * order that puts channels in GStreamer's position order. interleave then uses that order, the
 * planar flag and the sample size to copy samples into one packed buffer, and outputSize gives how
 * many bytes it writes, so the caller sizes the buffer with it. sameAs compares all four fields,
 * because two frames with equal GstAudioInfo can still need different copying.
 */
#include "codec/audio_output_format.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace nerla {
namespace {

// outputFormatOf refuses frames with more channels than this, and channelPositions leaves them
// unpositioned.
constexpr int kMaxChannels = 64;  // GStreamer's positions fit a 64-bit mask

// Ids not listed give INVALID, and then channelPositions drops positions for the whole layout.
// STEREO_LEFT/RIGHT share the front positions, so a layout holding both pairs has duplicates,
// which the validity check in channelPositions rejects.
GstAudioChannelPosition positionOf(int channel) {
    switch (channel) {
        case AV_CHAN_FRONT_LEFT:
        case AV_CHAN_STEREO_LEFT:
            return GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT;
        case AV_CHAN_FRONT_RIGHT:
        case AV_CHAN_STEREO_RIGHT:
            return GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT;
        case AV_CHAN_FRONT_CENTER:
            return GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER;
        case AV_CHAN_LOW_FREQUENCY:
            return GST_AUDIO_CHANNEL_POSITION_LFE1;
        case AV_CHAN_BACK_LEFT:
            return GST_AUDIO_CHANNEL_POSITION_REAR_LEFT;
        case AV_CHAN_BACK_RIGHT:
            return GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT;
        case AV_CHAN_FRONT_LEFT_OF_CENTER:
            return GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER;
        case AV_CHAN_FRONT_RIGHT_OF_CENTER:
            return GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER;
        case AV_CHAN_BACK_CENTER:
            return GST_AUDIO_CHANNEL_POSITION_REAR_CENTER;
        case AV_CHAN_SIDE_LEFT:
            return GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT;
        case AV_CHAN_SIDE_RIGHT:
            return GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT;
        case AV_CHAN_TOP_CENTER:
            return GST_AUDIO_CHANNEL_POSITION_TOP_CENTER;
        case AV_CHAN_TOP_FRONT_LEFT:
            return GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_LEFT;
        case AV_CHAN_TOP_FRONT_CENTER:
            return GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_CENTER;
        case AV_CHAN_TOP_FRONT_RIGHT:
            return GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_RIGHT;
        case AV_CHAN_TOP_BACK_LEFT:
            return GST_AUDIO_CHANNEL_POSITION_TOP_REAR_LEFT;
        case AV_CHAN_TOP_BACK_CENTER:
            return GST_AUDIO_CHANNEL_POSITION_TOP_REAR_CENTER;
        case AV_CHAN_TOP_BACK_RIGHT:
            return GST_AUDIO_CHANNEL_POSITION_TOP_REAR_RIGHT;
        case AV_CHAN_WIDE_LEFT:
            return GST_AUDIO_CHANNEL_POSITION_WIDE_LEFT;
        case AV_CHAN_WIDE_RIGHT:
            return GST_AUDIO_CHANNEL_POSITION_WIDE_RIGHT;
        case AV_CHAN_SURROUND_DIRECT_LEFT:
            return GST_AUDIO_CHANNEL_POSITION_SURROUND_LEFT;
        case AV_CHAN_SURROUND_DIRECT_RIGHT:
            return GST_AUDIO_CHANNEL_POSITION_SURROUND_RIGHT;
        case AV_CHAN_LOW_FREQUENCY_2:
            return GST_AUDIO_CHANNEL_POSITION_LFE2;
        case AV_CHAN_TOP_SIDE_LEFT:
            return GST_AUDIO_CHANNEL_POSITION_TOP_SIDE_LEFT;
        case AV_CHAN_TOP_SIDE_RIGHT:
            return GST_AUDIO_CHANNEL_POSITION_TOP_SIDE_RIGHT;
        case AV_CHAN_BOTTOM_FRONT_CENTER:
            return GST_AUDIO_CHANNEL_POSITION_BOTTOM_FRONT_CENTER;
        case AV_CHAN_BOTTOM_FRONT_LEFT:
            return GST_AUDIO_CHANNEL_POSITION_BOTTOM_FRONT_LEFT;
        case AV_CHAN_BOTTOM_FRONT_RIGHT:
            return GST_AUDIO_CHANNEL_POSITION_BOTTOM_FRONT_RIGHT;
        default:
            return GST_AUDIO_CHANNEL_POSITION_INVALID;
    }
}

// libav's channel at each index of the layout.
std::vector<int> channelsOf(const AVChannelLayout& layout) {
    // An empty result means "no usable per-index list", and channelPositions treats that as its
    // fallback case.
    std::vector<int> channels;
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
        // One channel per set bit, lowest first.
        for (int bit = 0; bit < 64 && static_cast<int>(channels.size()) < layout.nb_channels;
             ++bit) {
            // In native order the bit index is the channel id: a mask with bits 0, 1 and 3 set and
            // nb_channels 3 gives {0, 1, 3}. Set bits beyond nb_channels are ignored because the
            // loop stops early.
            if (layout.u.mask & (uint64_t{1} << bit)) {
                channels.push_back(bit);
            }
        }
        // A mask with fewer set bits than nb_channels cannot name every index, so nothing is
        // returned.
        if (static_cast<int>(channels.size()) != layout.nb_channels) {
            channels.clear();
        }
    } else if (layout.order == AV_CHANNEL_ORDER_CUSTOM && layout.u.map) {
        for (int i = 0; i < layout.nb_channels; ++i) {
            channels.push_back(layout.u.map[i].id);
        }
    }
    return channels;
}

// A negative count gives an empty vector.
std::vector<GstAudioChannelPosition> unpositioned(int count) {
    return std::vector<GstAudioChannelPosition>(static_cast<size_t>(std::max(count, 0)),
                                                GST_AUDIO_CHANNEL_POSITION_NONE);
}

// GStreamer's usual positions for a count of 1 to 8 channels without a
// layout; unpositioned beyond.
std::vector<GstAudioChannelPosition> defaultPositions(int count) {
    // A count of 0 gives an empty vector and a zero mask, and nothing is written.
    std::vector<GstAudioChannelPosition> positions = unpositioned(count);
    const guint64 mask = count > 0 ? gst_audio_channel_get_fallback_mask(count) : 0;
    if (count == 1) {
        positions[0] = GST_AUDIO_CHANNEL_POSITION_MONO;
    } else if (mask && !gst_audio_channel_positions_from_mask(count, mask, positions.data())) {
        // Back to all NONE after a failed conversion.
        positions = unpositioned(count);
    }
    return positions;
}

// Sample only fixes the width; values are copied bit for bit, so float data moves as uint32_t or
// uint64_t. Output slot j always takes source channel sourceChannel[j].
template <typename Sample>
void interleaveAs(const AVFrame& frame, const AudioOutputFormat& format, uint8_t* into) {
    const size_t channels = format.sourceChannel.size();
    const size_t samples = static_cast<size_t>(frame.nb_samples);
    auto* out = reinterpret_cast<Sample*>(into);
    if (format.planar) {
        for (size_t j = 0; j < channels; ++j) {
            const auto* plane =
                reinterpret_cast<const Sample*>(frame.extended_data[format.sourceChannel[j]]);
            for (size_t s = 0; s < samples; ++s) {
                // Planar: each output channel is read from the plane of its source channel.
                out[s * channels + j] = plane[s];
            }
        }
        return;
    }
    const auto* in = reinterpret_cast<const Sample*>(frame.extended_data[0]);
    for (size_t s = 0; s < samples; ++s) {
        for (size_t j = 0; j < channels; ++j) {
            // Packed: channels are reordered within each sample frame. With 2 channels and
            // sourceChannel {1, 0}, out[2s] = in[2s+1] and out[2s+1] = in[2s].
            out[s * channels + j] = in[s * channels + static_cast<size_t>(format.sourceChannel[j])];
        }
    }
}

// An empty order counts as identity.
bool identity(const std::vector<int>& order) {
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Two formats with the same caps but different libav order, planarity or sample size copy
// differently, so these fields are compared as well.
bool AudioOutputFormat::sameAs(const AudioOutputFormat& other) const {
    return gst_audio_info_is_equal(&info, &other.info) && sourceChannel == other.sourceChannel &&
           planar == other.planar && bytesPerSample == other.bytesPerSample;
}

// For example, 1024 samples × 6 channels × 4 bytes gives 24576 bytes.
size_t AudioOutputFormat::outputSize(const AVFrame& frame) const {
    return static_cast<size_t>(frame.nb_samples) * sourceChannel.size() *
           static_cast<size_t>(bytesPerSample);
}

// Planar and packed forms map to the same GStreamer format because the output is always
// interleaved; planarity is kept in AudioOutputFormat::planar.
GstAudioFormat gstAudioFormat(AVSampleFormat format) {
    switch (format) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P:
            return GST_AUDIO_FORMAT_U8;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
            return GST_AUDIO_FORMAT_S16;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
            return GST_AUDIO_FORMAT_S32;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
            return GST_AUDIO_FORMAT_F32;
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_DBLP:
            return GST_AUDIO_FORMAT_F64;
        default:
            return GST_AUDIO_FORMAT_UNKNOWN;
    }
}

std::vector<GstAudioChannelPosition> channelPositions(const AVChannelLayout& layout) {
    const int count = layout.nb_channels;
    // A count out of range gets no positions at all, whatever the layout says.
    if (count <= 0 || count > kMaxChannels) {
        return unpositioned(count);
    }
    const std::vector<int> channels = channelsOf(layout);
    if (channels.empty()) {
        // With no per-channel list, only an unspecified order falls back to GStreamer's defaults
        // for the count.
        return layout.order == AV_CHANNEL_ORDER_UNSPEC ? defaultPositions(count)
                                                       : unpositioned(count);
    }
    if (count == 1) {
        // A single channel is MONO whatever libav calls it.
        return {GST_AUDIO_CHANNEL_POSITION_MONO};
    }
    std::vector<GstAudioChannelPosition> positions;
    for (const int channel : channels) {
        positions.push_back(positionOf(channel));
        if (positions.back() == GST_AUDIO_CHANNEL_POSITION_INVALID) {
            return unpositioned(count);
        }
    }
    // FALSE does not require GStreamer's order; positions must still be distinct, so duplicates
    // fail.
    if (!gst_audio_check_valid_channel_positions(positions.data(), count, FALSE)) {
        return unpositioned(count);
    }
    return positions;
}

std::optional<AudioOutputFormat> outputFormatOf(const Libav& api, const AVFrame& frame) {
    const auto sampleFormat = static_cast<AVSampleFormat>(frame.format);
    const GstAudioFormat format = gstAudioFormat(sampleFormat);
    // The checks below guarantee at least one channel, so positions[0] further down exists.
    const int channels = frame.ch_layout.nb_channels;
    if (format == GST_AUDIO_FORMAT_UNKNOWN || channels <= 0 || channels > kMaxChannels ||
        frame.sample_rate <= 0 || frame.nb_samples <= 0 || !frame.extended_data) {
        return std::nullopt;
    }
    AudioOutputFormat output;
    output.planar = api.av_sample_fmt_is_planar(sampleFormat) != 0;
    output.bytesPerSample = api.av_get_bytes_per_sample(sampleFormat);
    // Bytes that plane 0 must hold: nb_samples × bytes per sample, times the channel count when
    // packed. For 1024 float samples in stereo that is 4096 planar or 8192 packed. A smaller
    // linesize is rejected, so interleave never reads past the frame's data.
    const size_t lineBytes = static_cast<size_t>(frame.nb_samples) *
                             static_cast<size_t>(output.bytesPerSample) *
                             static_cast<size_t>(output.planar ? 1 : channels);
    if (frame.linesize[0] < 0 || static_cast<size_t>(frame.linesize[0]) < lineBytes) {
        return std::nullopt;
    }
    // GStreamer orders positioned channels by position; libav's order maps
    // onto it.
    std::vector<GstAudioChannelPosition> positions = channelPositions(frame.ch_layout);
    output.sourceChannel.resize(static_cast<size_t>(channels));
    // Starts with libav's order, which is kept as it is when the channels are unpositioned.
    std::iota(output.sourceChannel.begin(), output.sourceChannel.end(), 0);
    // channelPositions returns either all NONE or every channel positioned, so checking the first
    // entry is enough.
    if (positions[0] != GST_AUDIO_CHANNEL_POSITION_NONE) {
        // Sorts source indices by position value. A custom layout {front right, front left} gives
        // sourceChannel {1, 0}, and the ordered positions become {FRONT_LEFT, FRONT_RIGHT}.
        std::stable_sort(output.sourceChannel.begin(), output.sourceChannel.end(),
                         [&](int a, int b) { return positions[a] < positions[b]; });
        std::vector<GstAudioChannelPosition> ordered;
        for (const int source : output.sourceChannel) {
            ordered.push_back(positions[source]);
        }
        positions = std::move(ordered);
    }
    // The info gets the positions in output order, matching what interleave writes.
    gst_audio_info_set_format(&output.info, format, frame.sample_rate, channels, positions.data());
    if (!GST_AUDIO_INFO_IS_VALID(&output.info)) {
        return std::nullopt;
    }
    return output;
}

void interleave(const AVFrame& frame, const AudioOutputFormat& format, uint8_t* into) {
    // Packed data already in order is copied whole in one memcpy.
    if (!format.planar && identity(format.sourceChannel)) {
        std::memcpy(into, frame.extended_data[0], format.outputSize(frame));
        return;
    }
    // Each sample width is copied through an unsigned type of that width.
    switch (format.bytesPerSample) {
        case 1:
            interleaveAs<uint8_t>(frame, format, into);
            break;
        case 2:
            interleaveAs<uint16_t>(frame, format, into);
            break;
        case 4:
            interleaveAs<uint32_t>(frame, format, into);
            break;
        case 8:
            interleaveAs<uint64_t>(frame, format, into);
            break;
        default:
            break;
    }
}

}  // namespace nerla
