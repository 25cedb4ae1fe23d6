// Audio outputs: the device list of the test session's sound server, the
// renderer choices at channel creation, and the level stage's attenuation.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "audio/output_level.h"
#include "audio/volume_curve.h"
#include "frame/gst_ptr.h"
#include "frame/guid.h"
#include "nerla.h"

namespace {

// Joins a fixture name onto the NERLA_FIXTURES directory, which is fixed at compile time.
std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

// Filled by the enumeration callbacks: names in call order, guids only by collectAnsi.
struct Listed {
    std::vector<std::string> names;
    std::vector<NerlaGUID> guids;
};

// Callback for the narrow listing: name is a NUL-terminated char string.
void NERLA_CALL collectAnsi(const void* name, NerlaGUID guid, void* user) {
    static_cast<Listed*>(user)->names.emplace_back(static_cast<const char*>(name));
    static_cast<Listed*>(user)->guids.push_back(guid);
}

// Callback for flag 0x80000000: name is a NUL-terminated char16_t string, and each unit is
// narrowed to char, so only ASCII names can equal the narrow list.
void NERLA_CALL collectWide(const void* name, NerlaGUID, void* user) {
    const std::u16string wide(static_cast<const char16_t*>(name));
    static_cast<Listed*>(user)->names.emplace_back(wide.begin(), wide.end());
}

// Compares the whole GUID struct byte for byte.
bool sameGuid(const NerlaGUID& a, const NerlaGUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class AudioRenderers : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override {
        // Puts the renderer choice back to -1 before Nerla_Free so no case of TheChoiceAtCreation
        // carries into the next test.
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, -1);
        Nerla_Free();
    }
};

TEST_F(AudioRenderers, TheSessionsTwoSinksAreListed) {
    Listed ansi, again, wide;
    const int32_t count = Nerla_GetAudioRenderers(&collectAnsi, &ansi, 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    std::vector<std::string> sorted = ansi.names;
    // The sink order is not fixed, so names are compared sorted; two listings must still agree
    // with each other.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Nerla_Test_Sink_A", "Nerla_Test_Sink_B"}));
    // The class GUID is the element factory's, as for every device.
    for (const NerlaGUID& guid : ansi.guids) {
        EXPECT_TRUE(sameGuid(guid, nerla::factoryGuid("pulsesink")));
    }

    EXPECT_EQ(Nerla_GetAudioRenderers(&collectAnsi, &again, 0), 2);
    EXPECT_EQ(again.names, ansi.names);  // the same order
    EXPECT_TRUE(sameGuid(again.guids[0], ansi.guids[0]));
    // Flag 0x80000000 asks for wide names; narrowed they must equal the narrow ones.
    EXPECT_EQ(Nerla_GetAudioRenderers(&collectWide, &wide, 0x80000000u), 2);
    EXPECT_EQ(wide.names, ansi.names);

    Listed none;
    // With flag 5, and with no callback, the count is still 2 but no name is delivered.
    EXPECT_EQ(Nerla_GetAudioRenderers(&collectAnsi, &none, 5), 2);  // counted, no names
    EXPECT_TRUE(none.names.empty());
    EXPECT_EQ(Nerla_GetAudioRenderers(nullptr, nullptr, 0), 2);
}

bool hasElement(NerlaHandle channel, const char* name) {
    // gst_bin_get_by_name returns a new reference, dropped at once; only presence matters.
    GstElement* e = gst_bin_get_by_name(static_cast<GstBin*>(Nerla_GetGraph(channel)), name);
    if (e) {
        gst_object_unref(e);
    }
    return e != nullptr;
}

TEST_F(AudioRenderers, TheChoiceAtCreation) {
    struct Case {
        intptr_t choice;
        bool desktop;
        bool null;
    };
    // Choices -1, 1 and 2 put in the element named Audio Renderer, 3 neither element, and 10094
    // the NULL Audio Renderer.
    for (Case c : {Case{-1, true, false}, Case{1, true, false}, Case{2, true, false},
                   Case{3, false, false}, Case{10094, false, true}}) {
        SCOPED_TRACE(c.choice);
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, c.choice);
        const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
        // The error code is printed on failure to show why creation failed.
        ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
        EXPECT_EQ(hasElement(channel, "Audio Renderer"), c.desktop);
        EXPECT_EQ(hasElement(channel, "NULL Audio Renderer"), c.null);
        Nerla_StreamFree(channel);
    }
}

// The stage named by its factory inside the channel's "Audio Renderer".
nerla::GstPtr<GstElement> levelStageOf(NerlaHandle channel) {
    // GstPtr holds the reference gst_bin_get_by_name returns; a channel without the Audio Renderer
    // bin yields null.
    nerla::GstPtr<GstElement> bin(
        gst_bin_get_by_name(static_cast<GstBin*>(Nerla_GetGraph(channel)), "Audio Renderer"));
    if (!bin) {
        return nullptr;
    }
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(bin.get()));
    GValue item = G_VALUE_INIT;
    nerla::GstPtr<GstElement> found;
    // Stops at the first child whose factory name is kOutputLevelFactory; g_value_reset drops the
    // iterator's hold on each child before the next.
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* e = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(e);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), nerla::kOutputLevelFactory) == 0) {
            found = nerla::refGst(e);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

int32_t intProperty(GstElement* element, const char* name) {
    // Starts at 1 so a property g_object_get leaves unset is not mistaken for the expected 0.
    gint value = 1;
    g_object_get(element, name, &value, nullptr);
    return value;
}

// Volume and pan reach the renderer's level stage as its properties, through
// the one curve, and again on the stage of a renderer put in by a device
// change.
TEST_F(AudioRenderers, VolumeAndPanAreTheLevelStagesProperties) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "at creation" : "after a device change");
        // Looked up afresh each round, since the device change in round one puts in a new renderer
        // with its own stage.
        const nerla::GstPtr<GstElement> stage = levelStageOf(channel);
        ASSERT_TRUE(stage);
        EXPECT_EQ(intProperty(stage.get(), "volume"), 0);
        EXPECT_EQ(intProperty(stage.get(), "balance"), 0);
        struct Case {
            int32_t attribute;
            float value;
            const char* property;
            int32_t hundredths;
        };
        // Volume percent is clamped to 1..100 and mapped: 50 gives -752, 1 gives -5000, 99.9 lands
        // on 99's -10, 0 and below give -10000, above 100 gives 0. Balance percent times 100 is
        // clamped to ±10000, so 30 gives 3000.
        for (Case c : {Case{NERLA_ATTRIB_VOLUME, 50, "volume", -752},
                       Case{NERLA_ATTRIB_VOLUME, 0, "volume", -10000},
                       Case{NERLA_ATTRIB_VOLUME, 1, "volume", -5000},
                       Case{NERLA_ATTRIB_VOLUME, 150, "volume", 0},
                       Case{NERLA_ATTRIB_VOLUME, -20, "volume", -10000},
                       Case{NERLA_ATTRIB_VOLUME, 99.9f, "volume", -10},
                       Case{NERLA_ATTRIB_BALANCE, 30, "balance", 3000},
                       Case{NERLA_ATTRIB_BALANCE, -150, "balance", -10000},
                       Case{NERLA_ATTRIB_BALANCE, 3e9f, "balance", 10000}}) {
            SCOPED_TRACE(testing::Message() << c.property << " " << c.value);
            EXPECT_EQ(Nerla_ChannelSetAttribute(channel, c.attribute, c.value), 1);
            EXPECT_EQ(intProperty(stage.get(), c.property), c.hundredths);
        }
        // Device -1 replaces the renderer; the second round expects the new stage at volume and
        // balance 0 before setting them again.
        ASSERT_EQ(Nerla_ChannelSetAudioDevice(channel, -1), 1);
    }
    Nerla_StreamFree(channel);
}

TEST(VolumeCurve, PercentToHundredthsOfADecibelAndGain) {
    struct Case {
        int32_t percent;
        int32_t kept;
        int32_t hundredths;
    };
    // Percent is clamped to 1..100; 0 and below keep percent 1 yet map to -10000, under 1's -5000,
    // so zero still means silence.
    for (Case c : {Case{100, 100, 0}, Case{99, 99, -10}, Case{50, 50, -752}, Case{20, 20, -1747},
                   Case{10, 10, -2500}, Case{2, 2, -4247}, Case{1, 1, -5000}, Case{0, 1, -10000},
                   Case{-20, 1, -10000}, Case{INT32_MIN, 1, -10000}, Case{101, 100, 0},
                   Case{INT32_MAX, 100, 0}}) {
        SCOPED_TRACE(c.percent);
        const nerla::VolumeLevel level = nerla::volumeLevel(c.percent);
        EXPECT_EQ(level.percent, c.kept);
        EXPECT_EQ(level.hundredthsDb, c.hundredths);
    }
    // Each percent less is quieter; none of 1..100 is silent.
    for (int32_t p = 2; p <= 100; ++p) {
        EXPECT_GT(nerla::volumeLevel(p).hundredthsDb, nerla::volumeLevel(p - 1).hundredthsDb) << p;
    }
    struct Gain {
        int32_t hundredths;
        float gain;
    };
    // Gain is 10^(h/2000): -2000 gives 0.1, -600 gives 0.501187, -9999 about 1.00115e-5, while
    // -10000 and below give exactly 0.
    for (Gain g : {Gain{0, 1.0f}, Gain{-2000, 0.1f}, Gain{-600, 0.501187f},
                   Gain{-9999, 1.00115e-5f}, Gain{-10000, 0.0f}, Gain{-20000, 0.0f}}) {
        EXPECT_NEAR(nerla::gainOf(g.hundredths), g.gain, g.gain * 1e-4f) << g.hundredths;
    }
}

// RMS per channel of a stereo sine after the level stage.
std::pair<double, double> levels(int32_t volume, int32_t balance) {
    gst_init(nullptr, nullptr);
    nerla::registerOutputLevel();
    // 20 buffers of a 440 Hz sine at amplitude 0.5, stereo F32 at 48 kHz, through the stage;
    // sync=false lets it run as fast as it can.
    GstElement* pipeline = gst_parse_launch(
        "audiotestsrc wave=sine freq=440 volume=0.5 num-buffers=20 ! "
        "audio/x-raw,format=F32LE,channels=2,rate=48000 ! nerlaoutputlevel name=level ! "
        "appsink name=out sync=false",
        nullptr);
    GstElement* level = gst_bin_get_by_name(GST_BIN(pipeline), "level");
    g_object_set(level, "volume", volume, "balance", balance, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    double sum[2] = {0, 0};
    size_t frames = 0;
    // pull_sample blocks until a sample or end of stream, so after the 20 buffers it returns null
    // and the loop ends.
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        const auto* f = reinterpret_cast<const float*>(map.data);
        // Interleaved floats: even index left, odd right; i + 1 below the count skips a trailing
        // lone float.
        for (size_t i = 0; i + 1 < map.size / 4; i += 2) {
            sum[0] += f[i] * f[i];
            sum[1] += f[i + 1] * f[i + 1];
            ++frames;
        }
        gst_buffer_unmap(buffer, &map);
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(level);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return {std::sqrt(sum[0] / frames), std::sqrt(sum[1] / frames)};
}

// Amplitude ratio to decibels: 0.5 gives about -6.02.
double db(double ratio) {
    return 20 * std::log10(ratio);
}

TEST(OutputLevel, AttenuatesByHundredthsOfADecibel) {
    // The ranges are the properties' own: GObject refuses anything outside.
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(nerla::registerOutputLevel());
    nerla::GstPtr<GstElement> stage(gst_element_factory_make(nerla::kOutputLevelFactory, nullptr));
    ASSERT_TRUE(stage);
    // The param specs must bound volume to -10000..0 and balance to -10000..10000.
    for (auto [name, low, high] :
         {std::tuple{"volume", -10000, 0}, std::tuple{"balance", -10000, 10000}}) {
        GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(stage.get()), name);
        ASSERT_TRUE(property && G_IS_PARAM_SPEC_INT(property)) << name;
        EXPECT_EQ(G_PARAM_SPEC_INT(property)->minimum, low) << name;
        EXPECT_EQ(G_PARAM_SPEC_INT(property)->maximum, high) << name;
    }
    // Full level passes the signal unchanged: a sine of amplitude 0.5 keeps
    // its RMS of 0.5 / sqrt(2) on both sides.
    const auto [left0, right0] = levels(0, 0);
    EXPECT_NEAR(left0, 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(right0, 0.5 / std::sqrt(2.0), 1e-3);
    // -752 hundredths must lower both sides by 7.52 dB, within 0.05.
    const auto [left, right] = levels(-752, 0);
    EXPECT_NEAR(db(left / left0), -7.52, 0.05);
    EXPECT_NEAR(db(right / right0), -7.52, 0.05);
    // Balance takes its value off the other side.
    const auto [l1, r1] = levels(0, 3000);
    // Balance 3000 lowers the left by 30 dB and leaves the right; -600 lowers the right by 6 dB.
    EXPECT_NEAR(db(l1 / left0), -30.0, 0.05);
    EXPECT_NEAR(db(r1 / right0), 0.0, 0.05);
    const auto [l2, r2] = levels(0, -600);
    EXPECT_NEAR(db(l2 / left0), 0.0, 0.05);
    EXPECT_NEAR(db(r2 / right0), -6.0, 0.05);
    // -10000 maps to gain 0, so both RMS values are exactly zero.
    const auto [l3, r3] = levels(-10000, 0);
    EXPECT_EQ(l3, 0.0);
    EXPECT_EQ(r3, 0.0);
}

}  // namespace
