// The renderer objects a channel gets by configuration, what they show in a
// real X window, their snapshots, stream alpha, overlay and picture controls.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_case.h"
#include "error_preset.h"
#include "renderer_fixture.h"
#include "video/renderer/basic_video_renderer.h"
#include "video/renderer/evr_renderer.h"
#include "video/renderer/null_video_renderer.h"
#include "video/renderer/vmr7_renderer.h"
#include "video/renderer/vmr9_renderer.h"

namespace {

using namespace renderers;

// Left eye red, right eye blue, in a 640x240 picture.
void expectPair(const NerlaBitmap* bitmap) {
    // ASSERT returns from expectPair before share() samples any pixel, so a snapshot of the wrong
    // size never has its bytes read; 640 pixels of 4 bytes give an unpadded stride of 2560.
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->width, 640);
    ASSERT_EQ(bitmap->height, 240);
    EXPECT_EQ(bitmap->stride, 640 * 4);
    // Each half is sampled at 36 grid points, and more than 0.6 means at least 22 of them must
    // match, which leaves room for the moving white ball.
    EXPECT_GT(share(pixelsOf(bitmap), 0, 0, 320, 240, kRed), 0.6);
    EXPECT_GT(share(pixelsOf(bitmap), 320, 0, 640, 240, kBlue), 0.6);
}

TEST_F(RendererTest, GraphOwnSinkAdoptedByTheBasicRenderer) {
    // Configuration 7 is the GraphOwn choice in chooseRenderer's table; here the basic renderer
    // object is expected to take over that sink.
    const NerlaHandle channel = open("sbs.mp4", 7);
    ASSERT_NE(channel, 0u);
    auto* basic = dynamic_cast<nerla::IBasicVideoRenderer*>(rendererOf(channel));
    ASSERT_NE(basic, nullptr);
    // A peer on the adopted pad shows that the sink is linked into the graph rather than standing
    // alone.
    EXPECT_NE(GST_PAD_PEER(basic->adoptedPad()), nullptr);
    NerlaChannelInfo info{};
    ASSERT_TRUE(basic->QueryVideoInfo(info));
    EXPECT_EQ(info.videoWidth, 640);
    EXPECT_FLOAT_EQ(info.framesPerSecond, 25.0f);
    // The basic renderer accepts repaint and stream alpha, yet alpha reads back 0; stream
    // rectangles, colour ranges and view values are refused with 0.
    EXPECT_EQ(basic->RepaintFrame(0, 0), 1);
    EXPECT_EQ(basic->SetStreamAlpha(0, 50.0f), 1);
    EXPECT_EQ(basic->GetStreamAlpha(0), 0.0f);
    EXPECT_EQ(basic->SetStreamRect(0, NerlaRect{0, 0, 10, 10}), 0);
    NerlaColorRange range{0, 0, 0, 0, 1};
    EXPECT_EQ(basic->GetColorControlRange(range), 0);
    EXPECT_EQ(basic->SetViewValue(3), 0);
    // BitmapPtr frees the snapshot through Nerla_FreeMem when the test ends, also after an early
    // ASSERT return.
    BitmapPtr frame(Nerla_ChannelGetBitmap(channel, 0));
    expectPair(frame.get());
}

TEST_F(RendererTest, NullRendererDiscardsAtTheClocksPace) {
    // Configuration 6 selects the null renderer; the fixture is 320x240 with no audio.
    const NerlaHandle channel = open("video-only.mp4", 6);
    ASSERT_NE(channel, 0u);
    auto* null = dynamic_cast<nerla::INullVideoRenderer*>(rendererOf(channel));
    ASSERT_NE(null, nullptr);
    auto* graph = GST_BIN(Nerla_GetGraph(channel));
    // gst_bin_get_by_name hands back a reference, released at once because only the sink's
    // presence is checked.
    GstElement* sink = gst_bin_get_by_name(graph, "NULL Video Renderer");
    ASSERT_NE(sink, nullptr);
    gst_object_unref(sink);
    NerlaChannelInfo info{};
    ASSERT_TRUE(null->QueryVideoInfo(info));
    EXPECT_EQ(info.videoWidth, 320);
    EXPECT_EQ(info.videoHeight, 240);
    // Every window, repaint, alpha, overlay, rectangle, snapshot and colour call is refused, with
    // 0 or a null bitmap.
    EXPECT_EQ(null->BindWindow(0, nullptr), 0);
    EXPECT_EQ(null->RepaintFrame(0, 0), 0);
    EXPECT_EQ(null->SetStreamAlpha(0, 50.0f), 0);
    EXPECT_EQ(null->GetStreamAlpha(0), 0.0f);
    NerlaOverlayBitmap overlay{};
    EXPECT_EQ(null->SetOverlay(&overlay), 0);
    EXPECT_EQ(null->SetStreamRect(0, NerlaRect{0, 0, 10, 10}), 0);
    EXPECT_EQ(Nerla_ChannelGetBitmap(channel, 0), nullptr);
    NerlaColorRange range{0, 0, 0, 0, 1};
    EXPECT_EQ(null->GetColorControlRange(range), 0);
    EXPECT_EQ(null->SetColorControl(1, 0.0f), 0);

    // Not faster than the clock: a second of video takes a second.
    const auto start = std::chrono::steady_clock::now();
    // The start time is taken before Play, so the measured span covers the whole first second; the
    // 900 ms bound leaves 100 ms of slack.
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    ASSERT_TRUE(playback::pumpUntil(
        [&] { return Nerla_ChannelGetPosition(channel, NERLA_UNIT_SECONDS) >= 1.0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST_F(RendererTest, WithoutDisplayTheBasicRendererStandsIn) {
    // Skipped when DISPLAY is set; configurations 1, 2, 4 and 5 (VMR-7 windowed, VMR-9 windowed
    // and windowless, EVR) must each fall back to the basic renderer.
    if (hasDisplay()) {
        GTEST_SKIP() << "runs without a display";
    }
    for (int32_t config : {1, 2, 4, 5}) {
        const NerlaHandle channel = open("sbs.mp4", config);
        ASSERT_NE(channel, 0u);
        EXPECT_NE(dynamic_cast<nerla::IBasicVideoRenderer*>(rendererOf(channel)), nullptr)
            << config;
        // Each channel is freed inside the loop, so only one is open at a time.
        Nerla_StreamFree(channel);
    }
}

// Run by the next test in a process whose EGL finds no driver.
TEST_F(RendererTest, DISABLED_WithoutGlTheGraphsOwnSinkStandsIn) {
    // With the side-by-side flag and no usable EGL, the channel must still open with the basic
    // renderer and snapshot the 640x240 pair.
    const NerlaHandle channel = open("sbs.mp4", 1, 0, NERLA_FLAG_SIDE_BY_SIDE);
    ASSERT_NE(channel, 0u);
    EXPECT_NE(dynamic_cast<nerla::IBasicVideoRenderer*>(rendererOf(channel)), nullptr);
    NerlaChannelInfo info{};
    ASSERT_NE(Nerla_ChannelGetInfo(channel, &info), 0);
    EXPECT_EQ(info.videoWidth, 640);
    BitmapPtr frame(Nerla_ChannelGetBitmap(channel, 0));
    expectPair(frame.get());
    Nerla_StreamFree(channel);
}

// The stereoscopic renderer's presenter makes its GL device while the graph
// is built: when it cannot, the channel still opens and shows its video.
TEST_F(RendererTest, WithoutAGlDeviceTheChannelStillOpens) {
    // The lambda points the EGL vendor file list at a path that does not exist. The checks below
    // require a normal exit, status 0 and gtest's one-test PASSED line, so a crashed child fails
    // here, and so does a filter that matches no test.
    const testchild::Outcome child = testchild::runCase(
        "RendererTest.DISABLED_WithoutGlTheGraphsOwnSinkStandsIn", STDOUT_FILENO,
        [] { setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1); });
    ASSERT_TRUE(child.exited) << child.printed;
    EXPECT_EQ(child.status, 0) << child.printed;
    EXPECT_NE(child.printed.find("[  PASSED  ] 1 test."), std::string::npos) << child.printed;
}

TEST_F(RendererTest, Vmr9ShowsThePictureInTheWindow) {
    if (!hasDisplay()) {
        GTEST_SKIP() << "needs a display";
    }
    // Configurations 2 and 4 are VMR-9 windowed and windowless; each gets a fresh window below the
    // previous one, so no window covers another during read-back.
    for (int32_t config : {2, 4}) {
        TestWindow& shown = window(640, 240);
        const NerlaHandle channel = open("sbs.mp4", config, shown.id());
        ASSERT_NE(channel, 0u);
        auto* vmr = dynamic_cast<nerla::IVMR9Renderer*>(rendererOf(channel));
        ASSERT_NE(vmr, nullptr) << config;
        // windowed() must be true only for configuration 2.
        EXPECT_EQ(vmr->windowed(), config == 2);
        // Windowed answers 0, windowless 1.
        EXPECT_EQ(Nerla_ChannelSetWindow(channel, 0, shown.id()), config == 2 ? 0 : 1);
        EXPECT_EQ(Nerla_ChannelRepaint(channel, 0, shown.id(), 0), 1);
        // waitForPair keeps reading the window for up to 20 s until both halves show, which
        // tolerates a slow first frame.
        ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
        EXPECT_TRUE(shown.waitForPair()) << config;
        Nerla_StreamFree(channel);
    }
}

TEST_F(RendererTest, Vmr9SnapshotAlphaAndOverlay) {
    if (!hasDisplay()) {
        GTEST_SKIP() << "needs a display";
    }
    TestWindow& shown = window(640, 240);
    const NerlaHandle channel = open("sbs.mp4", 4, shown.id());
    ASSERT_NE(channel, 0u);
    nerla::IVideoRenderer2* vmr = rendererOf(channel);
    ASSERT_NE(dynamic_cast<nerla::IVMR9Renderer*>(vmr), nullptr);
    // This snapshot is freed by hand instead of through BitmapPtr, and Nerla_FreeMem is expected
    // to answer 1.
    NerlaBitmap* first = Nerla_ChannelGetBitmap(channel, 0);
    expectPair(first);
    EXPECT_EQ(Nerla_FreeMem(first), 1);

    // Half the alpha over the black background: half the brightness.
    EXPECT_EQ(vmr->SetStreamAlpha(0, 50.0f), 1);
    EXPECT_FLOAT_EQ(vmr->GetStreamAlpha(0), 50.0f);
    // Alpha is a percentage: 150 is out of range and stream 7 is not configured, so both are
    // refused and the 50 set before stays.
    EXPECT_EQ(vmr->SetStreamAlpha(0, 150.0f), 0);
    EXPECT_EQ(vmr->SetStreamAlpha(7, 50.0f), 0);  // only the configured streams
    EXPECT_FLOAT_EQ(vmr->GetStreamAlpha(0), 50.0f);
    // refresh prerolls again at 500 ms so that the new alpha reaches the next snapshot.
    refresh(channel);
    {
        BitmapPtr dim(Nerla_ChannelGetBitmap(channel, 0));
        ASSERT_TRUE(dim);
        // Half of kRed (192, 32, 32) is (96, 16, 16), and half of kBlue is (16, 16, 96); the
        // tolerance of 16 keeps full-brightness pixels from matching.
        EXPECT_GT(share(pixelsOf(dim.get()), 0, 0, 320, 240, Rgb{96, 16, 16}, 16), 0.6);
        EXPECT_GT(share(pixelsOf(dim.get()), 320, 0, 640, 240, Rgb{16, 16, 96}, 16), 0.6);
    }
    // Full alpha again, so the overlay blend below is worked out against the undimmed picture.
    EXPECT_EQ(vmr->SetStreamAlpha(0, 100.0f), 1);

    // Green on the left of the overlay, black (the key) on the right.
    const int side = 64;
    // The BGRA bytes start at zero, then byte 1 (green) is set to 255 in the left 32 columns, so
    // the right half stays black and matches the 0x000000 key.
    std::vector<uint8_t> pixels(side * side * 4, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side / 2; ++x) {
            pixels[(y * side + x) * 4 + 1] = 255;
        }
    }
    const NerlaBitmap picture{side, side, side * 4, pixels.data()};
    // After the 64x64 source come the destination fractions 0.75..1.0 across and 0..0.25 down,
    // which in 640x240 is x 480..640 by y 0..60, then opacity 0.5 and the black key.
    NerlaOverlayBitmap overlay{1,    0,    0,     side, side,     0.75f,
                               0.0f, 1.0f, 0.25f, 0.5f, 0x000000, &picture};
    EXPECT_EQ(Nerla_ChannelOverlayBMP(channel, 0, &overlay), 1);
    refresh(channel);
    {
        BitmapPtr mixed(Nerla_ChannelGetBitmap(channel, 0));
        ASSERT_TRUE(mixed);
        // Half green (0, 255, 0) over kBlue (32, 32, 192) gives (16, 143.5, 112). The 32 green
        // source columns fill destination x 480..560, and each box stays 2 pixels clear of that
        // split and of the edges.
        const auto pixel = pixelsOf(mixed.get());
        // Destination: x 480..640, y 0..60; green blended half over blue.
        EXPECT_GT(share(pixel, 482, 2, 558, 58, Rgb{16, 143, 112}), 0.6);
        EXPECT_GT(share(pixel, 562, 2, 638, 58, kBlue), 0.6);  // keyed out
        // Below y 60 the blue half is untouched, and the red half never changes.
        EXPECT_GT(share(pixel, 482, 62, 638, 238, kBlue), 0.6);
        EXPECT_GT(share(pixel, 0, 0, 320, 240, kRed), 0.6);
    }
    // The same blend must also reach the X window, not only the snapshot.
    EXPECT_TRUE(shown.waitFor([](const auto& pixel) {
        return share(pixel, 482, 2, 558, 58, Rgb{16, 143, 112}) > 0.6;
    }));

    // Bad descriptions change nothing; hiding takes the overlay away.
    EXPECT_EQ(Nerla_ChannelOverlayBMP(channel, 0, nullptr), 0);
    NerlaOverlayBitmap noPicture = overlay;
    noPicture.bitmap = nullptr;
    EXPECT_EQ(Nerla_ChannelOverlayBMP(channel, 0, &noPicture), 0);
    NerlaOverlayBitmap tooOpaque = overlay;
    tooOpaque.opacity = 1.5f;
    EXPECT_EQ(Nerla_ChannelOverlayBMP(channel, 0, &tooOpaque), 0);
    // An all-zero description has show 0, which hides the overlay and succeeds, unlike the
    // rejected descriptions above.
    NerlaOverlayBitmap hide{};
    EXPECT_EQ(Nerla_ChannelOverlayBMP(channel, 0, &hide), 1);
    refresh(channel, 700);
    BitmapPtr plain(Nerla_ChannelGetBitmap(channel, 0));
    ASSERT_TRUE(plain);
    // Where the overlay was, plain blue shows again.
    EXPECT_GT(share(pixelsOf(plain.get()), 482, 2, 558, 58, kBlue), 0.6);
}

TEST_F(RendererTest, Vmr9StreamRectangleInWholePercentages) {
    if (!hasDisplay()) {
        GTEST_SKIP() << "needs a display";
    }
    const NerlaHandle channel = open("sbs.mp4", 2);
    ASSERT_NE(channel, 0u);
    nerla::IVideoRenderer2* vmr = rendererOf(channel);
    ASSERT_NE(dynamic_cast<nerla::IVMR9Renderer*>(vmr), nullptr);
    // The right half of the picture: the video shrunk into it, black beside.
    EXPECT_EQ(vmr->SetStreamRect(0, NerlaRect{320, 0, 640, 240}), 1);
    // A zero-width rectangle is refused, and so is stream 9 on the next line.
    EXPECT_EQ(vmr->SetStreamRect(0, NerlaRect{320, 0, 320, 240}), 0);  // empty
    EXPECT_EQ(vmr->SetStreamRect(9, NerlaRect{0, 0, 640, 240}), 0);
    refresh(channel);
    BitmapPtr frame(Nerla_ChannelGetBitmap(channel, 0));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, 640);
    const auto pixel = pixelsOf(frame.get());
    // A tolerance of 8 with more than 0.9 needs at least 33 of the 36 points near black.
    EXPECT_GT(share(pixel, 0, 0, 320, 240, Rgb{0, 0, 0}, 8), 0.9);
    EXPECT_GT(share(pixel, 322, 0, 478, 240, kRed), 0.6);
    EXPECT_GT(share(pixel, 482, 0, 640, 240, kBlue), 0.6);
}

TEST_F(RendererTest, Vmr9PictureControls) {
    if (!hasDisplay()) {
        GTEST_SKIP() << "needs a display";
    }
    const NerlaHandle channel = open("sbs.mp4", 4);
    ASSERT_NE(channel, 0u);
    ASSERT_NE(dynamic_cast<nerla::IVMR9Renderer*>(rendererOf(channel)), nullptr);
    NerlaColorRange brightness{0, 0, 0, 0, 1};
    ASSERT_EQ(Nerla_ChannelColorRange(channel, 0, 1, &brightness), 1);
    EXPECT_LT(brightness.minimum, brightness.maximum);
    EXPECT_GT(brightness.step, 0.0f);
    EXPECT_GE(brightness.defaultValue, brightness.minimum);
    // Control 3 is refused and minimum keeps its -5, so a failed query leaves the record alone.
    NerlaColorRange unknown{-5, -5, -5, -5, 3};
    EXPECT_EQ(Nerla_ChannelColorRange(channel, 0, 3, &unknown), 0);
    EXPECT_EQ(unknown.minimum, -5);
    EXPECT_EQ(Nerla_ChannelColorRange(channel, 0, 1, nullptr), 0);

    // No control flagged: succeeds, the picture stays.
    EXPECT_EQ(Nerla_ChannelSetColorValue(channel, 0, 3, brightness.maximum), 1);
    refresh(channel);
    {
        BitmapPtr same(Nerla_ChannelGetBitmap(channel, 0));
        expectPair(same.get());
    }
    // A value one above maximum is refused.
    EXPECT_EQ(Nerla_ChannelSetColorValue(channel, 0, 1, brightness.maximum + 1.0f), 0);
    // Halfway from the default to the maximum: with default 0 and maximum 100 this gives 50.
    const float brighter =
        brightness.defaultValue + (brightness.maximum - brightness.defaultValue) / 2;
    EXPECT_EQ(Nerla_ChannelSetColorValue(channel, 0, 1, brighter), 1);
    refresh(channel);
    BitmapPtr bright(Nerla_ChannelGetBitmap(channel, 0));
    ASSERT_TRUE(bright);
    // Pixel (40, 200) is in the red half; brightening must raise green and blue above 92 each,
    // that is more than 60 over kRed's 32.
    const Rgb red = pixelsOf(bright.get())(40, 200);
    EXPECT_GT(red.g, kRed.g + 60) << red.r << "," << red.g << "," << red.b;
    EXPECT_GT(red.b, kRed.b + 60);

    // VMR-7 has no picture controls.
    const NerlaHandle vmr7 = open("sbs.mp4", 3);
    ASSERT_NE(dynamic_cast<nerla::IVMR7Renderer*>(rendererOf(vmr7)), nullptr);
    EXPECT_EQ(Nerla_ChannelColorRange(vmr7, 0, 1, &brightness), 0);
    EXPECT_EQ(Nerla_ChannelSetColorValue(vmr7, 0, 1, 0.0f), 0);
}

TEST_F(RendererTest, EvrReportsRangesAndIgnoresSettings) {
    if (!hasDisplay()) {
        GTEST_SKIP() << "needs a display";
    }
    const NerlaHandle channel = open("sbs.mp4", 5);
    ASSERT_NE(channel, 0u);
    nerla::IVideoRenderer2* evr = rendererOf(channel);
    // When selection did not produce the EVR object, the test is skipped, not failed.
    if (!dynamic_cast<nerla::IEVRRenderer*>(evr)) {
        GTEST_SKIP() << "glimagesink cannot run on this display";
    }
    // Each of the single-bit controls 1, 2, 4 and 8 must report a range that is not empty.
    for (int32_t control : {1, 2, 4, 8}) {
        NerlaColorRange range{0, 0, 0, 0, control};
        EXPECT_EQ(Nerla_ChannelColorRange(channel, 0, control, &range), 1) << control;
        EXPECT_LT(range.minimum, range.maximum) << control;
    }
    // The value 500 is refused; alpha is accepted but reads back 0, rectangles are refused, and
    // after refresh the snapshot still shows the unchanged pair.
    EXPECT_EQ(Nerla_ChannelSetColorValue(channel, 0, 1, 500.0f), 0);
    EXPECT_EQ(evr->SetStreamAlpha(0, 20.0f), 1);
    EXPECT_EQ(evr->GetStreamAlpha(0), 0.0f);
    EXPECT_EQ(evr->SetStreamRect(0, NerlaRect{0, 0, 10, 10}), 0);
    refresh(channel);
    BitmapPtr frame(Nerla_ChannelGetBitmap(channel, 0));
    expectPair(frame.get());
}

TEST_F(RendererTest, MediumWithoutVideoAnswersNoVideo) {
    // An audio-only file has no renderer object, even with VMR-9 windowless configured.
    const NerlaHandle channel = open("audio.wav", 4);
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(rendererOf(channel), nullptr);
    // Before each call the error code is preset to NERLA_ERROR_HANDLE, so reading NOVIDEO
    // afterwards shows that the call itself set it; expected is each call's own answer, 1 for the
    // window, resize and repaint calls and 0 or null for the rest.
    const auto expectNoVideo = [](auto call, auto expected, const char* what) {
        ASSERT_EQ(error_preset::presetError(), NERLA_ERROR_HANDLE) << what;
        EXPECT_EQ(call(), expected) << what;
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_NOVIDEO) << what;
    };
    expectNoVideo([&] { return Nerla_ChannelSetWindow(channel, 0, 0); }, 1, "set window");
    expectNoVideo([&] { return Nerla_ChannelResizeWindow(channel, 0, 0, 0, 10, 10); }, 1, "resize");
    expectNoVideo([&] { return Nerla_ChannelRepaint(channel, 0, 0, 0); }, 1, "repaint");
    expectNoVideo([&] { return Nerla_ChannelGetBitmap(channel, 0); },
                  static_cast<NerlaBitmap*>(nullptr), "bitmap");
    NerlaOverlayBitmap overlay{};
    expectNoVideo([&] { return Nerla_ChannelOverlayBMP(channel, 0, &overlay); }, 0, "overlay");
    NerlaColorRange range{0, 0, 0, 0, 1};
    expectNoVideo([&] { return Nerla_ChannelColorRange(channel, 0, 1, &range); }, 0, "range");
    expectNoVideo([&] { return Nerla_ChannelSetColorValue(channel, 0, 1, 0.0f); }, 0, "colour");
    expectNoVideo([&] { return Nerla_ChannelAddWindow(channel, 0, 6); }, 0u, "add window");
    expectNoVideo([&] { return Nerla_ChannelRemoveWindow(channel, 1024); }, 0, "remove window");
    // Unknown channels stay unknown.
    ASSERT_EQ(error_preset::presetError(channel), NERLA_ERROR_ILLPARAM);
    EXPECT_EQ(Nerla_ChannelGetBitmap(channel + 1000, 0), nullptr);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

}  // namespace
