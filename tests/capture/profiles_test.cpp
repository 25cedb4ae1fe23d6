// A capture device's caps as capabilities: lists and ranges expanded, the
// frame rate through the average frame time, the profile texts, and the
// capability a capture channel takes.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/gst_ptr.h"
#include "graph/capture_profiles.h"

namespace {

using nerla::CaptureCapability;
using nerla::TextEncoding;

std::vector<CaptureCapability> capabilitiesOf(const char* caps) {
    gst_init(nullptr, nullptr);
    nerla::CapsPtr parsed(gst_caps_from_string(caps));
    EXPECT_NE(parsed, nullptr) << caps;
    return nerla::captureCapabilities(parsed.get());
}

std::vector<std::string> textsOf(const char* caps, TextEncoding encoding) {
    std::vector<std::string> texts;
    for (const CaptureCapability& c : capabilitiesOf(caps)) {
        texts.push_back(nerla::profileText(c, encoding));
    }
    return texts;
}

TEST(CaptureProfiles, CapsExpandIntoProfileTexts) {
    struct Case {
        const char* caps;
        std::vector<std::string> ansi;
        std::vector<std::string> utf16;
    };
    const Case cases[] = {
        {"video/x-raw,format=I420,width=640,height=480,framerate=30/1",
         {"640 x 480 , 30 fps "},
         {"640 x 480, 30 fps"}},
        // A list gives each value, a range both ends, in the order of the fields.
        {"video/x-raw,width={320,160},height=[120,240],framerate=25/1",
         {"320 x 120 , 25 fps ", "320 x 240 , 25 fps ", "160 x 120 , 25 fps ",
          "160 x 240 , 25 fps "},
         {"320 x 120, 25 fps", "320 x 240, 25 fps", "160 x 120, 25 fps", "160 x 240, 25 fps"}},
        {"video/x-raw,width=64,height=48,framerate=[5/1,60/1]",
         {"64 x 48 , 5 fps ", "64 x 48 , 60 fps "},
         {"64 x 48, 5 fps", "64 x 48, 60 fps"}},
        // 10,000,000 / the frame time in whole 100-ns units.
        {"video/x-raw,width=64,height=48,framerate=30000/1001",
         {"64 x 48 , 29 fps "},
         {"64 x 48, 29 fps"}},
        // No rate, a variable one.
        {"video/x-raw,width=64,height=48; video/x-raw,width=64,height=48,framerate=0/1",
         {"64 x 48 , 0 fps ", "64 x 48 , 0 fps "},
         {"64 x 48, 0 fps", "64 x 48, 0 fps"}},
        {"image/jpeg,width=1920,height=1080,framerate=30/1",
         {"1920 x 1080 , 30 fps "},
         {"1920 x 1080, 30 fps"}},
        {"audio/x-raw,format={S16LE,F32LE,S24_32LE},channels=2,rate=44100",
         {"2 chans, 16 Bit, 44100 Hz", "2 chans, 32 Bit, 44100 Hz", "2 chans, 32 Bit, 44100 Hz"},
         {"2 chans, 16 Bit, 44100 Hz", "2 chans, 32 Bit, 44100 Hz", "2 chans, 32 Bit, 44100 Hz"}},
        {"audio/x-raw,format=S16LE,channels=[1,2],rate={8000,48000}",
         {"1 chans, 16 Bit, 8000 Hz", "1 chans, 16 Bit, 48000 Hz", "2 chans, 16 Bit, 8000 Hz",
          "2 chans, 16 Bit, 48000 Hz"},
         {"1 chans, 16 Bit, 8000 Hz", "1 chans, 16 Bit, 48000 Hz", "2 chans, 16 Bit, 8000 Hz",
          "2 chans, 16 Bit, 48000 Hz"}},
        // Neither a picture nor sound; a video structure without a size.
        {"application/x-rtp; video/x-raw,format=I420", {"", ""}, {"", ""}},
        {"EMPTY", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        EXPECT_EQ(textsOf(c.caps, TextEncoding::Ansi), c.ansi);
        EXPECT_EQ(textsOf(c.caps, TextEncoding::Utf16), c.utf16);
    }
}

TEST(CaptureProfiles, EachCapabilityHoldsFixedCaps) {
    for (const CaptureCapability& c :
         capabilitiesOf("video/x-raw,format={I420,YUY2},width={320,160},height=[120,240],"
                        "framerate=[5/1,30/1],pixel-aspect-ratio=[1/2,2/1];"
                        "audio/x-raw,format={S16LE,F32LE},layout=interleaved,channels=[1,8],"
                        "rate=[8000,96000]")) {
        ASSERT_NE(c.caps, nullptr);
        EXPECT_TRUE(gst_caps_is_fixed(c.caps.get()))
            << nerla::GCharPtr(gst_caps_to_string(c.caps.get())).get();
    }
}

TEST(CaptureProfiles, TheLargestPictureOrTheFallback) {
    struct Case {
        const char* caps;
        size_t fallback;
        std::optional<size_t> chosen;
    };
    const Case cases[] = {
        {"video/x-raw,width=640,height=480; video/x-raw,width=1280,height=720", 10, 1},
        {"video/x-raw,width=1280,height=720; video/x-raw,width=640,height=480", 10, 0},
        // Wider or taller than the largest so far: the later one wins.
        {"video/x-raw,width=1280,height=720; video/x-raw,width=720,height=1280", 10, 1},
        // The same size again does not replace the first.
        {"video/x-raw,width=800,height=600,framerate=15/1;"
         "video/x-raw,width=800,height=600,framerate=30/1",
         10, 0},
        // Sound: capability 10 when there is one.
        {"audio/x-raw,format=S16LE,channels={1,2},rate={8000,11025,16000,22050,32000,44100}", 10,
         10},
        {"audio/x-raw,format=S16LE,channels=2,rate={8000,44100}", 10, std::nullopt},
        {"application/x-rtp", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        EXPECT_EQ(nerla::chooseCapability(capabilitiesOf(c.caps), c.fallback), c.chosen);
    }
}

}  // namespace
