// The encoder lists over the registry, and a channel without a clock writing
// what it plays into a WAV file from its DSP callback.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "frame/guid.h"
#include "nerla.h"
#include "wait_until.h"

namespace {

// Names and class ids in the order the listing callback reports them. The two vectors grow
// together.
struct Listed {
    std::vector<std::string> names;
    std::vector<NerlaGUID> clsids;
};

// Callback for the default encoding, where name is a null-terminated char string.
void NERLA_CALL collectAnsi(const void* name, NerlaGUID clsid, void* user) {
    auto* listed = static_cast<Listed*>(user);
    listed->names.emplace_back(static_cast<const char*>(name));
    listed->clsids.push_back(clsid);
}

// Callback for the UTF-16 flag. Each char16_t unit is narrowed to one char, which keeps the text
// intact only for ASCII.
void NERLA_CALL collectUtf16(const void* name, NerlaGUID clsid, void* user) {
    auto* listed = static_cast<Listed*>(user);
    const std::u16string wide(static_cast<const char16_t*>(name));
    listed->names.emplace_back(wide.begin(), wide.end());  // the names here are ASCII
    listed->clsids.push_back(clsid);
}

using ListFn = int32_t(NERLA_CALL*)(NerlaDeviceProc, uint32_t, void*);

// Pairs a listing function with the registry filter that must yield the same encoders.
struct Kind {
    const char* name;
    ListFn list;
    GstElementFactoryListType type;
};

const Kind kKinds[] = {
    {"audio", &Nerla_GetAudioEncoders,
     GST_ELEMENT_FACTORY_TYPE_ENCODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO},
    // Not image encoders
    {"video", &Nerla_GetVideoEncoders,
     GST_ELEMENT_FACTORY_TYPE_ENCODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO},
};

// The registry's encoders of the kind, highest rank first, then by name.
std::vector<GstElementFactory*> expectedFactories(GstElementFactoryListType type) {
    // GST_RANK_NONE as the lowest rank keeps every encoder, ranked or not.
    GList* list = gst_element_factory_list_get_elements(type, GST_RANK_NONE);
    list = g_list_sort(list, reinterpret_cast<GCompareFunc>(gst_plugin_feature_rank_compare_func));
    std::vector<GstElementFactory*> factories;
    for (GList* item = list; item; item = item->next) {
        factories.push_back(GST_ELEMENT_FACTORY(item->data));
    }
    gst_plugin_feature_list_free(list);  // the registry keeps them
    return factories;
}

// Before Nerla_Init, each listing returns 0, sets NERLA_ERROR_INIT and never calls the callback.
// This needs the library not yet started in the process, and the next test frees it when done.
TEST(EncoderLists, NeedTheLibraryStarted) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Listed listed;
        EXPECT_EQ(kind.list(&collectAnsi, 0, &listed), 0);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
        EXPECT_TRUE(listed.names.empty());
    }
}

// Each listed name is the factory's long name, and each class id is factoryGuid of its factory
// name. Both are checked position by position against the registry's sorted list.
TEST(EncoderLists, RegistryEncodersByRankThenName) {
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<GstElementFactory*> expected = expectedFactories(kind.type);
        ASSERT_FALSE(expected.empty());  // the fixtures are made with such encoders
        Listed ansi;
        // The return value is the number of encoders, which here must equal the registry's count.
        ASSERT_EQ(kind.list(&collectAnsi, 0, &ansi), static_cast<int32_t>(expected.size()));
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
        ASSERT_EQ(ansi.names.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const char* factoryName = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(expected[i]));
            EXPECT_EQ(ansi.names[i],
                      gst_element_factory_get_metadata(expected[i], GST_ELEMENT_METADATA_LONGNAME))
                << factoryName;
            const NerlaGUID clsid = nerla::factoryGuid(factoryName);
            EXPECT_EQ(std::memcmp(&ansi.clsids[i], &clsid, sizeof clsid), 0) << factoryName;
        }
        // Same list as UTF-16; a null callback or another encoding only counts.
        Listed wide;
        EXPECT_EQ(kind.list(&collectUtf16, 0x80000000u, &wide),
                  static_cast<int32_t>(expected.size()));
        EXPECT_EQ(wide.names, ansi.names);
        EXPECT_EQ(kind.list(nullptr, 0, nullptr), static_cast<int32_t>(expected.size()));
        Listed none;
        EXPECT_EQ(kind.list(&collectAnsi, 1, &none), static_cast<int32_t>(expected.size()));
        EXPECT_TRUE(none.names.empty());
    }
    // The two lists do not share an encoder.
    Listed audio, video;
    // Return values are not checked here. Only long names are compared, so two factories sharing a
    // long name across the lists would fail too.
    Nerla_GetAudioEncoders(&collectAnsi, 0, &audio);
    Nerla_GetVideoEncoders(&collectAnsi, 0, &video);
    for (const std::string& name : audio.names) {
        EXPECT_EQ(std::count(video.names.begin(), video.names.end(), name), 0) << name;
    }
    // Frees the library so later tests start it afresh.
    Nerla_Free();
}

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Target of the DSP callback. encoder is set before the callback is installed, and written sums
// what the encoder accepted. It is atomic because the callback may run on another thread than the
// test that reads the total.
struct Recording {
    void* encoder = nullptr;
    std::atomic<uint64_t> written{0};

    // Writes the channel's bytes as they come and adds the count the encoder reports.
    static void NERLA_CALL write(uint32_t, NerlaHandle, void* buffer, uint32_t bytes, void* user) {
        auto* self = static_cast<Recording*>(user);
        self->written += Nerla_WavEncoderWrite(self->encoder, buffer, static_cast<int32_t>(bytes));
    }
};

// Without its clock a channel on the null audio renderer plays as fast as it
// decodes: a minute of sound reaches the WAV file in a fraction of that, sample
// for sample.
TEST(RemoveClock, AMinuteToWavFasterThanItPlays) {
    // mkdtemp replaces the XXXXXX in place, so dir then names the created directory.
    char dir[] = "/tmp/nerla-fastwav-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string source = std::string(dir) + "/minute.wav";
    const std::string copy = std::string(dir) + "/copy.wav";
    // At 44100 Hz with 2 channels of 16 bits, one second is 44100 × 4 = 176400 bytes. The minute
    // is therefore 10584000 bytes after the 44-byte header.
    constexpr int kRate = 44100, kSeconds = 60;
    {
        void* encoder = Nerla_WAVEncoderCreate(source.c_str(), 2, 16, kRate, 0);
        ASSERT_NE(encoder, nullptr);
        // One second of interleaved samples, with left at even indexes and right at odd ones.
        std::vector<int16_t> second(2 * kRate);
        for (int s = 0; s < kSeconds; ++s) {
            for (int i = 0; i < kRate; ++i) {
                const double t = static_cast<double>(s * kRate + i) / kRate;
                // Left is a 440 Hz sine of amplitude 8000. Right is a ramp from -1000 to 999 that
                // repeats every 2000 samples, so a swapped or shifted channel shows in the byte
                // compare.
                second[2 * i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
                second[2 * i + 1] = static_cast<int16_t>(i % 2000 - 1000);
            }
            // Each second must be taken whole, 176400 bytes.
            ASSERT_EQ(
                Nerla_WavEncoderWrite(encoder, second.data(), sizeof(int16_t) * second.size()),
                static_cast<int32_t>(sizeof(int16_t) * second.size()));
        }
        ASSERT_EQ(Nerla_WavEncoderClose(encoder), 1);
    }

    ASSERT_EQ(Nerla_Init(0, 0), 1);
    Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, NERLA_AUDIO_RENDERER_NULL);
    const NerlaHandle channel = Nerla_StreamCreateFile(source.c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    NerlaChannelInfo info{};
    Nerla_ChannelGetInfo(channel, &info);
    // The copy is made with the channel's own format, and these asserts pin that format to the
    // source's so the headers can match.
    ASSERT_EQ(info.audioChannels, 2);
    ASSERT_EQ(info.audioBitsPerSample, 16);
    Recording recording;
    recording.encoder = Nerla_WAVEncoderCreate(copy.c_str(), info.audioChannels,
                                               info.audioBitsPerSample, info.audioSampleRate, 0);
    ASSERT_NE(recording.encoder, nullptr);
    // A nonzero return marks the DSP as installed.
    ASSERT_NE(Nerla_ChannelSetDSP(channel, &Recording::write, &recording), 0u);
    // The first buffers passed the processor while the channel was opened,
    // before the callback was set: start again from 0 to record them too.
    ASSERT_EQ(Nerla_ChannelSetPosition(channel, 0, NERLA_UNIT_SECONDS), 1);
    EXPECT_EQ(Nerla_EncoderRemoveClock(channel), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // Waits up to the minute itself for the channel to stop at the end of the stream.
    ASSERT_TRUE(
        testwait::until([&] { return Nerla_ChannelGetState(channel) == NERLA_STATE_STOPPED; },
                        std::chrono::seconds(kSeconds)));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d s of sound written in %.2f s\n", kSeconds, seconds);
    // At its own pace it would take the whole minute.
    EXPECT_LT(seconds, kSeconds / 2.0);
    // The channel is freed before the encoder closes, so the DSP callback has no channel left to
    // write from by the time its encoder closes.
    Nerla_StreamFree(channel);
    ASSERT_EQ(Nerla_WavEncoderClose(recording.encoder), 1);
    Nerla_Free();

    const std::vector<uint8_t> in = readAll(source);
    const std::vector<uint8_t> out = readAll(copy);
    // written counts the sample bytes alone: 10584000, the file size less the 44-byte header.
    EXPECT_EQ(recording.written.load(), in.size() - 44);
    ASSERT_EQ(out.size(), in.size());
    // Equal headers also mean that the close wrote the same RIFF and data sizes as the source has.
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));  // header included
    // Removes both files, then the empty directory.
    unlink(source.c_str());
    unlink(copy.c_str());
    rmdir(dir);
}

}  // namespace
