// The presenter without a window: device set-up, repaints, colour controls,
// overlay and stream alpha read back from the presented picture, and freeing
// channels while they present. Runs with and without a display.
#include <gst/video/video.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "frame/log.h"
#include "present_fixture.h"

namespace {

using nerla::CAllocator;
using present::Pixel;
using present::pixelAt;

GstVideoInfo videoInfo(GstVideoFormat format, int width, int height) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, format, width, height);
    return info;
}

TEST(Allocator, DeviceSetupRepaintAndNativeSize) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    std::unique_ptr<CAllocator> presenter = CAllocator::create();
    ASSERT_NE(presenter, nullptr);
    // Nothing to repaint or grab before the first frame.
    EXPECT_EQ(presenter->RepaintVideo(), CAllocator::kNoFrame);
    EXPECT_FALSE(presenter->GrabPresented().has_value());

    presenter->SelectView(4);
    EXPECT_EQ(presenter->scene().viewMode(), 4);
    const GstVideoInfo info = videoInfo(GST_VIDEO_FORMAT_I420, 720, 576);
    ASSERT_TRUE(presenter->InitializeDevice(info));
    EXPECT_EQ(presenter->scene().viewMode(), 4) << "new caps keep the view";
    presenter->SelectView(NERLA_VIEW_ORIGINAL);

    int32_t width = 0, height = 0, aspectX = 0, aspectY = 0;
    presenter->GetNativeVideoSize(&width, &height, &aspectX, &aspectY);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 576);
    EXPECT_EQ(aspectX, 4);
    EXPECT_EQ(aspectY, 3);
    presenter->GetNativeVideoSize(nullptr, nullptr, nullptr, nullptr);

    // A grey frame: Y 126, U V 128.
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
    gst_buffer_memset(buffer, 0, 126, info.size);
    gst_buffer_memset(buffer, info.offset[1], 128, info.size - info.offset[1]);
    ASSERT_TRUE(presenter->PresentImage(buffer));
    gst_buffer_unref(buffer);
    EXPECT_EQ(presenter->framesPresented(), 1u);
    EXPECT_EQ(presenter->RepaintVideo(), CAllocator::kOk);

    presenter->SetDevicePosition(NerlaRect{0, 0, 64, 48});
    const auto picture = presenter->GrabPresented();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 64);
    EXPECT_EQ(picture->height, 48);
    const Pixel grey = pixelAt(*picture, 32, 24);
    EXPECT_NEAR(grey.r, grey.g, 4);
    EXPECT_NEAR(grey.g, grey.b, 4);
    EXPECT_NEAR(grey.g, 128, 20);

    // Formats the planes cannot carry are refused and change nothing.
    EXPECT_FALSE(presenter->InitializeDevice(videoInfo(GST_VIDEO_FORMAT_GRAY8, 64, 64)));
    EXPECT_EQ(presenter->videoWidth(), 720);
}

// View values from the application's thread while new caps set the scene up
// on the streaming thread: no value is lost, and the scene ends with the
// view the presenter keeps (mode, swap and eye factor), also after a later
// set-up.
TEST(Allocator, ViewValuesDuringSetUpsEndWithTheKeptView) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    std::unique_ptr<CAllocator> presenter = CAllocator::create();
    ASSERT_NE(presenter, nullptr);
    const GstVideoInfo small = videoInfo(GST_VIDEO_FORMAT_I420, 64, 32);
    const GstVideoInfo large = videoInfo(GST_VIDEO_FORMAT_NV12, 128, 64);
    ASSERT_TRUE(presenter->InitializeDevice(small));
    std::atomic<bool> done = false;
    std::thread application([&] {
        for (int round = 0; round < 4; ++round) {
            for (const int value : {NERLA_VIEW_DUBOIS, NERLA_VIEW_SWAP_ON, 9700, NERLA_VIEW_LEFT,
                                    NERLA_VIEW_SWAP_OFF, 10300, NERLA_VIEW_TOP_BOTTOM}) {
                presenter->SelectView(value);
            }
        }
        presenter->SelectView(NERLA_VIEW_INTERLACED);
        presenter->SelectView(NERLA_VIEW_SWAP_ON);
        done = true;
    });
    int setUps = 0;
    while (!done || setUps == 0) {
        ASSERT_TRUE(presenter->InitializeDevice(setUps % 2 ? small : large));
        ++setUps;
    }
    application.join();
    ASSERT_TRUE(presenter->InitializeDevice(large));  // and one more after the last value
    nerla::ViewValue want;
    want.mode = NERLA_VIEW_INTERLACED;
    want.swap = true;
    want.eyeFactor = 1.03f;
    EXPECT_EQ(presenter->view(), want);
    EXPECT_EQ(presenter->scene().view(), want) << "after " << setUps << " set-ups";
}

// A grey frame of `info` presented in `mode` of `layout`, then drawn again at
// `width` x `height`.
std::optional<CAllocator::Picture> presentGrey(
    const GstVideoInfo& info, int width, int height, int mode = NERLA_VIEW_ORIGINAL,
    nerla::SourceLayout layout = nerla::SourceLayout::SideBySide) {
    std::unique_ptr<CAllocator> presenter = CAllocator::create();
    if (!presenter || !presenter->InitializeDevice(info)) {
        ADD_FAILURE() << "no presenter for the frame";
        return std::nullopt;
    }
    presenter->SetSourceLayout(layout);
    presenter->SelectView(mode);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
    gst_buffer_memset(buffer, 0, 126, info.size);
    gst_buffer_memset(buffer, info.offset[1], 128, info.size - info.offset[1]);
    const bool presented = presenter->PresentImage(buffer);
    gst_buffer_unref(buffer);
    if (!presented) {
        ADD_FAILURE() << "frame not presented";
        return std::nullopt;
    }
    presenter->SetDevicePosition(NerlaRect{0, 0, width, height});
    return presenter->GrabPresented();
}

bool black(const Pixel& p) {
    return p.r + p.g + p.b < 24;
}

// The picture's extent along a row or a column through the centre.
int pictureRun(const CAllocator::Picture& picture, bool horizontal) {
    int run = 0;
    const int length = horizontal ? picture.width : picture.height;
    for (int i = 0; i < length; ++i) {
        const Pixel p = horizontal ? pixelAt(picture, i, picture.height / 2)
                                   : pixelAt(picture, picture.width / 2, i);
        run += black(p) ? 0 : 1;
    }
    return run;
}

// The picture keeps its display shape in any target, with black bars: the
// pixel aspect from the caps; each view of a packed frame at the frame's
// shape when the views are squeezed, at half (or twice) of it when not; the
// output modes at the shape of the two views they show.
TEST(Allocator, PictureKeepsItsDisplayShapeInAnyTarget) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    using nerla::SourceLayout;
    struct Case {
        const char* what;
        int width, height, parN, parD;  // the frame
        SourceLayout layout;
        int mode;
        int targetWidth, targetHeight;
        int pictureWidth, pictureHeight;  // what of the target the picture takes
    };
    const Case cases[] = {
        {"square pixels", 64, 48, 1, 1, SourceLayout::SideBySide, 0, 64, 48, 64, 48},
        {"a wide target", 64, 48, 1, 1, SourceLayout::SideBySide, 0, 96, 32, 43, 32},
        {"16:9 in a square", 64, 36, 1, 1, SourceLayout::SingleView, 0, 60, 60, 60, 34},
        {"16:9 in a tall target", 64, 36, 1, 1, SourceLayout::SingleView, 0, 40, 90, 40, 23},
        {"16:9 pixels", 64, 48, 4, 3, SourceLayout::SideBySide, 0, 64, 48, 64, 36},
        {"wide PAL", 720, 576, 16, 11, SourceLayout::SideBySide, 0, 128, 96, 128, 70},
        {"tall pixels", 64, 48, 1, 2, SourceLayout::SideBySide, 0, 64, 48, 32, 48},
        {"16:9 pixels, wide target", 64, 48, 4, 3, SourceLayout::SideBySide, 0, 160, 48, 85, 48},
        // Packed frames: each view 16:9.
        {"full SBS, Dubois", 3840, 1080, 1, 1, SourceLayout::SideBySide, 11, 160, 160, 160, 90},
        {"half SBS, Dubois", 1920, 1080, 1, 1, SourceLayout::SideBySide, 11, 160, 160, 160, 90},
        {"full SBS, left", 3840, 1080, 1, 1, SourceLayout::SideBySide, 4, 160, 160, 160, 90},
        {"half SBS, interlaced", 1920, 1080, 1, 1, SourceLayout::SideBySide, 12, 90, 160, 90, 51},
        {"full TB, right", 1920, 2160, 1, 1, SourceLayout::TopBottom, 5, 160, 160, 160, 90},
        {"half TB, Dubois", 1920, 1080, 1, 1, SourceLayout::TopBottom, 11, 160, 160, 160, 90},
        // Original shows the frame as it is stored.
        {"full SBS, original", 3840, 1080, 1, 1, SourceLayout::SideBySide, 0, 160, 160, 160, 45},
        {"half SBS, original", 1920, 1080, 1, 1, SourceLayout::SideBySide, 0, 160, 160, 160, 90},
        // Output modes: two views beside each other, or one above the other.
        {"half SBS, SBS output", 1920, 1080, 1, 1, SourceLayout::SideBySide, 6, 160, 160, 160, 45},
        {"half SBS, TB output", 1920, 1080, 1, 1, SourceLayout::SideBySide, 7, 160, 160, 142, 160},
        {"full TB, SBS output", 1920, 2160, 1, 1, SourceLayout::TopBottom, 6, 160, 160, 160, 45},
        {"2D, TB output", 64, 36, 1, 1, SourceLayout::SingleView, 7, 160, 160, 142, 160},
    };
    for (const Case& c : cases) {
        GstVideoInfo info = videoInfo(GST_VIDEO_FORMAT_I420, c.width, c.height);
        info.par_n = c.parN;
        info.par_d = c.parD;
        const auto picture = presentGrey(info, c.targetWidth, c.targetHeight, c.mode, c.layout);
        ASSERT_TRUE(picture.has_value()) << c.what;
        EXPECT_NEAR(pictureRun(*picture, true), c.pictureWidth, 1) << c.what;
        EXPECT_NEAR(pictureRun(*picture, false), c.pictureHeight, 1) << c.what;
        const Pixel centre = pixelAt(*picture, c.targetWidth / 2, c.targetHeight / 2);
        EXPECT_NEAR(centre.g, 128, 20) << c.what << ": the picture's grey inside";
    }
}

// Anaglyphs of a side-by-side frame read it as eye pairs; a view that cannot
// (one eye, another eye factor) draws the kept frame read again, the same as
// a presenter that never paired it.
TEST(Allocator, ViewChangesOnTheKeptFrameDrawWhatFreshFramesDraw) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    const GstVideoInfo info = videoInfo(GST_VIDEO_FORMAT_I420, 64, 32);
    // Left eye bright and reddish, right eye dark and bluish, rows of stripes.
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_WRITE));
    for (size_t i = 0; i < info.size; ++i) {
        const bool luma = i < info.offset[1];
        const size_t stride = luma ? 64 : 32;
        const size_t at = luma ? i : (i - info.offset[1]) % (stride * 16);
        const bool left = at % stride < stride / 2;
        const bool v = !luma && i >= info.offset[2];
        const int row = static_cast<int>(at / stride);
        map.data[i] = luma ? static_cast<uint8_t>((left ? 180 : 60) + (row % 4) * 10)
                           : static_cast<uint8_t>(left == v ? 180 : 90);
    }
    gst_buffer_unmap(buffer, &map);

    // The view values before the frame, then those after it.
    auto presenterShowing = [&](std::vector<int> before, std::vector<int> after) {
        std::unique_ptr<CAllocator> presenter = CAllocator::create();
        EXPECT_NE(presenter, nullptr);
        if (!presenter || !presenter->InitializeDevice(info)) {
            return std::optional<CAllocator::Picture>();
        }
        presenter->SetSourceLayout(nerla::SourceLayout::SideBySide);
        presenter->SetDevicePosition(NerlaRect{0, 0, 96, 48});
        for (int value : before) {
            presenter->SelectView(value);
        }
        EXPECT_TRUE(presenter->PresentImage(buffer));
        for (int value : after) {
            presenter->SelectView(value);
        }
        return presenter->GrabPresented();
    };
    for (int view : {4, 9700, 12}) {
        const auto fresh = presenterShowing({11, view}, {});
        const auto changed = presenterShowing({11}, {view});
        ASSERT_TRUE(fresh && changed) << view;
        ASSERT_EQ(fresh->rgba.size(), changed->rgba.size());
        int worst = 0;
        for (size_t i = 0; i < fresh->rgba.size(); ++i) {
            worst = std::max(worst, std::abs(fresh->rgba[i] - changed->rgba[i]));
        }
        EXPECT_LE(worst, 1) << "view value " << view;
    }
    // And back to the pairs: the Dubois picture of a fresh frame.
    const auto dubois = presenterShowing({11}, {});
    const auto back = presenterShowing({4}, {11});
    ASSERT_TRUE(dubois && back);
    EXPECT_EQ(dubois->rgba, back->rgba);
    gst_buffer_unref(buffer);
}

class StereoChannel : public present::PresenterTest {
  protected:
    // The paused picture at 320x240, drawn again for every read.
    void SetUp() override {
        renderer_ = open();
        ASSERT_NE(renderer_, nullptr);
        presenter_ = renderer_->presenter();
        const NerlaRect size{0, 0, 320, 240};
        EXPECT_EQ(renderer_->BindWindow(0, &size), 0);
        ASSERT_EQ(renderer_->SetViewValue(4), 1);  // left eye only: red
    }
    CAllocator::Picture grab() {
        auto picture = presenter_->GrabPresented();
        EXPECT_TRUE(picture.has_value());
        return picture ? *picture : CAllocator::Picture{};
    }

    nerla::IVMR9Renderer3D* renderer_ = nullptr;
    CAllocator* presenter_ = nullptr;
};

TEST_F(StereoChannel, ColourControlRangesAndOnlyTheFlaggedControl) {
    struct Range {
        int32_t control;
        float minimum, maximum, defaultValue, step;
    };
    for (const Range& want : {Range{1, -100, 100, 0, 1}, Range{2, 0, 10, 1, 0.01f},
                              Range{4, -180, 180, 0, 1}, Range{8, 0, 10, 1, 0.01f}}) {
        NerlaColorRange range{};
        range.control = want.control;
        ASSERT_EQ(renderer_->GetColorControlRange(range), 1) << want.control;
        EXPECT_EQ(range.minimum, want.minimum);
        EXPECT_EQ(range.maximum, want.maximum);
        EXPECT_EQ(range.defaultValue, want.defaultValue);
        EXPECT_FLOAT_EQ(range.step, want.step);
    }
    NerlaColorRange unknown{1, 2, 3, 4, 3};
    EXPECT_EQ(renderer_->GetColorControlRange(unknown), 0);
    EXPECT_EQ(unknown.minimum, 1.0f) << "an unknown control leaves the record alone";

    const Pixel base = pixelAt(grab(), 40, 40);
    EXPECT_GT(base.r, 140);
    EXPECT_LT(base.b, 90);

    // Control 3 flags nothing: accepted, nothing changes.
    EXPECT_EQ(renderer_->SetColorControl(3, 50.0f), 1);
    const Pixel same = pixelAt(grab(), 40, 40);
    EXPECT_EQ(same.r, base.r);
    EXPECT_EQ(same.b, base.b);
    // Out of range: refused.
    EXPECT_EQ(renderer_->SetColorControl(1, 500.0f), 0);

    ASSERT_EQ(renderer_->SetColorControl(1, 40.0f), 1);
    const Pixel brighter = pixelAt(grab(), 40, 40);
    EXPECT_GT(brighter.r, base.r + 15);
    EXPECT_GT(brighter.g, base.g + 15);
    EXPECT_GT(brighter.b, base.b + 15);
    ASSERT_EQ(renderer_->SetColorControl(1, 0.0f), 1);

    // Hue half a turn: red becomes cyan-like, the other controls keep their values.
    ASSERT_EQ(renderer_->SetColorControl(4, 180.0f), 1);
    const nerla::ColorControls controls = presenter_->colorControls();
    EXPECT_EQ(controls.hue, 180.0f);
    EXPECT_EQ(controls.brightness, 0.0f);
    EXPECT_EQ(controls.contrast, 1.0f);
    EXPECT_EQ(controls.saturation, 1.0f);
    const Pixel turned = pixelAt(grab(), 40, 40);
    EXPECT_LT(turned.r, base.r - 60);
    EXPECT_GT(turned.b, base.b + 40);
    EXPECT_GT(turned.g, base.g + 20);

    ASSERT_EQ(renderer_->SetColorControl(4, 0.0f), 1);
    ASSERT_EQ(renderer_->SetColorControl(8, 0.0f), 1);
    const Pixel grey = pixelAt(grab(), 40, 40);
    EXPECT_NEAR(grey.r, grey.g, 4);
    EXPECT_NEAR(grey.g, grey.b, 4);
}

TEST_F(StereoChannel, OverlayInTheTopRightCornerWithBlackKeyedOut) {
    const CAllocator::Picture before = grab();
    // 40x40 black bitmap with a white 20x20 square in the middle.
    std::vector<uint8_t> pixels(40 * 40 * 4, 0);
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 30; ++x) {
            std::fill_n(pixels.begin() + (y * 40 + x) * 4, 4, 255);
        }
    }
    const NerlaBitmap bitmap{40, 40, 160, pixels.data()};
    NerlaOverlayBitmap overlay{1, 0, 0, 40, 40, 0.75f, 0.0f, 1.0f, 0.25f, 0.5f, 0x000000, &bitmap};
    ASSERT_EQ(renderer_->SetOverlay(&overlay), 1);
    const CAllocator::Picture after = grab();

    // The square covers x 260..300, y 15..45 of the 320x240 picture.
    const Pixel under = pixelAt(before, 280, 30);
    const Pixel blended = pixelAt(after, 280, 30);
    EXPECT_NEAR(blended.r, (under.r + 255) / 2, 6);
    EXPECT_NEAR(blended.g, (under.g + 255) / 2, 6);
    EXPECT_NEAR(blended.b, (under.b + 255) / 2, 6);
    for (auto [x, y] : {std::pair{245, 5}, {315, 55}, {200, 30}, {280, 100}}) {
        const Pixel a = pixelAt(before, x, y);
        const Pixel b = pixelAt(after, x, y);
        EXPECT_EQ(a.r, b.r) << x << "," << y << " is keyed out or outside";
        EXPECT_EQ(a.g, b.g) << x << "," << y;
    }

    // Hidden again; a bitmap that does not fit is refused.
    overlay.show = 0;
    ASSERT_EQ(renderer_->SetOverlay(&overlay), 1);
    EXPECT_EQ(pixelAt(grab(), 280, 30).g, under.g);
    NerlaOverlayBitmap broken = overlay;
    broken.show = 1;
    broken.bitmap = nullptr;
    EXPECT_EQ(renderer_->SetOverlay(&broken), 0);
    EXPECT_EQ(renderer_->SetOverlay(nullptr), 0);
}

TEST_F(StereoChannel, StreamAlphaAndOutputRectangle) {
    EXPECT_EQ(renderer_->GetStreamAlpha(0), 100.0f);
    const Pixel full = pixelAt(grab(), 40, 40);
    ASSERT_EQ(renderer_->SetStreamAlpha(0, 50.0f), 1);
    EXPECT_EQ(renderer_->GetStreamAlpha(0), 50.0f);
    const Pixel half = pixelAt(grab(), 40, 40);
    EXPECT_NEAR(half.r, full.r / 2, 6);
    EXPECT_EQ(renderer_->SetStreamAlpha(0, 150.0f), 0);
    EXPECT_EQ(renderer_->GetStreamAlpha(0), 50.0f);
    ASSERT_EQ(renderer_->SetStreamAlpha(0, 100.0f), 1);

    // Video pixels (left, top, right, bottom) of the 640x240 frame: the right
    // half, where the 4:3 view keeps its shape.
    ASSERT_EQ(renderer_->SetStreamRect(0, NerlaRect{320, 0, 640, 240}), 1);
    const CAllocator::Picture rect = grab();
    const Pixel outside = pixelAt(rect, 40, 120);
    EXPECT_LT(outside.r + outside.g + outside.b, 30) << "outside the rectangle is black";
    EXPECT_GT(pixelAt(rect, 240, 120).r, 140);
    const Pixel bar = pixelAt(rect, 240, 40);
    EXPECT_LT(bar.r + bar.g + bar.b, 30) << "a bar above the picture in the rectangle";
    EXPECT_EQ(renderer_->SetStreamRect(0, NerlaRect{300, 0, 100, 240}), 0);
}

TEST_F(StereoChannel, FixedAnswers) {
    // The presented picture, drawn again at the target's size.
    NerlaBitmap* picture = renderer_->GrabBitmap();
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(picture->width, 0);
    EXPECT_GT(picture->height, 0);
    EXPECT_EQ(picture->stride, picture->width * 4);
    Nerla_FreeMem(picture);
    NerlaChannelInfo info{};
    ASSERT_TRUE(renderer_->QueryVideoInfo(info));
    EXPECT_EQ(info.videoWidth, 640);
    EXPECT_EQ(info.videoHeight, 240);
    EXPECT_FLOAT_EQ(info.framesPerSecond, 25.0f);
    EXPECT_EQ(renderer_->RepaintFrame(0, 0), CAllocator::kOk);
    EXPECT_EQ(presenter_->scene().sourceLayout(), 1);
}

// Without a window nobody sees the frame a paused channel holds: it is drawn
// when first asked for (a grab, a repaint), and answers as before; frames
// played are drawn as they come.
using HeldFrame = present::PresenterTest;

TEST_F(HeldFrame, DrawnWhenFirstShownWithoutAWindow) {
    nerla::IVMR9Renderer3D* renderer = open();
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    ASSERT_FALSE(presenter->presentsToWindow());
    EXPECT_EQ(presenter->framesPresented(), 1u);
    EXPECT_EQ(presenter->picturesDrawn(), 0u) << "the open drew a picture nobody sees";
    NerlaChannelInfo info{};
    ASSERT_NE(Nerla_ChannelGetInfo(handle_, &info), 0);
    EXPECT_EQ(info.videoWidth, 640);
    EXPECT_EQ(info.videoHeight, 240);

    const NerlaRect size{0, 0, 320, 240};
    EXPECT_EQ(renderer->BindWindow(0, &size), 0);
    auto picture = presenter->GrabPresented();
    ASSERT_TRUE(picture.has_value());
    const Pixel left = pixelAt(*picture, 40, 120);    // red, beside the eye's mark
    const Pixel right = pixelAt(*picture, 200, 120);  // blue
    EXPECT_TRUE(left.r > 140 && left.g < 90 && left.b < 90) << left.r << "," << left.g;
    EXPECT_TRUE(right.b > 140 && right.r < 90 && right.g < 90) << right.b << "," << right.r;
    EXPECT_EQ(presenter->picturesDrawn(), 1u);
    EXPECT_EQ(renderer->RepaintFrame(0, 0), CAllocator::kOk);
    EXPECT_EQ(presenter->picturesDrawn(), 2u);

    ASSERT_TRUE(playFrames(*presenter, 3));
    const uint64_t played = presenter->picturesDrawn();
    EXPECT_GE(played, 2u + 3u) << "frames played offscreen are drawn";

    // A seek while paused holds a new frame, drawn once it is asked for.
    const uint64_t frames = presenter->framesPresented();
    ASSERT_NE(Nerla_ChannelSetPosition(handle_, 1.0, NERLA_UNIT_SECONDS), 0);
    ASSERT_TRUE(playback::pumpUntil([&] { return presenter->framesPresented() > frames; }));
    EXPECT_EQ(presenter->picturesDrawn(), played);
    EXPECT_TRUE(presenter->GrabPresented().has_value());
    EXPECT_EQ(presenter->picturesDrawn(), played + 1);
}

// A player re-sends its view and colour choices to every channel it opens:
// values the picture shows already draw nothing again (each draw waits for
// the presenter's thread, behind the frames playing); a change draws at once.
TEST_F(HeldFrame, ValuesInForceDrawNothingAgain) {
    nerla::IVMR9Renderer3D* renderer = open();
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    ASSERT_TRUE(presenter->GrabPresented().has_value());
    const uint64_t drawn = presenter->picturesDrawn();
    struct Case {
        const char* what;
        std::function<int32_t()> send;
        uint64_t draws;
    };
    const Case cases[] = {
        {"the mode in force", [&] { return renderer->SetViewValue(NERLA_VIEW_ORIGINAL); }, 0},
        {"swap off, as it is", [&] { return renderer->SetViewValue(NERLA_VIEW_SWAP_OFF); }, 0},
        {"the eye factor in force",
         [&] { return renderer->SetViewValue(NERLA_VIEW_EYE_FACTOR_SCALE); }, 0},
        {"brightness as it is", [&] { return renderer->SetColorControl(1, 0.0f); }, 0},
        {"another mode", [&] { return renderer->SetViewValue(4); }, 1},
        {"the same again", [&] { return renderer->SetViewValue(4); }, 0},
        {"swap on", [&] { return renderer->SetViewValue(NERLA_VIEW_SWAP_ON); }, 1},
        {"brighter", [&] { return renderer->SetColorControl(1, 40.0f); }, 1},
        {"as bright again", [&] { return renderer->SetColorControl(1, 40.0f); }, 0},
    };
    uint64_t expected = drawn;
    for (const Case& c : cases) {
        EXPECT_EQ(c.send(), 1) << c.what;
        expected += c.draws;
        EXPECT_EQ(presenter->picturesDrawn(), expected) << c.what;
    }
    EXPECT_EQ(presenter->view().mode, 4);
    EXPECT_TRUE(presenter->view().swap);
    EXPECT_EQ(presenter->colorControls().brightness, 40.0f);
}

// An anamorphic clip (drawn whole: view mode 0) is shown with its display
// aspect; the sizes the channel reports stay the stored ones.
using AnamorphicChannel = present::PresenterTest;

TEST_F(AnamorphicChannel, ShownWithItsDisplayAspect) {
    nerla::IVMR9Renderer3D* renderer = open("anamorphic.mkv");
    ASSERT_NE(renderer, nullptr);
    NerlaChannelInfo info{};
    Nerla_ChannelGetInfo(handle_, &info);
    EXPECT_EQ(info.videoWidth, 160);
    EXPECT_EQ(info.videoHeight, 120);
    int32_t width = 0, height = 0, aspectX = 0, aspectY = 0;
    renderer->presenter()->GetNativeVideoSize(&width, &height, &aspectX, &aspectY);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    EXPECT_EQ(aspectX, 4);
    EXPECT_EQ(aspectY, 3);

    // In a target of the stored size: the full width, 160 / 1.775 rows.
    const NerlaRect size{0, 0, 160, 120};
    EXPECT_EQ(renderer->BindWindow(0, &size), 0);
    const auto picture = renderer->presenter()->GrabPresented();
    ASSERT_TRUE(picture.has_value());
    EXPECT_NEAR(pictureRun(*picture, false), 90, 2);
    EXPECT_EQ(pictureRun(*picture, true), 160);
    const Pixel centre = pixelAt(*picture, 80, 60);
    EXPECT_GT(centre.r, 180) << "the clip's colour in the middle";
    EXPECT_TRUE(black(pixelAt(*picture, 80, 5))) << "a bar above";
    EXPECT_TRUE(black(pixelAt(*picture, 80, 114))) << "a bar below";
}

// New caps in the middle of the stream (320x240, then 160x120) set the scene
// up again with the view the renderer keeps: Dubois goes on.
using SizeChangeChannel = present::PresenterTest;

TEST_F(SizeChangeChannel, KeepsItsViewMode) {
    nerla::IVMR9Renderer3D* renderer = open("size-change.ts");
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    const NerlaRect size{0, 0, 160, 120};
    EXPECT_EQ(renderer->BindWindow(0, &size), 0);
    ASSERT_EQ(renderer->SetViewValue(NERLA_VIEW_SWAP_ON), 1);
    ASSERT_EQ(renderer->SetViewValue(NERLA_VIEW_DUBOIS), 1);
    ASSERT_EQ(presenter->videoWidth(), 320);
    ASSERT_NE(Nerla_ChannelPlay(handle_), 0);
    uint64_t resized = 0;
    ASSERT_TRUE(playback::pumpUntil([&] {
        if (!resized && presenter->videoWidth() == 160) {
            resized = presenter->framesPresented();
        }
        return resized && presenter->framesPresented() >= resized + 2;
    }));
    Nerla_ChannelPause(handle_);
    EXPECT_EQ(presenter->scene().viewMode(), NERLA_VIEW_DUBOIS);
    EXPECT_TRUE(presenter->scene().swapped());
    // The blue frame (32, 32, 192) through Dubois, both eyes alike:
    // about (60, 27, 227); Original would show it unchanged.
    const auto picture = presenter->GrabPresented();
    ASSERT_TRUE(picture.has_value());
    int dubois = 0;
    for (const auto& [x, y] : {std::pair{4, 4}, {155, 4}, {4, 115}, {155, 115}}) {
        const Pixel p = pixelAt(*picture, x, y);
        dubois += std::abs(p.r - 60) < 15 && std::abs(p.g - 27) < 15 && std::abs(p.b - 227) < 15;
    }
    EXPECT_GE(dubois, 3) << "corners in Dubois colours (the ball may cover one)";
}

// Freeing channels while their frames are being presented.
TEST_F(StereoChannel, FreeWhilePresenting) {
    for (int round = 0; round < 3; ++round) {
        nerla::IVMR9Renderer3D* renderer = round == 0 ? renderer_ : open();
        ASSERT_NE(renderer, nullptr);
        CAllocator* presenter = renderer->presenter();
        const uint64_t start = presenter->framesPresented();
        ASSERT_NE(Nerla_ChannelPlay(handle_), 0);
        ASSERT_TRUE(playback::pumpUntil([&] { return presenter->framesPresented() >= start + 3; }));
        renderer->SetViewValue(2);
        ASSERT_NE(Nerla_StreamFree(handle_), 0);
        handle_ = 0;
    }
}

}  // namespace
