// Channel attributes through the exports: volume and pan on each kind of
// audio renderer, rate, the video attributes on a channel without video,
// and the numbers and values that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "error_preset.h"
#include "nerla.h"

namespace {

// Joins the compile-time fixture directory with a file name, so tests open media by bare name.
std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

// Each test runs between Nerla_Init and Nerla_Free; TearDown puts the renderer choice back to -1
// before freeing, so a choice made by one test never carries into the next.
class Attributes : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override {
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, -1);
        Nerla_Free();
    }

    // The renderer choice is set before the stream is made because it applies to channels created
    // afterwards. A failed open only records a non-fatal failure with the error code and returns
    // 0, so the test goes on with that handle.
    NerlaHandle open(const char* name, intptr_t renderer = -1) {
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, renderer);
        const NerlaHandle channel = Nerla_StreamCreateFile(fixture(name).c_str(), 0, 0, 0);
        EXPECT_NE(channel, 0u) << Nerla_ErrorGetCode();
        return channel;
    }
};

// One row of a table: the attribute, the value handed to the setter, the setter's expected return,
// and what the getter must read right after.
struct Set {
    int32_t attribute;
    float value;
    int32_t result;
    float reads;
};

// The rows run in order against one channel and each is read back at once, so they show the
// clamping: volume stays in 1..100 and balance in -100..100. Fractions are cut toward zero, so
// 49.9 reads 49 and 0.7 reads 0. Every row returns 1, even when its value was clamped.
TEST_F(Attributes, VolumeAndPanOfTheDesktopRenderer) {
    const NerlaHandle channel = open("audio.wav");
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VOLUME), 100.0f);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_BALANCE), 0.0f);
    for (Set c : {
             Set{NERLA_ATTRIB_VOLUME, 50.0f, 1, 50.0f},
             Set{NERLA_ATTRIB_VOLUME, 0.0f, 1, 1.0f},  // silent, reads 1
             Set{NERLA_ATTRIB_VOLUME, -20.0f, 1, 1.0f},
             Set{NERLA_ATTRIB_VOLUME, 150.0f, 1, 100.0f},
             Set{NERLA_ATTRIB_VOLUME, 49.9f, 1, 49.0f},  // toward zero
             Set{NERLA_ATTRIB_VOLUME, INFINITY, 1, 100.0f},
             Set{NERLA_ATTRIB_BALANCE, 50.0f, 1, 50.0f},
             Set{NERLA_ATTRIB_BALANCE, -150.0f, 1, -100.0f},  // stored -10000
             Set{NERLA_ATTRIB_BALANCE, 0.7f, 1, 0.0f},
             Set{NERLA_ATTRIB_BALANCE, -99.9f, 1, -99.0f},
             Set{NERLA_ATTRIB_BALANCE, 3e9f, 1, 100.0f},
         }) {
        SCOPED_TRACE(testing::Message() << c.attribute << " = " << c.value);
        EXPECT_EQ(Nerla_ChannelSetAttribute(channel, c.attribute, c.value), c.result);
        EXPECT_EQ(Nerla_ChannelGetAttribute(channel, c.attribute), c.reads);
    }
    // Not a number: refused, nothing changes (the last volume set was 100).
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    // NAN is kept out of the table because it is the one volume the setter refuses. The preset
    // code in front of it shows that the call wrote ILLPARAM itself.
    EXPECT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VOLUME, NAN), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VOLUME), 100.0f);
    Nerla_StreamFree(channel);
}

// With the null renderer every set is answered with 1, but the readings never move from full
// volume and centred balance.
TEST_F(Attributes, TheNullRendererTakesEverythingAndStaysAtFullLevel) {
    const NerlaHandle channel = open("audio.wav", NERLA_AUDIO_RENDERER_NULL);
    for (Set c :
         {Set{NERLA_ATTRIB_VOLUME, 30.0f, 1, 100.0f}, Set{NERLA_ATTRIB_VOLUME, 0.0f, 1, 100.0f},
          Set{NERLA_ATTRIB_BALANCE, -60.0f, 1, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.attribute << " = " << c.value);
        EXPECT_EQ(Nerla_ChannelSetAttribute(channel, c.attribute, c.value), c.result);
        EXPECT_EQ(Nerla_ChannelGetAttribute(channel, c.attribute), c.reads);
    }
    Nerla_StreamFree(channel);
}

TEST_F(Attributes, WithoutAnAudioRenderer) {
    // The session has two output devices: the third cannot be had.
    const NerlaHandle channel = open("audio.wav", 3);
    // The code is preset again before the getter, so the NOAUDIO seen after it comes from the
    // getter and is not left over from the setter.
    for (int32_t attribute : {NERLA_ATTRIB_VOLUME, NERLA_ATTRIB_BALANCE}) {
        SCOPED_TRACE(attribute);
        ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
        EXPECT_EQ(Nerla_ChannelSetAttribute(channel, attribute, 40.0f), 0);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
        ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
        EXPECT_EQ(Nerla_ChannelGetAttribute(channel, attribute), 0.0f);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOAUDIO);
    }
    Nerla_StreamFree(channel);
}

// Rate reads 1 when nothing was set. The accepted value 2 writes NERLA_OK, which shows that a
// successful set does write the error code here.
TEST_F(Attributes, RateAndTheVideoAttributesOfASoundFile) {
    const NerlaHandle channel = open("audio.wav");
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_RATE), 1.0f);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_RATE, 2.0f), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_RATE), 2.0f);
    // A refused rate is answered with 1 and changes nothing.
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_RATE, -1.0f), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_RATE), 2.0f);

    // No video renderer: alpha is accepted, the view value is not.
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    // On a channel without video the two attributes behave differently: the alpha setter still
    // returns 1 and the view setter returns 0, yet both write NOVIDEO.
    EXPECT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VIDEO_ALPHA, 50.0f), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOVIDEO);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VIDEO_ALPHA), 0.0f);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOVIDEO);
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VIEW, 3.0f), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOVIDEO);
    Nerla_StreamFree(channel);

    // With a picture the video renderer answers, whichever it is, and the
    // error code stays as it was. The default renderer on a display keeps the
    // alpha value; the headless fallback reads 0.
    const NerlaHandle video = open("video-only.mp4");
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    // Here the setter and getter leave the preset HANDLE code untouched, unlike the sound-only
    // channel above, where the same calls wrote NOVIDEO.
    EXPECT_EQ(Nerla_ChannelSetAttribute(video, NERLA_ATTRIB_VIDEO_ALPHA, 3.0f), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelGetAttribute(video, NERLA_ATTRIB_VIDEO_ALPHA),
              std::getenv("DISPLAY") ? 3.0f : 0.0f);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    // Not a stereoscopic renderer: the view value is refused by the
    // renderer, not for want of video.
    EXPECT_EQ(Nerla_ChannelSetAttribute(video, NERLA_ATTRIB_VIEW, 3.0f), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    Nerla_StreamFree(video);
}

// Reading the view answers the mode in force; swap and eye factor leave it,
// values of none of the view's sets are refused and change nothing.
TEST_F(Attributes, ViewModeReadsBackAndUnknownViewValuesAreRefused) {
    // The side-by-side flag is passed directly to the stream call instead of going through open().
    // ASSERT_NE stops the test here, because every step below needs a live channel.
    const NerlaHandle stereo =
        Nerla_StreamCreateFile(fixture("sbs.mp4").c_str(), 0, 0, NERLA_FLAG_SIDE_BY_SIDE);
    ASSERT_NE(stereo, 0u) << Nerla_ErrorGetCode();
    EXPECT_EQ(Nerla_ChannelGetAttribute(stereo, NERLA_ATTRIB_VIEW), float{NERLA_VIEW_ORIGINAL});
    // Expected outcome of one set of the view attribute, followed by the mode read back from it.
    struct Step {
        float value;
        int32_t result;
        int32_t error;  // NERLA_ERROR_HANDLE: left as it was
        float mode;
    };
    // Each row's mode depends on the rows before it. SWAP_ON and 10300 are accepted but leave
    // DUBOIS in force, and INTERLACED + 0.9 is cut to INTERLACED. From 42 through NAN every value
    // is refused and INTERLACED stays in force, until CHECKERBOARD sets a new mode. Reordering the
    // rows changes the expected modes.
    const Step steps[] = {
        {NERLA_VIEW_DUBOIS, 1, NERLA_ERROR_HANDLE, NERLA_VIEW_DUBOIS},
        {NERLA_VIEW_SWAP_ON, 1, NERLA_ERROR_HANDLE, NERLA_VIEW_DUBOIS},
        {10300.0f, 1, NERLA_ERROR_HANDLE, NERLA_VIEW_DUBOIS},
        {NERLA_VIEW_INTERLACED + 0.9f, 1, NERLA_ERROR_HANDLE, NERLA_VIEW_INTERLACED},
        {42.0f, 0, NERLA_ERROR_ILLPARAM, NERLA_VIEW_INTERLACED},
        {NERLA_VIEW_MODE_END, 0, NERLA_ERROR_ILLPARAM, NERLA_VIEW_INTERLACED},
        {-1.0f, 0, NERLA_ERROR_ILLPARAM, NERLA_VIEW_INTERLACED},
        {668.0f, 0, NERLA_ERROR_ILLPARAM, NERLA_VIEW_INTERLACED},
        {8999.0f, 0, NERLA_ERROR_ILLPARAM, NERLA_VIEW_INTERLACED},
        {NAN, 0, NERLA_ERROR_ILLPARAM, NERLA_VIEW_INTERLACED},
        {NERLA_VIEW_CHECKERBOARD, 1, NERLA_ERROR_HANDLE, NERLA_VIEW_CHECKERBOARD},
        {NERLA_VIEW_GREEN_MAGENTA_DUBOIS, 1, NERLA_ERROR_HANDLE, NERLA_VIEW_GREEN_MAGENTA_DUBOIS},
        {NERLA_VIEW_ORIGINAL, 1, NERLA_ERROR_HANDLE, NERLA_VIEW_ORIGINAL},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
        EXPECT_EQ(Nerla_ChannelSetAttribute(stereo, NERLA_ATTRIB_VIEW, step.value), step.result);
        EXPECT_EQ(Nerla_ErrorGetCode(), step.error);
        EXPECT_EQ(Nerla_ChannelGetAttribute(stereo, NERLA_ATTRIB_VIEW), step.mode);
    }
    Nerla_StreamFree(stereo);

    // A 2D renderer shows the frame as it is.
    const NerlaHandle plain = open("video-only.mp4");
    // On plain video the view reads ORIGINAL without writing a code. The unknown value 42 is
    // refused with ILLPARAM, whereas the known value 3 was refused by this same kind of renderer
    // earlier without any code being written.
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelGetAttribute(plain, NERLA_ATTRIB_VIEW), float{NERLA_VIEW_ORIGINAL});
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelSetAttribute(plain, NERLA_ATTRIB_VIEW, 42.0f), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    Nerla_StreamFree(plain);
}

TEST_F(Attributes, RefusedNumbersAndChannels) {
    const NerlaHandle channel = open("audio.wav");
    // Unknown attribute numbers on the getter answer 0 and write ILLPARAM, before any check for
    // audio or video.
    for (int32_t attribute : {6, 0, -1}) {
        SCOPED_TRACE(attribute);
        ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
        EXPECT_EQ(Nerla_ChannelGetAttribute(channel, attribute), 0.0f);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    }
    // The view is readable, but a sound file has no picture.
    ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_VIEW), 0.0f);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOVIDEO);
    // The setter refuses the same kind of unknown numbers, including one far out of range, with
    // ILLPARAM.
    for (int32_t attribute : {6, 0, 1000}) {
        SCOPED_TRACE(attribute);
        ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE);
        EXPECT_EQ(Nerla_ChannelSetAttribute(channel, attribute, 1.0f), 0);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    }
    const NerlaHandle other = open("audio.wav");
    Nerla_StreamFree(channel);
    // The preset here is ILLPARAM, taken through the other live channel, not HANDLE. A stale
    // handle writes HANDLE, so only a different preset can show that the call wrote the code
    // itself.
    ASSERT_EQ(error_preset::presetError(other), NERLA_ERROR_ILLPARAM);
    EXPECT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_VOLUME, 50.0f), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    ASSERT_EQ(error_preset::presetError(other), NERLA_ERROR_ILLPARAM);
    // A stale handle makes even the rate getter answer 0.
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_RATE), 0.0f);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

}  // namespace
