// Decoded libav frames as GStreamer raw audio: formats, channel positions,
// GStreamer's channel order and interleaving, on frames built by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/audio_output_format.h"

namespace nerla {
namespace {

using Positions = std::vector<GstAudioChannelPosition>;
// Short names for GStreamer's positions, so each expected position list in the cases below fits on
// one line.
constexpr auto FL = GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT;
constexpr auto FR = GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT;
constexpr auto FC = GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER;
constexpr auto LFE = GST_AUDIO_CHANNEL_POSITION_LFE1;
constexpr auto RL = GST_AUDIO_CHANNEL_POSITION_REAR_LEFT;
constexpr auto RR = GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT;
constexpr auto SL = GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT;
constexpr auto SR = GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT;
constexpr auto TFL = GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_LEFT;
constexpr auto TFC = GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_CENTER;
constexpr auto TFR = GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_RIGHT;
constexpr auto MONO = GST_AUDIO_CHANNEL_POSITION_MONO;
constexpr auto NONE = GST_AUDIO_CHANNEL_POSITION_NONE;

// Builds a native-order layout from a libav channel mask; the channel count is the number of set
// bits, so AV_CH_LAYOUT_STEREO, with two bits set, gives nb_channels 2.
AVChannelLayout nativeLayout(uint64_t mask) {
    AVChannelLayout layout{};
    layout.order = AV_CHANNEL_ORDER_NATIVE;
    layout.nb_channels = __builtin_popcountll(mask);
    layout.u.mask = mask;
    return layout;
}

// An unspecified-order layout carries only a count, so channelPositions has to choose positions
// from the count alone.
AVChannelLayout unspecifiedLayout(int channels) {
    AVChannelLayout layout{};
    layout.order = AV_CHANNEL_ORDER_UNSPEC;
    layout.nb_channels = channels;
    return layout;
}

// A custom layout over `map`, which must outlive it.
AVChannelLayout customLayout(std::vector<AVChannelCustom>& map) {
    // nb_channels comes from the vector's size and u.map points into its buffer, so the vector
    // must not be resized while the layout is in use.
    AVChannelLayout layout{};
    layout.order = AV_CHANNEL_ORDER_CUSTOM;
    layout.nb_channels = static_cast<int>(map.size());
    layout.u.map = map.data();
    return layout;
}

// Sets only each entry's channel id; value initialisation leaves every other field of an entry at
// zero.
std::vector<AVChannelCustom> customMap(std::initializer_list<AVChannel> channels) {
    std::vector<AVChannelCustom> map;
    for (const AVChannel channel : channels) {
        AVChannelCustom entry{};
        entry.id = channel;
        map.push_back(entry);
    }
    return map;
}

// The planar and packed variants of one sample type map to the same GStreamer format. Types
// GStreamer is not given here, 64-bit integers and NONE, give GST_AUDIO_FORMAT_UNKNOWN.
TEST(AudioOutputFormat, SampleFormatsMapToGstreamersOrNone) {
    const struct {
        AVSampleFormat libav;
        GstAudioFormat gstreamer;
    } cases[] = {
        {AV_SAMPLE_FMT_FLTP, GST_AUDIO_FORMAT_F32},
        {AV_SAMPLE_FMT_FLT, GST_AUDIO_FORMAT_F32},
        {AV_SAMPLE_FMT_S16P, GST_AUDIO_FORMAT_S16},
        {AV_SAMPLE_FMT_S16, GST_AUDIO_FORMAT_S16},
        {AV_SAMPLE_FMT_S32P, GST_AUDIO_FORMAT_S32},
        {AV_SAMPLE_FMT_U8P, GST_AUDIO_FORMAT_U8},
        {AV_SAMPLE_FMT_DBLP, GST_AUDIO_FORMAT_F64},
        {AV_SAMPLE_FMT_S64, GST_AUDIO_FORMAT_UNKNOWN},
        {AV_SAMPLE_FMT_NONE, GST_AUDIO_FORMAT_UNKNOWN},
    };
    for (const auto& c : cases) {
        // Streaming c.libav labels a failure with the enum value of the format that failed.
        EXPECT_EQ(gstAudioFormat(c.libav), c.gstreamer) << c.libav;
    }
}

TEST(AudioOutputFormat, ChannelPositionsFollowTheLayout) {
    // The custom maps are declared before the table because customLayout keeps pointers into them,
    // so they must stay alive through the whole loop.
    auto reversed = customMap({AV_CHAN_FRONT_RIGHT, AV_CHAN_FRONT_LEFT});
    auto twice = customMap({AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_LEFT});
    auto unknown = customMap({AV_CHAN_FRONT_LEFT, AV_CHAN_UNKNOWN});
    // A repeated channel, or one without a position, turns every position into NONE, not only the
    // bad one. Unspecified counts of 1, 2 and 6 get default positions, while 10 gets all NONE.
    const struct {
        const char* name;
        AVChannelLayout layout;
        Positions expected;
    } cases[] = {
        {"stereo", nativeLayout(AV_CH_LAYOUT_STEREO), {FL, FR}},
        {"mono", nativeLayout(AV_CH_LAYOUT_MONO), {MONO}},
        {"5.1 (side)", nativeLayout(AV_CH_LAYOUT_5POINT1), {FL, FR, FC, LFE, SL, SR}},
        {"5.1 (back)", nativeLayout(AV_CH_LAYOUT_5POINT1_BACK), {FL, FR, FC, LFE, RL, RR}},
        {"custom, right first", customLayout(reversed), {FR, FL}},
        {"custom, one channel twice", customLayout(twice), {NONE, NONE}},
        {"custom, a channel without position", customLayout(unknown), {NONE, NONE}},
        {"1 channel, no layout", unspecifiedLayout(1), {MONO}},
        {"2 channels, no layout", unspecifiedLayout(2), {FL, FR}},
        {"6 channels, no layout", unspecifiedLayout(6), {FL, FR, FC, LFE, RL, RR}},
        {"10 channels, no layout", unspecifiedLayout(10), Positions(10, NONE)},
    };
    // The case name labels which row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(channelPositions(c.layout), c.expected) << c.name;
    }
}

// Fixture for tests that need outputFormatOf, which takes a Libav. When libav() yields null, each
// test is skipped rather than failed.
class FrameFormat : public ::testing::Test {
  protected:
    void SetUp() override {
        api_ = libav();
        if (!api_) {
            GTEST_SKIP() << "libavcodec is not installed";
        }
    }

    // A frame over `planes` (one per channel when planar, else one).
    static AVFrame frameOver(std::vector<std::vector<uint8_t>>& planes, AVSampleFormat format,
                             AVChannelLayout layout, int samples, int rate = 48000) {
        // Value-initialised, so every field not set below, such as linesize entries past the
        // first, stays zero.
        AVFrame frame{};
        frame.format = format;
        frame.ch_layout = layout;
        frame.nb_samples = samples;
        frame.sample_rate = rate;
        // Only AV_NUM_DATA_POINTERS planes fit in data. A test that needs more sets extended_data
        // itself, as UnpositionedChannelsKeepLibavsOrder does.
        for (size_t i = 0; i < planes.size() && i < AV_NUM_DATA_POINTERS; ++i) {
            frame.data[i] = planes[i].data();
        }
        // Only linesize[0] is set, from the first plane's byte count; for planar audio it stands
        // for every plane. Three floats, for example, give 12.
        frame.linesize[0] = static_cast<int>(planes[0].size());
        // Points extended_data at data, so code that reads plane pointers from extended_data finds
        // the same planes.
        frame.extended_data = frame.data;
        return frame;
    }

    template <typename Sample>
    static std::vector<uint8_t> bytesOf(std::initializer_list<Sample> samples) {
        // Copies the samples' bytes in native byte order; bytesOf<float>({1.f, 2.f, 3.f}), for
        // example, gives 12 bytes.
        std::vector<uint8_t> bytes(samples.size() * sizeof(Sample));
        std::memcpy(bytes.data(), std::data(samples), bytes.size());
        return bytes;
    }

    template <typename Sample>
    static std::vector<Sample> interleaved(const AVFrame& frame, const AudioOutputFormat& format) {
        // Sized by outputSize and prefilled with 0xAA, so any byte that interleave leaves
        // unwritten shows up as a wrong sample instead of a zero that could happen to match.
        std::vector<uint8_t> out(format.outputSize(frame), 0xAA);
        interleave(frame, format, out.data());
        // Reads the output bytes back as Sample values for comparison with the expected lists.
        std::vector<Sample> samples(out.size() / sizeof(Sample));
        std::memcpy(samples.data(), out.data(), out.size());
        return samples;
    }

    static Positions positionsOf(const AudioOutputFormat& format) {
        const GstAudioInfo& info = format.info;
        // Copies the first GST_AUDIO_INFO_CHANNELS entries of info.position: the positions the
        // format assigns, in output order.
        return Positions(info.position, info.position + GST_AUDIO_INFO_CHANNELS(&info));
    }

    // Set in SetUp, and null only when the test is skipped, so each test body can dereference it.
    const Libav* api_ = nullptr;
};

// The format takes its rate and channel count from the frame. Interleaving alternates the planes
// sample by sample: left 1, right -1, left 2, and so on.
TEST_F(FrameFormat, PlanarFloatIsInterleaved) {
    std::vector<std::vector<uint8_t>> planes = {bytesOf<float>({1.f, 2.f, 3.f}),
                                                bytesOf<float>({-1.f, -2.f, -3.f})};
    const AVFrame frame =
        frameOver(planes, AV_SAMPLE_FMT_FLTP, nativeLayout(AV_CH_LAYOUT_STEREO), 3, 44100);
    const auto format = outputFormatOf(*api_, frame);
    ASSERT_TRUE(format);
    EXPECT_EQ(GST_AUDIO_INFO_FORMAT(&format->info), GST_AUDIO_FORMAT_F32);
    EXPECT_EQ(GST_AUDIO_INFO_RATE(&format->info), 44100);
    EXPECT_EQ(GST_AUDIO_INFO_CHANNELS(&format->info), 2);
    EXPECT_EQ(positionsOf(*format), (Positions{FL, FR}));
    EXPECT_EQ(interleaved<float>(frame, *format),
              (std::vector<float>{1.f, -1.f, 2.f, -2.f, 3.f, -3.f}));
}

// GStreamer orders the top front channels left, right, centre; libav left,
// centre, right.
TEST_F(FrameFormat, ChannelsComeInGstreamersOrder) {
    // Stereo plus three top-front channels makes five mask bits and so five planes. In libav's
    // native order the top channels come as TFL, TFC, TFR.
    const uint64_t mask =
        AV_CH_LAYOUT_STEREO | AV_CH_TOP_FRONT_LEFT | AV_CH_TOP_FRONT_CENTER | AV_CH_TOP_FRONT_RIGHT;
    std::vector<std::vector<uint8_t>> planes;
    // Channel c holds the samples c*10 and c*10+1, so each output value shows which channel and
    // which sample it came from.
    for (int32_t channel = 0; channel < 5; ++channel) {
        planes.push_back(bytesOf<int32_t>({channel * 10, channel * 10 + 1}));
    }
    const AVFrame planar = frameOver(planes, AV_SAMPLE_FMT_S32P, nativeLayout(mask), 2);
    const auto format = outputFormatOf(*api_, planar);
    ASSERT_TRUE(format);
    EXPECT_EQ(GST_AUDIO_INFO_FORMAT(&format->info), GST_AUDIO_FORMAT_S32);
    EXPECT_EQ(positionsOf(*format), (Positions{FL, FR, TFL, TFR, TFC}));
    // In GStreamer's order TFR (40) comes before TFC (30), so each output sample frame reads 0,
    // 10, 20, 40, 30.
    EXPECT_EQ(interleaved<int32_t>(planar, *format),
              (std::vector<int32_t>{0, 10, 20, 40, 30, 1, 11, 21, 41, 31}));

    // Packed samples are reordered the same way.
    std::vector<std::vector<uint8_t>> packed = {
        bytesOf<int16_t>({0, 10, 20, 30, 40, 1, 11, 21, 31, 41})};
    // One packed S16 plane holds both sample frames in libav's order; the reorder happens within
    // each group of five samples.
    const AVFrame frame = frameOver(packed, AV_SAMPLE_FMT_S16, nativeLayout(mask), 2);
    const auto packedFormat = outputFormatOf(*api_, frame);
    ASSERT_TRUE(packedFormat);
    EXPECT_EQ(interleaved<int16_t>(frame, *packedFormat),
              (std::vector<int16_t>{0, 10, 20, 40, 30, 1, 11, 21, 41, 31}));
}

// Packed stereo already in GStreamer's order comes out unchanged. A custom map with right first
// instead gets positions FL, FR and has the samples of each pair swapped.
TEST_F(FrameFormat, PackedInGstreamersOrderIsCopied) {
    auto reversed = customMap({AV_CHAN_FRONT_RIGHT, AV_CHAN_FRONT_LEFT});
    std::vector<std::vector<uint8_t>> same = {bytesOf<int16_t>({1, 2, 3, 4})};
    const AVFrame inOrder =
        frameOver(same, AV_SAMPLE_FMT_S16, nativeLayout(AV_CH_LAYOUT_STEREO), 2);
    const auto format = outputFormatOf(*api_, inOrder);
    ASSERT_TRUE(format);
    EXPECT_EQ(interleaved<int16_t>(inOrder, *format), (std::vector<int16_t>{1, 2, 3, 4}));

    std::vector<std::vector<uint8_t>> swapped = {bytesOf<int16_t>({1, 2, 3, 4})};
    const AVFrame rightFirst = frameOver(swapped, AV_SAMPLE_FMT_S16, customLayout(reversed), 2);
    const auto swappedFormat = outputFormatOf(*api_, rightFirst);
    ASSERT_TRUE(swappedFormat);
    // Positions are reported in GStreamer's order, not the map's, so the swap shows in the samples
    // rather than in the positions.
    EXPECT_EQ(positionsOf(*swappedFormat), (Positions{FL, FR}));
    EXPECT_EQ(interleaved<int16_t>(rightFirst, *swappedFormat), (std::vector<int16_t>{2, 1, 4, 3}));
    // Both infos are stereo S16 at 48000 with positions FL, FR, yet sameAs must tell them apart,
    // so it also reflects the source channel order.
    EXPECT_FALSE(format->sameAs(*swappedFormat));
}

// Ten channels without a layout get no positions, so the output keeps libav's order. Plane c holds
// the single sample c, and the output reads 0 to 9.
TEST_F(FrameFormat, UnpositionedChannelsKeepLibavsOrder) {
    std::vector<std::vector<uint8_t>> planes;
    for (uint8_t channel = 0; channel < 10; ++channel) {
        // Each plane is one U8 sample whose value is its channel index.
        planes.push_back({channel});
    }
    const AVFrame frame = frameOver(planes, AV_SAMPLE_FMT_U8P, unspecifiedLayout(10), 1);
    // More planes than AVFrame::data holds: they are in extended_data.
    std::vector<uint8_t*> extended;
    for (auto& plane : planes) {
        extended.push_back(plane.data());
    }
    // A copy whose extended_data reaches all ten planes, while data still holds only the first
    // AV_NUM_DATA_POINTERS.
    AVFrame wide = frame;
    wide.extended_data = extended.data();
    const auto format = outputFormatOf(*api_, wide);
    ASSERT_TRUE(format);
    EXPECT_TRUE(GST_AUDIO_INFO_IS_UNPOSITIONED(&format->info));
    EXPECT_EQ(interleaved<uint8_t>(wide, *format),
              (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Every frame below should yield no format. The 64-byte plane is shared: an S16 stereo sample
// frame takes 4 bytes, so 16 samples fit and 17 do not.
TEST_F(FrameFormat, FramesGstreamerCannotCarryHaveNoFormat) {
    std::vector<std::vector<uint8_t>> planes = {std::vector<uint8_t>(64)};
    const AVChannelLayout stereo = nativeLayout(AV_CH_LAYOUT_STEREO);
    AVFrame wide = frameOver(planes, AV_SAMPLE_FMT_S64, stereo, 4);
    EXPECT_FALSE(outputFormatOf(*api_, wide)) << "64-bit integers";
    AVFrame empty = frameOver(planes, AV_SAMPLE_FMT_S16, stereo, 0);
    EXPECT_FALSE(outputFormatOf(*api_, empty)) << "no samples";
    AVFrame noRate = frameOver(planes, AV_SAMPLE_FMT_S16, stereo, 4, 0);
    EXPECT_FALSE(outputFormatOf(*api_, noRate)) << "no rate";
    AVFrame shortLine = frameOver(planes, AV_SAMPLE_FMT_S16, stereo, 17);
    EXPECT_FALSE(outputFormatOf(*api_, shortLine)) << "more samples than the line holds";
    AVFrame noChannels = frameOver(planes, AV_SAMPLE_FMT_S16, unspecifiedLayout(0), 4);
    EXPECT_FALSE(outputFormatOf(*api_, noChannels)) << "no channels";
}

// A different sample count (4 against 2) keeps the same format; only the rate, 96000 against the
// default 48000, makes another one.
TEST_F(FrameFormat, AnotherRateIsAnotherFormat) {
    // 16 bytes hold four S16 stereo sample frames, enough for every call below.
    std::vector<std::vector<uint8_t>> planes = {std::vector<uint8_t>(16)};
    const AVChannelLayout stereo = nativeLayout(AV_CH_LAYOUT_STEREO);
    const auto first = outputFormatOf(*api_, frameOver(planes, AV_SAMPLE_FMT_S16, stereo, 4));
    const auto same = outputFormatOf(*api_, frameOver(planes, AV_SAMPLE_FMT_S16, stereo, 2));
    const auto faster =
        outputFormatOf(*api_, frameOver(planes, AV_SAMPLE_FMT_S16, stereo, 4, 96000));
    ASSERT_TRUE(first && same && faster);
    EXPECT_TRUE(first->sameAs(*same));
    EXPECT_FALSE(first->sameAs(*faster));
}

}  // namespace
}  // namespace nerla
