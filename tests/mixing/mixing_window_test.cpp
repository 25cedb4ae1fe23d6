// The multi-layer mixer presenting into an X window under Xvfb: two channels
// as layers, the second at half opacity, read back from the window; layers
// placed in percent of their ideal rectangle; the passes paced at 33 ms; a
// layer's frame uploaded once however often the mix is drawn; everything
// gone with Nerla_Free.
#include <chrono>
#include <iostream>
#include <vector>

#include "graph/playback.h"
#include "video/mixer/mixing_shared.h"
#include "video/mixer/multi_vmr9_wizard.h"
#include "video/renderer/vmr9_renderer_mix.h"
#include "video_renderers/renderer_fixture.h"
// After the engine's headers: X11 defines None.
#include <X11/Xlib.h>

namespace {

using renderers::near;
using renderers::Rgb;

// The fixtures' colours: anamorphic.mkv is all orange and shown 16:9;
// sbs-solid.mp4 (8:3) is orange on its left half, blue on its right.
constexpr Rgb kOrange{0xe0, 0x40, 0x20};
constexpr Rgb kBlue{0x20, 0x60, 0xe0};
constexpr Rgb kBlack{0, 0, 0};

Rgb over(Rgb top, Rgb bottom, double alpha) {
    auto mix = [alpha](int a, int b) { return static_cast<int>(a * alpha + b * (1.0 - alpha)); };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)};
}

constexpr int kTolerance = 30;

// The windows inside `window`.
unsigned childCount(NerlaWindow window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return 0;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, static_cast<Window>(window), &root, &parent, &children, &count)) {
        count = 0;
    }
    if (children) {
        XFree(children);
    }
    XCloseDisplay(display);
    return count;
}

bool resize(NerlaWindow window, unsigned width, unsigned height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    XResizeWindow(display, static_cast<Window>(window), width, height);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

class MixingWindowTest : public renderers::RendererTest {
  protected:
    void SetUp() override {
        if (!renderers::hasDisplay()) {
            GTEST_SKIP() << "needs a display";
        }
        RendererTest::SetUp();
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, NERLA_AUDIO_RENDERER_NULL);
    }
    void TearDown() override {
        Nerla_SetMixingWindow(0);
        RendererTest::TearDown();
    }

    nerla::IVMR9RendererMIX* layerOf(NerlaHandle channel) {
        return dynamic_cast<nerla::IVMR9RendererMIX*>(rendererOf(channel));
    }
};

TEST_F(MixingWindowTest, TwoLayersBlendedInTheMixingWindow) {
    renderers::TestWindow& host = window(320, 240);
    ASSERT_NE(host.id(), 0u);
    Nerla_SetConfig(NERLA_CONFIG_DEFAULT_WINDOW, static_cast<intptr_t>(host.id()));
    EXPECT_EQ(Nerla_SetMixingWindow(host.id()), host.id());

    const NerlaHandle first = open("anamorphic.mkv", 1, 0, NERLA_FLAG_MIXING);
    const NerlaHandle second = open("sbs-solid.mp4", 1, 0, NERLA_FLAG_MIXING);
    ASSERT_TRUE(first && second);
    nerla::IVMR9RendererMIX* firstLayer = layerOf(first);
    nerla::IVMR9RendererMIX* secondLayer = layerOf(second);
    ASSERT_NE(firstLayer, nullptr);
    ASSERT_NE(secondLayer, nullptr);
    ASSERT_EQ(firstLayer->wizard(), secondLayer->wizard());
    nerla::CMultiVMR9Wizard& wizard = *firstLayer->wizard();

    // Opacity through the layer functions and attribute 4, clamped.
    EXPECT_FLOAT_EQ(Nerla_MixGetLayerAlpha(second, 0), 100.0f);
    struct Alpha {
        float set, read;
    };
    for (const Alpha& a : {Alpha{150.0f, 100.0f}, Alpha{-10.0f, 0.0f}, Alpha{50.0f, 50.0f}}) {
        SCOPED_TRACE(a.set);
        EXPECT_EQ(Nerla_ChannelSetAttribute(second, NERLA_ATTRIB_VIDEO_ALPHA, a.set), 1);
        EXPECT_FLOAT_EQ(Nerla_ChannelGetAttribute(second, NERLA_ATTRIB_VIDEO_ALPHA), a.read);
    }
    EXPECT_EQ(Nerla_MixSetLayerAlpha(second, 0, 0, 50.0f), 1);
    EXPECT_FLOAT_EQ(Nerla_MixGetLayerAlpha(second, 0), 50.0f);

    // In a 4:3 window: the 16:9 layer in rows 30..210, the 8:3 one in rows
    // 60..180, both the full width, the second drawn over the first.
    const Rgb blended = over(kBlue, kOrange, 0.5);
    EXPECT_TRUE(host.waitFor([&](const auto& pixel) {
        return near(pixel(240, 120), blended, kTolerance) &&
               near(pixel(80, 120), kOrange, kTolerance) &&
               near(pixel(240, 45), kOrange, kTolerance) && near(pixel(240, 15), kBlack, 8) &&
               near(pixel(240, 225), kBlack, 8);
    })) << "both layers, the second at half opacity";

    // Computed, not applied: the layer stays where it is.
    const nerla::MixRect before = *wizard.GetMixerControl()->GetOutputRect(secondLayer->layer());
    EXPECT_EQ(Nerla_MixLayerResize(second, 0, 0, 0, 80, 60), 0);
    EXPECT_EQ(*wizard.GetMixerControl()->GetOutputRect(secondLayer->layer()), before);

    // The first layer moved right by half its ideal width at its full
    // size: its right half leaves the window, its height stays 16:9.
    EXPECT_EQ(Nerla_ChannelResizeWindow(first, 0, 50, 0, 100, 100), 0);
    EXPECT_TRUE(host.waitFor([&](const auto& pixel) {
        return near(pixel(80, 120), over(kOrange, kBlack, 0.5), kTolerance) &&
               near(pixel(80, 45), kBlack, 8) && near(pixel(240, 120), blended, kTolerance) &&
               near(pixel(240, 45), kOrange, kTolerance) && near(pixel(240, 15), kBlack, 8) &&
               near(pixel(240, 225), kBlack, 8);
    })) << "the first layer moved, as tall as its ideal rectangle";
    // Without a rectangle nothing changes.
    EXPECT_EQ(firstLayer->BindWindow(0, nullptr), 1);

    // Another mixing window: the mix moves there.
    renderers::TestWindow& other = window(320, 240);
    EXPECT_EQ(Nerla_SetMixingWindow(other.id()), other.id());
    EXPECT_TRUE(other.waitFor([&](const auto& pixel) {
        return near(pixel(240, 120), blended, kTolerance) && near(pixel(80, 45), kBlack, 8);
    })) << "the mix in the new mixing window";
    EXPECT_EQ(wizard.presentedTo(), other.id());

    // The mixing window grows taller: the layer the host never placed takes
    // its ideal rectangle in it (rows 180..300), the placed one keeps its
    // share of the window (rows 60..420, the right half).
    ASSERT_TRUE(resize(other.id(), 320, 480));
    EXPECT_TRUE(other.waitFor([&](const auto& pixel) {
        return near(pixel(240, 200), blended, kTolerance) &&
               near(pixel(80, 200), over(kOrange, kBlack, 0.5), kTolerance) &&
               near(pixel(240, 150), kOrange, kTolerance) && near(pixel(80, 150), kBlack, 8);
    })) << "the unplaced layer refitted to the taller window";

    // What a layer does not do answers its fixed value.
    NerlaColorRange range{};
    range.control = 1;
    std::vector<uint8_t> pixels(16, 0);
    NerlaBitmap picture{2, 2, 8, pixels.data()};
    NerlaOverlayBitmap overlay{};
    overlay.show = 1;
    overlay.sourceRight = 2;
    overlay.sourceBottom = 2;
    overlay.bitmap = &picture;
    EXPECT_EQ(Nerla_ChannelRepaint(second, 0, other.id(), 0), 0);
    EXPECT_EQ(Nerla_ChannelGetBitmap(second, 0), nullptr);
    EXPECT_EQ(Nerla_ChannelOverlayBMP(second, 0, &overlay), 0);
    EXPECT_EQ(Nerla_ChannelColorRange(second, 0, 1, &range), 0);
    EXPECT_EQ(Nerla_ChannelSetColorValue(second, 0, 1, 10.0f), 0);
    EXPECT_EQ(Nerla_ChannelSetAttribute(second, NERLA_ATTRIB_VIEW, 1.0f), 0);

    // Passes that only change the mix upload no frame again.
    const uint64_t uploads = wizard.framesUploaded();
    const uint64_t passes = wizard.renderPasses();
    for (float alpha : {40.0f, 60.0f, 50.0f}) {
        EXPECT_EQ(Nerla_MixSetLayerAlpha(second, 0, 0, alpha), 1);
        ASSERT_TRUE(playback::pumpUntil([&] { return wizard.renderPasses() > passes; }));
    }
    EXPECT_EQ(wizard.framesUploaded(), uploads);

    // Freed with the library: no mixer, and its window left the host.
    EXPECT_EQ(childCount(other.id()), 1u);
    EXPECT_EQ(childCount(host.id()), 0u);
    Nerla_StreamFree(first);
    Nerla_StreamFree(second);
    ASSERT_EQ(Nerla_Free(), 1);
    EXPECT_EQ(nerla::MixingShared::instance().current(), nullptr);
    EXPECT_EQ(childCount(other.id()), 0u);
}

TEST_F(MixingWindowTest, PassesPacedAt33msWhileLayersPlay) {
    renderers::TestWindow& host = window(160, 120);
    Nerla_SetConfig(NERLA_CONFIG_DEFAULT_WINDOW, static_cast<intptr_t>(host.id()));
    Nerla_SetMixingWindow(host.id());
    // Two layers of 25 frames a second: more frames than passes may run.
    const NerlaHandle first = open("2d.mp4", 1, 0, NERLA_FLAG_MIXING);
    const NerlaHandle second = open("sbs.mp4", 1, 0, NERLA_FLAG_MIXING);
    ASSERT_TRUE(first && second);
    nerla::IVMR9RendererMIX* layer = layerOf(first);
    ASSERT_NE(layer, nullptr);
    nerla::CMultiVMR9Wizard& wizard = *layer->wizard();

    ASSERT_EQ(Nerla_ChannelPlay(first), 1);
    ASSERT_EQ(Nerla_ChannelPlay(second), 1);
    const uint64_t startPasses = wizard.renderPasses();
    const uint64_t startUploads = wizard.framesUploaded();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(playback::pumpUntil([&] { return wizard.renderPasses() >= startPasses + 20; }));
    const uint64_t passes = wizard.renderPasses() - startPasses;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const uint64_t uploads = wizard.framesUploaded() - startUploads;
    Nerla_ChannelPause(first);
    Nerla_ChannelPause(second);
    std::cout << passes << " passes, " << uploads << " frames uploaded in "
              << std::chrono::duration<double, std::milli>(elapsed).count() << " ms, "
              << wizard.frameRate() / 100.0 << " passes a second on average\n";
    // Each pass after the first came at least 33 ms after the one before.
    const auto spacing = std::chrono::milliseconds(33) * (passes - 1);
    EXPECT_LE(spacing, elapsed + std::chrono::milliseconds(33))
        << passes << " passes in " << std::chrono::duration<double, std::milli>(elapsed).count()
        << " ms";
    EXPECT_GT(wizard.frameRate(), 0);
    EXPECT_LE(wizard.frameRate(), 100000 / 33);
    // At most one upload per layer and pass (frames coming faster wait, the
    // newest replacing the one before).
    EXPECT_LE(uploads, 2 * (passes + 1));
    EXPECT_GT(uploads, 0u);
    EXPECT_EQ(wizard.presentedTo(), host.id());
}

TEST_F(MixingWindowTest, WithoutAnyWindowTheMixerDoesNotStart) {
    // No default window and no mixing window: the channel shows its video
    // the graph's own way instead.
    Nerla_SetConfig(NERLA_CONFIG_DEFAULT_WINDOW, 0);
    Nerla_SetMixingWindow(0);
    const NerlaHandle channel = open("2d.mp4", 1, 0, NERLA_FLAG_MIXING);
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(layerOf(channel), nullptr);
    EXPECT_EQ(nerla::MixingShared::instance().current(), nullptr);
    // Alpha on a renderer without mixing keeps its own answers.
    EXPECT_EQ(Nerla_MixLayerResize(channel, 0, 0, 0, 10, 10), 0);
}

}  // namespace
