// Capture devices of the test plug-in's provider beside the session's own:
// the lists and their numbers, the profile texts, capture channels of
// video only and of sound only, and the camera exports on them.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "frame/gst_ptr.h"
#include "frame/guid.h"
#include "nerla.h"
#include "wait_until.h"

namespace {

// Index-aligned results of one device listing: names[i] and clsids[i] come from the same callback
// call, so a device number from numberOf picks its GUID as clsids[number - 1].
struct Listed {
    std::vector<std::string> names;
    std::vector<NerlaGUID> clsids;
};

// Callback for encoding flag 0: the name arrives as a null-terminated char string, and `user` must
// point to a Listed.
void NERLA_CALL collectAnsi(const void* name, NerlaGUID clsid, void* user) {
    static_cast<Listed*>(user)->names.emplace_back(static_cast<const char*>(name));
    static_cast<Listed*>(user)->clsids.push_back(clsid);
}

// With NERLA_FLAG_UNICODE the name is null-terminated UTF-16; each code unit is narrowed to one
// char, so the result equals the ANSI name only for ASCII names.
void NERLA_CALL collectWide(const void* name, NerlaGUID clsid, void* user) {
    const std::u16string wide(static_cast<const char16_t*>(name));
    static_cast<Listed*>(user)->names.emplace_back(wide.begin(), wide.end());  // ASCII here
    static_cast<Listed*>(user)->clsids.push_back(clsid);
}

// Profile callbacks collect into a std::vector<std::string> passed as `user`, one entry per call
// in call order.
void NERLA_CALL profileAnsi(const void* text, void* user) {
    static_cast<std::vector<std::string>*>(user)->emplace_back(static_cast<const char*>(text));
}

void NERLA_CALL profileWide(const void* text, void* user) {
    const std::u16string wide(static_cast<const char16_t*>(text));
    static_cast<std::vector<std::string>*>(user)->emplace_back(wide.begin(), wide.end());
}

// NerlaGUID is compared byte by byte with memcmp rather than with an equality operator.
bool sameGuid(const NerlaGUID& a, const NerlaGUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The device's number (from 1) in a list, 0 when absent.
int32_t numberOf(const Listed& listed, const std::string& name) {
    // Example: names {"A", "B"} and "B" give found - begin = 1, so 2; "C" gives end and so 0.
    const auto found = std::find(listed.names.begin(), listed.names.end(), name);
    return found == listed.names.end() ? 0 : static_cast<int32_t>(found - listed.names.begin()) + 1;
}

class CaptureDevices : public ::testing::Test {
  protected:
    // Runs once for the whole suite, before any SetUp, so the loaded plug-in is present when each
    // test lists devices; a failed load stops the suite with the GError text, or "?" when there is
    // none.
    static void SetUpTestSuite() {
        gst_init(nullptr, nullptr);
        GError* error = nullptr;
        GstPlugin* plugin = gst_plugin_load_file(TEST_DEVICES_PLUGIN, &error);
        ASSERT_NE(plugin, nullptr) << (error ? error->message : "?");
        // Drops only the reference gst_plugin_load_file returned; GStreamer keeps loaded plug-ins
        // loaded.
        gst_object_unref(plugin);
    }
    // Each test starts a fresh library and lists devices again; the numbers are found by name
    // because their positions depend on the other devices present on the machine.
    void SetUp() override {
        ASSERT_EQ(Nerla_Init(0, 0), 1);
        ASSERT_GE(Nerla_CaptureGetDevices(NERLA_DEVICE_VIDEO_CAPTURE, &collectAnsi, 0, &video_), 2);
        ASSERT_GE(Nerla_CaptureGetDevices(NERLA_DEVICE_AUDIO_CAPTURE, &collectAnsi, 0, &audio_), 1);
        camera_ = numberOf(video_, "Nerla Test Camera");
        strip_ = numberOf(video_, "Nerla Test Strip Camera");
        microphone_ = numberOf(audio_, "Nerla Test Microphone");
        ASSERT_NE(camera_, 0);
        ASSERT_NE(strip_, 0);
        ASSERT_NE(microphone_, 0);
    }
    // Freeing here lets the next test's Nerla_Init start from nothing.
    void TearDown() override { Nerla_Free(); }

    // Filled by SetUp; the numbers count from 1 and are never 0 once SetUp has passed.
    Listed video_, audio_;
    int32_t camera_ = 0, strip_ = 0, microphone_ = 0;
};

TEST_F(CaptureDevices, ListsInOneOrderForEveryCaller) {
    // The listing calls in SetUp must have left no error code behind.
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    // The provider's devices in its order.
    EXPECT_EQ(strip_, camera_ + 1);
    // Counted without a callback, and without names for another encoding.
    EXPECT_EQ(Nerla_CaptureGetDevices(NERLA_DEVICE_VIDEO_CAPTURE, nullptr, 0, nullptr),
              static_cast<int32_t>(video_.names.size()));
    Listed none;
    EXPECT_EQ(Nerla_CaptureGetDevices(NERLA_DEVICE_AUDIO_CAPTURE, &collectAnsi, 5, &none),
              static_cast<int32_t>(audio_.names.size()));
    EXPECT_TRUE(none.names.empty());
    // The UTF-16 list must match the ANSI one element by element, which holds because collectWide
    // narrows the ASCII test names.
    Listed wide;
    EXPECT_EQ(Nerla_CaptureGetDevices(NERLA_DEVICE_VIDEO_CAPTURE, &collectWide, NERLA_FLAG_UNICODE,
                                      &wide),
              static_cast<int32_t>(video_.names.size()));
    EXPECT_EQ(wide.names, video_.names);
    // The class GUID is the element factory's.
    EXPECT_TRUE(sameGuid(video_.clsids[camera_ - 1], nerla::factoryGuid("videotestsrc")));
    EXPECT_TRUE(sameGuid(audio_.clsids[microphone_ - 1], nerla::factoryGuid("audiotestsrc")));
    // Sources are no outputs; the outputs share their factory's GUID.
    Listed outputs;
    // Here the user pointer comes before the flags, unlike in Nerla_CaptureGetDevices; exactly two
    // outputs are expected.
    ASSERT_EQ(Nerla_GetAudioRenderers(&collectAnsi, &outputs, 0), 2);
    EXPECT_EQ(numberOf(outputs, "Nerla Test Microphone"), 0);
    for (const NerlaGUID& clsid : outputs.clsids) {
        EXPECT_TRUE(sameGuid(clsid, nerla::factoryGuid("pulsesink")));
    }

    // Values that are not device classes: each returns 0, sets NERLA_ERROR_ILLPARAM and never
    // calls the callback.
    for (uint32_t bad : {0u, 0x10067u, 0x10081u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        Listed nothing;
        EXPECT_EQ(Nerla_CaptureGetDevices(bad, &collectAnsi, 0, &nothing), 0);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
        EXPECT_TRUE(nothing.names.empty());
    }
}

// ANSI texts keep a space before the comma and a trailing space while UTF-16 texts do not; an
// empty text and a rate of 0 fps are still counted as profiles.
TEST_F(CaptureDevices, ProfileTexts) {
    struct Case {
        uint32_t deviceClass;
        int32_t device;
        std::vector<std::string> ansi;
        std::vector<std::string> utf16;
    };
    const Case cases[] = {
        {NERLA_DEVICE_VIDEO_CAPTURE,
         camera_,
         {"640 x 480 , 30 fps ", "1280 x 720 , 30 fps "},
         {"640 x 480, 30 fps", "1280 x 720, 30 fps"}},
        {NERLA_DEVICE_VIDEO_CAPTURE,
         strip_,
         {"320 x 120 , 15 fps ", "320 x 120 , 25 fps ", "160 x 120 , 15 fps ",
          "160 x 120 , 25 fps ", "96 x 64 , 0 fps ", ""},
         {"320 x 120, 15 fps", "320 x 120, 25 fps", "160 x 120, 15 fps", "160 x 120, 25 fps",
          "96 x 64, 0 fps", ""}},
        {NERLA_DEVICE_AUDIO_CAPTURE,
         microphone_,
         {"2 chans, 16 Bit, 44100 Hz", "1 chans, 32 Bit, 48000 Hz"},
         {"2 chans, 16 Bit, 44100 Hz", "1 chans, 32 Bit, 48000 Hz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        std::vector<std::string> ansi, utf16, other;
        // The return value is the number of texts, which also equals the number of callback calls.
        EXPECT_EQ(Nerla_CaptureDeviceProfiles(c.device, c.deviceClass, &profileAnsi, 0, &ansi),
                  static_cast<int32_t>(c.ansi.size()));
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
        EXPECT_EQ(ansi, c.ansi);
        EXPECT_EQ(Nerla_CaptureDeviceProfiles(c.device, c.deviceClass, &profileWide,
                                              NERLA_FLAG_UNICODE, &utf16),
                  static_cast<int32_t>(c.utf16.size()));
        EXPECT_EQ(utf16, c.utf16);
        // Any encoding but UTF-16 is ANSI.
        Nerla_CaptureDeviceProfiles(c.device, c.deviceClass, &profileAnsi, 7, &other);
        EXPECT_EQ(other, c.ansi);
        // Without a callback only the count comes back.
        EXPECT_EQ(Nerla_CaptureDeviceProfiles(c.device, c.deviceClass, nullptr, 0, nullptr),
                  static_cast<int32_t>(c.ansi.size()));
    }
    const auto videoCount = static_cast<int32_t>(video_.names.size());
    // Device numbers 0, -1 and one past the last video device, then a valid camera with a bad
    // class: each yields 0 and no texts.
    for (const auto& [device, deviceClass] :
         {std::pair{0, NERLA_DEVICE_VIDEO_CAPTURE}, std::pair{-1, NERLA_DEVICE_VIDEO_CAPTURE},
          std::pair{videoCount + 1, NERLA_DEVICE_VIDEO_CAPTURE}, std::pair{camera_, 0x10081}}) {
        SCOPED_TRACE(device);
        std::vector<std::string> texts;
        EXPECT_EQ(Nerla_CaptureDeviceProfiles(device, deviceClass, &profileAnsi, 0, &texts), 0);
        EXPECT_TRUE(texts.empty());
    }
}

// The picture format on the capture device's output pad.
void sizeOf(NerlaHandle channel, int& width, int& height) {
    // ASSERT in a void helper returns only from the helper, leaving width and height as the caller
    // set them, so the caller's checks then fail.
    nerla::GstPtr<GstElement> device(
        gst_bin_get_by_name(static_cast<GstBin*>(Nerla_GetGraph(channel)), "Video Capture Device"));
    ASSERT_NE(device, nullptr);
    nerla::GstPtr<GstPad> pad(gst_element_get_static_pad(device.get(), "src"));
    nerla::CapsPtr caps(gst_pad_get_current_caps(pad.get()));
    ASSERT_NE(caps, nullptr);
    // Reads the first structure of the negotiated caps; a missing field leaves the output
    // untouched.
    const GstStructure* s = gst_caps_get_structure(caps.get(), 0);
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
}

// GstPtr releases the reference from gst_bin_get_by_name, so this only tests whether the name
// exists in the graph.
bool hasElement(NerlaHandle channel, const char* name) {
    nerla::GstPtr<GstElement> e(
        gst_bin_get_by_name(static_cast<GstBin*>(Nerla_GetGraph(channel)), name));
    return e != nullptr;
}

// Atomic because the probe increments it from the streaming thread while the test reads it.
std::atomic<int> frames{0};

GstPadProbeReturn countFrame(GstPad*, GstPadProbeInfo*, gpointer) {
    ++frames;
    return GST_PAD_PROBE_OK;
}

TEST_F(CaptureDevices, AVideoOnlyChannelAtTheLargestSizePlays) {
    // Audio device 0 asks for no sound, so the channel holds only the video element, at the larger
    // of the camera's two profiles.
    const NerlaHandle channel = Nerla_CaptureCreate(0, camera_, 0, 0, 0, 0);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    EXPECT_TRUE(hasElement(channel, "Video Capture Device"));
    EXPECT_FALSE(hasElement(channel, "Audio Capture Device"));
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_STOPPED);
    // The picture's size is known once the channel is made.
    NerlaChannelInfo info{};
    Nerla_ChannelGetInfo(channel, &info);
    EXPECT_EQ(info.videoWidth, 1280);
    EXPECT_EQ(info.videoHeight, 720);
    int width = 0, height = 0;
    sizeOf(channel, width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);

    // Frames reach the renderer's side for a second of running time.
    nerla::GstPtr<GstElement> device(
        gst_bin_get_by_name(static_cast<GstBin*>(Nerla_GetGraph(channel)), "Video Capture Device"));
    nerla::GstPtr<GstPad> pad(gst_element_get_static_pad(device.get(), "src"));
    frames = 0;
    // Counts buffers leaving the device; the wait below needs both 30 buffers and a second of
    // position, about one second at 30 fps.
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, &countFrame, nullptr, nullptr);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_PLAYING);
    EXPECT_TRUE(testwait::until([&] {
        return frames >= 30 && Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) >= 1000;
    })) << frames
        << " frames";

    // No length, no seeking.
    EXPECT_EQ(Nerla_ChannelGetLength(channel, NERLA_UNIT_SECONDS), 0.0);
    // A live source refuses seeking and reports NERLA_ERROR_POSITION.
    EXPECT_EQ(Nerla_ChannelSetPosition(channel, 0.0, NERLA_UNIT_SECONDS), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_POSITION);
    // No camera controls without a node behind the device.
    int32_t range[5] = {};
    // Property 6 with a five-entry range array; get, range and set (value 5, flags 2) all return 0
    // for this device.
    EXPECT_EQ(Nerla_CameraControlGetProp(channel, 6), 0);
    EXPECT_EQ(Nerla_CameraControlGetRange(channel, 6, range), 0);
    EXPECT_EQ(Nerla_CameraControlSetProp(channel, 6, 5, 2), 0);
    ASSERT_EQ(Nerla_ChannelPause(channel), 1);
    // After the free the handle is no longer known, so the same query fails with
    // NERLA_ERROR_HANDLE.
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
    EXPECT_EQ(Nerla_CameraControlGetProp(channel, 6), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

// Atomic because the test polls it while the channel plays.
std::atomic<int> dspCalls{0};
void NERLA_CALL countCalls(uint32_t, NerlaHandle, void*, uint32_t, void*) {
    ++dspCalls;
}

TEST_F(CaptureDevices, SoundGoesThroughTheAudioProcessor) {
    // Audio capability 10 is not there: the device keeps its first.
    const NerlaHandle channel = Nerla_CaptureCreate(microphone_, -1, 0, 0, 0, 0);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    EXPECT_TRUE(hasElement(channel, "Audio Capture Device"));
    EXPECT_FALSE(hasElement(channel, "Video Capture Device"));
    // Held to what the device offers: its first capability.
    NerlaChannelInfo info{};
    Nerla_ChannelGetInfo(channel, &info);
    EXPECT_EQ(info.audioChannels, 2);
    EXPECT_EQ(info.audioSampleRate, 44100);
    // The DSP handle must be nonzero; the count is reset before playing so only calls made while
    // playing count toward the five.
    ASSERT_NE(Nerla_ChannelSetDSP(channel, &countCalls, nullptr), 0u) << Nerla_ErrorGetCode();
    dspCalls = 0;
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    EXPECT_TRUE(testwait::until([] { return dspCalls >= 5; }));
    Nerla_StreamFree(channel);
}

TEST_F(CaptureDevices, NoDeviceNoChannel) {
    const auto videoCount = static_cast<int32_t>(video_.names.size());
    // No usable device in any pair: none, both -1, a video number one past the list, and an audio
    // number past the list without video.
    for (const auto& [audio, video] :
         {std::pair{0, 0}, std::pair{-1, -1}, std::pair{-1, videoCount + 1}, std::pair{999, 0}}) {
        SCOPED_TRACE(testing::Message() << audio << ", " << video);
        EXPECT_EQ(Nerla_CaptureCreate(audio, video, 0, 0, 0, 0), 0u);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_DEVICE);
    }
    // One of the two is enough.
    const NerlaHandle channel = Nerla_CaptureCreate(999, camera_, 0, 0, 0, 0);
    EXPECT_NE(channel, 0u);
    Nerla_StreamFree(channel);
}

// No fixture: the library is freed first, so every call returns 0 and sets NERLA_ERROR_INIT.
TEST(CaptureWithoutInit, NeedsTheLibrary) {
    Nerla_Free();
    EXPECT_EQ(Nerla_CaptureGetDevices(NERLA_DEVICE_VIDEO_CAPTURE, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
    EXPECT_EQ(Nerla_CaptureDeviceProfiles(1, NERLA_DEVICE_VIDEO_CAPTURE, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
    EXPECT_EQ(Nerla_CaptureCreate(0, 1, 0, 0, 0, 0), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
}

}  // namespace
