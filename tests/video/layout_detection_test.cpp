// Finding a medium's layout: the name's markers, the caps' signalling, the
// picture's matching halves, and the detector that puts them in order.
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "video/layout_detection.h"
#include "video/layout_detector.h"
#include "video/picture_layout.h"

namespace {

using nerla::LayoutOrigin;
using nerla::PictureVerdict;
using nerla::SourceLayout;

// Short names keep the expectation tables readable.
constexpr auto SBS = SourceLayout::SideBySide;
constexpr auto TB = SourceLayout::TopBottom;

TEST(LayoutFromName, MarkersAsSeparateWordsInAnyCase) {
    struct Case {
        const char* name;
        std::optional<SourceLayout> expected;
    };
    const Case cases[] = {
        {"Film.2019.1080p.SBS.mkv", SBS},
        {"film.sbs.mkv", SBS},
        {"Film.2019.3D.HSBS.1080p.mkv", SBS},
        {"Film 3D Half-SBS.mkv", SBS},
        {"Film_3D_half_sbs.mp4", SBS},
        {"Film [H-SBS].mkv", SBS},
        {"Film.HalfSBS.mkv", SBS},
        {"Film.TAB.mkv", TB},
        {"film-htab.mkv", TB},
        {"Film.3D.OU.mkv", TB},
        {"Film Half-OU.mkv", TB},
        {"Film.H.ou.mkv", TB},
        {"Film.3D.Side.By.Side.mkv", SBS},
        {"Film 3D SideBySide.mkv", SBS},
        {"Film.3D.LR.mkv", SBS},
        {"Film (3D Top-Bottom).mp4", TB},
        {"Film.3D.Top.and.Bottom.mkv", TB},
        {"Film 3D over under.mkv", TB},
        {"Film.3D.TB.mkv", TB},
        // In a folder only the file's own name counts.
        {"/films/SBS/holiday.mkv", std::nullopt},
        {"/films/3D/holiday.HSBS.mkv", SBS},
        // Inside other words, markers are not markers.
        {"Subsonic.mkv", std::nullopt},
        {"Ousbsx.mkv", std::nullopt},
        {"Tablet.mkv", std::nullopt},
        {"Route 3DSBS.mkv", std::nullopt},
        // Layout words need "3D"; "3D" alone says nothing.
        {"Side by Side (2012).mkv", std::nullopt},
        {"Top Bottom.mkv", std::nullopt},
        {"Film.3D.mkv", std::nullopt},
        // "ou" in lower or mixed case is the Romance word "or".
        {"Tout ou rien.mkv", std::nullopt},
        {"Tudo Ou Nada.mkv", std::nullopt},
        {"Tout OU rien.mkv", TB},
        // Markers of both layouts: the name does not tell.
        {"Film.SBS.TAB.mkv", std::nullopt},
        {"", std::nullopt},
        {"holiday.mp4", std::nullopt},
    };
    // The name is printed in quotes, so an empty or space-laden case is still visible in a failure
    // message.
    for (const Case& c : cases) {
        EXPECT_EQ(nerla::layoutFromName(c.name), c.expected) << '"' << c.name << '"';
    }
}

TEST(LayoutFromName, MediumNameOfUri) {
    // Each test that parses URIs or caps first needs GStreamer ready, and ASSERT stops the test
    // otherwise.
    ASSERT_TRUE(nerla::ensureGstreamer());
    // Percent escapes are decoded, and only the last path segment is kept.
    EXPECT_EQ(nerla::mediumNameOfUri("file:///films/3D/Film%20Half-OU.mkv"), "Film Half-OU.mkv");
    // The query and the fragment are dropped, so the TAB in the token does not reach the name.
    EXPECT_EQ(nerla::mediumNameOfUri("http://example.com/v/Film.SBS.mp4?token=TAB#t=3"),
              "Film.SBS.mp4");
    EXPECT_EQ(nerla::mediumNameOfUri("https://example.com/Film%20TAB.mkv"), "Film TAB.mkv");
    // With no path, the host is taken as the name.
    EXPECT_EQ(nerla::mediumNameOfUri("rtsp://camera"), "camera");
}

TEST(LayoutFromCaps, MultiviewModeSignals) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    struct Case {
        const char* caps;
        std::optional<SourceLayout> expected;
    };
    // Only the side-by-side and top/bottom families map to a layout. Mono, row-interleaved,
    // frame-by-frame, an unknown value and caps without the field all give no answer.
    const Case cases[] = {
        {"video/x-raw,multiview-mode=side-by-side", SBS},
        {"video/x-raw,multiview-mode=side-by-side-quincunx", SBS},
        {"video/x-raw,multiview-mode=top-bottom", TB},
        {"video/x-h264,multiview-mode=top-bottom", TB},
        {"video/x-raw,multiview-mode=mono", std::nullopt},
        {"video/x-raw,multiview-mode=row-interleaved", std::nullopt},
        {"video/x-raw,multiview-mode=frame-by-frame", std::nullopt},
        {"video/x-raw,multiview-mode=nonsense", std::nullopt},
        {"video/x-raw,width=640", std::nullopt},
    };
    for (const Case& c : cases) {
        // CapsPtr holds the parsed caps for the rest of the iteration; an unparsable string ends
        // the test.
        nerla::CapsPtr caps(gst_caps_from_string(c.caps));
        ASSERT_TRUE(caps) << c.caps;
        EXPECT_EQ(nerla::layoutFromCaps(caps.get()), c.expected) << c.caps;
    }
    // Null caps give no layout instead of failing.
    EXPECT_EQ(nerla::layoutFromCaps(nullptr), std::nullopt);
}

// A made-up scene: smooth random relief with finer detail, 0..255, over
// view coordinates 0..1, different for every seed.
class Scene {
  public:
    // Both grids are filled from one generator, coarse first and then fine, so a seed always
    // yields the same scene.
    explicit Scene(unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> level(0.0f, 1.0f);
        for (float& v : coarse_) {
            v = level(random);
        }
        for (float& v : fine_) {
            v = level(random);
        }
    }
    float operator()(float x, float y) const {
        // The grids hold 0..1, so brightness stays within 5..245 and inside the byte range.
        return 150.0f * grid(coarse_, 12, 8, x, y) + 90.0f * grid(fine_, 40, 24, x, y) + 5.0f;
    }

  private:
    // Bilinear interpolation across w × h grid points spread evenly over 0..1, with coordinates
    // outside 0..1 clamped to the edge. x0 is held at w - 2 so that the right neighbour exists: at
    // x = 1 with w 12, gx = 11, x0 = 10 and fx = 1, which reads the last point.
    template <size_t N>
    static float grid(const std::array<float, N>& g, int w, int h, float x, float y) {
        const float gx = std::clamp(x, 0.0f, 1.0f) * static_cast<float>(w - 1);
        const float gy = std::clamp(y, 0.0f, 1.0f) * static_cast<float>(h - 1);
        const int x0 = std::min(static_cast<int>(gx), w - 2);
        const int y0 = std::min(static_cast<int>(gy), h - 2);
        const float fx = gx - static_cast<float>(x0);
        const float fy = gy - static_cast<float>(y0);
        auto at = [&](int cx, int cy) { return g[cy * w + cx]; };
        return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
               (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    }
    // 12 × 8 coarse points and 40 × 24 fine points, matching the w and h passed to grid.
    std::array<float, 12 * 8> coarse_{};
    std::array<float, 40 * 24> fine_{};
};

// Brightness 0..255 at frame coordinates 0..1.
using Picture = std::function<float(float, float)>;

// The scene is captured by reference, so it must outlive the returned picture.
Picture twoD(const Scene& scene) {
    return [&scene](float x, float y) { return scene(x, y); };
}
// The right eye sees the scene `disparity` of a view's width further, and
// `gain` times as bright plus `offset`.
Picture sideBySide(const Scene& scene, float disparity, float gain = 1.0f, float offset = 0.0f) {
    // Each half stretches the scene across its own width. At x = 0.75 with disparity 0.04, the
    // right eye reads scene x 0.54; past 1, grid clamps to the edge.
    return [=, &scene](float x, float y) {
        return x < 0.5f ? scene(2 * x, y) : gain * scene(2 * x - 1 + disparity, y) + offset;
    };
}
Picture topBottom(const Scene& scene, float disparity) {
    return [=, &scene](float x, float y) {
        // The same as sideBySide, but the halves are upper and lower, and the disparity stays
        // horizontal.
        return y < 0.5f ? scene(x, 2 * y) : scene(x + disparity, 2 * y - 1);
    };
}
// Black bars over `picture`: `rows` of the height at the top and at the
// bottom of each view of `views` views stacked (1: the frame), or `columns`
// of the width at the left and right of the frame.
Picture letterboxed(Picture picture, float rows, int views = 1) {
    return [=](float x, float y) {
        // The fractional part of y × views is the position inside the current view. With 2 views,
        // y = 0.6 gives v = 0.2, which is outside bars of 0.15.
        const float v = std::fmod(y * static_cast<float>(views), 1.0f);
        // The bars use 16, the luma black that the flat cases also use.
        return v < rows || v > 1.0f - rows ? 16.0f : picture(x, y);
    };
}
Picture pillarboxed(Picture picture, float columns) {
    return
        [=](float x, float y) { return x < columns || x > 1.0f - columns ? 16.0f : picture(x, y); };
}

// A frame of `format` whose brightness is `picture` (grey for YUV, equal
// red, green and blue for RGB).
nerla::BufferPtr frameOf(GstVideoFormat format, int width, int height, const Picture& picture,
                         GstVideoInfo& info) {
    // The buffer is sized from the video info, so the strides and offsets written below match what
    // a reader mapping the same info expects.
    gst_video_info_set_format(&info, format, width, height);
    nerla::BufferPtr buffer(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
    GstVideoFrame frame;
    EXPECT_TRUE(gst_video_frame_map(&frame, &info, buffer.get(), GST_MAP_WRITE));
    const GstVideoFormatInfo* finfo = info.finfo;
    // Components, not planes, are walked, so interleaved layouts such as NV12, YUY2 and BGRx are
    // reached through their pixel stride.
    for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(finfo); ++c) {
        const int cw = GST_VIDEO_FRAME_COMP_WIDTH(&frame, c);
        const int ch = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, c);
        auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, c));
        const int stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, c);
        const int pstride = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, c);
        // For YUV, every component after luma is chroma and gets the neutral 128, which keeps the
        // frame grey. For RGB, every component gets the same picture value.
        const bool chroma = GST_VIDEO_FORMAT_INFO_IS_YUV(finfo) && c > 0;
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                // The picture is sampled at each sample's centre in that component's own size, so
                // subsampled chroma and full luma both cover 0..1.
                const float v = chroma ? 128.0f
                                       : picture((static_cast<float>(x) + 0.5f) / cw,
                                                 (static_cast<float>(y) + 0.5f) / ch);
                // The value is rounded and clamped into a byte before it is stored.
                data[y * stride + x * pstride] =
                    static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    gst_video_frame_unmap(&frame);
    return buffer;
}

// The optional match receives the raw scores, which callers print when a verdict is wrong.
PictureVerdict verdictOf(GstVideoFormat format, int width, int height, const Picture& picture,
                         nerla::PictureMatch* match = nullptr) {
    GstVideoInfo info;
    nerla::BufferPtr buffer = frameOf(format, width, height, picture, info);
    GstVideoFrame frame;
    EXPECT_TRUE(gst_video_frame_map(&frame, &info, buffer.get(), GST_MAP_READ));
    const std::optional<nerla::CoarsePicture> coarse = nerla::coarsePictureOf(frame);
    // The frame is unmapped before matching, which works from the coarse copy alone.
    gst_video_frame_unmap(&frame);
    EXPECT_TRUE(coarse) << gst_video_format_to_string(format);
    // When no coarse picture is obtained, the EXPECT above has already failed the test, and Flat
    // is returned only so that the caller can go on.
    if (!coarse) {
        return PictureVerdict::Flat;
    }
    const nerla::PictureMatch m = nerla::matchOf(*coarse);
    if (match) {
        *match = m;
    }
    return nerla::verdictOf(m);
}

const char* nameOf(PictureVerdict verdict) {
    switch (verdict) {
        case PictureVerdict::Flat:
            return "flat";
        case PictureVerdict::Single:
            return "single";
        case PictureVerdict::SideBySide:
            return "side by side";
        case PictureVerdict::TopBottom:
            return "top/bottom";
    }
    // Reached only for a value outside the four named verdicts.
    return "?";
}

TEST(PictureLayout, HalvesThatMatchAreAStereoPair) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    struct Case {
        const char* what;
        std::function<Picture(const Scene&)> make;
        PictureVerdict expected;
    };
    const Case cases[] = {
        {"2D", [](const Scene& s) { return twoD(s); }, PictureVerdict::Single},
        {"side by side, no disparity", [](const Scene& s) { return sideBySide(s, 0.0f); },
         PictureVerdict::SideBySide},
        {"side by side, 4 % disparity", [](const Scene& s) { return sideBySide(s, 0.04f); },
         PictureVerdict::SideBySide},
        {"side by side, right eye darker",
         [](const Scene& s) { return sideBySide(s, 0.02f, 0.7f, -20.0f); },
         PictureVerdict::SideBySide},
        {"top/bottom", [](const Scene& s) { return topBottom(s, 0.0f); },
         PictureVerdict::TopBottom},
        {"top/bottom, 3 % disparity", [](const Scene& s) { return topBottom(s, 0.03f); },
         PictureVerdict::TopBottom},
        // Bars of a wider film inside each view, or beside the frame.
        {"side by side, letterboxed",
         [](const Scene& s) { return letterboxed(sideBySide(s, 0.02f), 0.2f); },
         PictureVerdict::SideBySide},
        {"top/bottom, each view letterboxed",
         [](const Scene& s) { return letterboxed(topBottom(s, 0.02f), 0.15f, 2); },
         PictureVerdict::TopBottom},
        {"top/bottom, pillarboxed",
         [](const Scene& s) { return pillarboxed(topBottom(s, 0.02f), 0.3f); },
         PictureVerdict::TopBottom},
        {"2D, letterboxed", [](const Scene& s) { return letterboxed(twoD(s), 0.25f); },
         PictureVerdict::Single},
        {"2D, pillarboxed", [](const Scene& s) { return pillarboxed(twoD(s), 0.2f); },
         PictureVerdict::Single},
        // A sky getting darker downwards matches itself at any height and
        // width: that is no stereo pair.
        {"2D gradient",
         [](const Scene&) { return Picture([](float, float y) { return 40 + 180 * y; }); },
         PictureVerdict::Single},
        {"2D columns",
         [](const Scene&) { return Picture([](float x, float) { return 40 + 180 * x; }); },
         PictureVerdict::Single},
        {"black", [](const Scene&) { return Picture([](float, float) { return 16.0f; }); },
         PictureVerdict::Flat},
        {"almost black",
         [](const Scene& s) {
             // The scene adds at most 245 / 128 ≈ 1.9, so the bytes stay within 16..18; the
             // texture is there, but too faint to count.
             return Picture([&s](float x, float y) { return 16 + s(x, y) / 128; });
         },
         PictureVerdict::Flat},
    };
    // The formats are planar YUV, semi-planar YUV, packed RGB with padding, packed 4:2:2 and grey
    // alone, so the coarse picture is checked on each kind of layout.
    const GstVideoFormat formats[] = {GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_NV12,
                                      GST_VIDEO_FORMAT_BGRx, GST_VIDEO_FORMAT_YUY2,
                                      GST_VIDEO_FORMAT_GRAY8};
    // With 15 cases, 5 formats and 3 seeds, 225 frames are judged.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Scene scene(seed);
        for (const Case& c : cases) {
            for (const GstVideoFormat format : formats) {
                nerla::PictureMatch m;
                // 384 × 216, a 16:9 frame.
                const PictureVerdict verdict = verdictOf(format, 384, 216, c.make(scene), &m);
                EXPECT_EQ(verdict, c.expected)
                    << c.what << ", seed " << seed << ", " << gst_video_format_to_string(format)
                    << ": " << nameOf(verdict) << " (across " << m.halvesAcross << "/"
                    << m.quartersAcross << ", down " << m.halvesDown << "/" << m.quartersDown
                    << ", spread " << m.spread << ")";
            }
        }
    }
}

TEST(PictureLayout, FramesTooSmallOrUnreadableAreNotExamined) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    const Scene scene(7);
    GstVideoInfo info;
    // At 64 × 36 even a true side-by-side frame yields no coarse picture.
    nerla::BufferPtr small = frameOf(GST_VIDEO_FORMAT_I420, 64, 36, sideBySide(scene, 0), info);
    GstVideoFrame frame;
    ASSERT_TRUE(gst_video_frame_map(&frame, &info, small.get(), GST_MAP_READ));
    EXPECT_FALSE(nerla::coarsePictureOf(frame));
    gst_video_frame_unmap(&frame);
}

// The detector, fed as its probe would feed it.
class Detector : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(nerla::ensureGstreamer()); }

    // Emplacing builds a fresh detector with the name's layout and drops the previous one; the
    // recorded changes are cleared with it.
    void start(std::optional<SourceLayout> fromName) {
        detector_.emplace(fromName);
        applied_.clear();
    }
    void caps(const char* multiview) {
        // The caps match the 640 × 360 I420 frames that picture() sends.
        std::string text = "video/x-raw,format=I420,width=640,height=360,framerate=25/1";
        if (multiview) {
            text += std::string(",multiview-mode=") + multiview;
        }
        // The caps are owned here, so the detector only sees them during onCaps.
        nerla::CapsPtr c(gst_caps_from_string(text.c_str()));
        detector_->onCaps(c.get());
    }
    void picture(const Picture& p) {
        GstVideoInfo info;
        // The buffer is freed on return, after onBuffer has seen it.
        nerla::BufferPtr buffer = frameOf(GST_VIDEO_FORMAT_I420, 640, 360, p, info);
        detector_->onBuffer(buffer.get());
    }
    nerla::LayoutFound found() const { return detector_->found(); }
    // Stands for the probe's watch: the detector's changes are recorded.
    void recordChanges() {
        // watch() needs a pad; one of a bare element does.
        element_.reset(
            GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("identity", nullptr))));
        // The pad is taken from the element, and element_ keeps the element alive while the pad is
        // used.
        pad_.reset(gst_element_get_static_pad(element_.get(), "sink"));
        // Only changes from the layout already in force reach the callback, as the cases below
        // show by which layouts they expect in applied_.
        detector_->watch(pad_.get(), [this](SourceLayout layout) { applied_.push_back(layout); });
    }

    // One fixed seed keeps the pictures the same on every run.
    Scene scene_{11};
    std::optional<nerla::LayoutDetector> detector_;
    std::vector<SourceLayout> applied_;
    nerla::GstPtr<GstElement> element_;
    nerla::GstPtr<GstPad> pad_;
};

TEST_F(Detector, StreamThenNameThenPicture) {
    // The picture decides on its first frame when nothing else tells.
    start(std::nullopt);
    recordChanges();
    // With no name, the detector starts from a single view.
    EXPECT_EQ(detector_->initialLayout(), SourceLayout::SingleView);
    EXPECT_EQ(found().origin, LayoutOrigin::Looking);
    caps(nullptr);
    picture(sideBySide(scene_, 0.03f));
    // A single side-by-side picture is enough, and it is reported once through the watch.
    EXPECT_EQ(found(), (nerla::LayoutFound{SBS, LayoutOrigin::Picture}));
    EXPECT_EQ(applied_, std::vector<SourceLayout>{SBS});
    EXPECT_EQ(detector_->picturesExamined(), 1);
    EXPECT_GT(detector_->firstPictureTime().count(), 0);
    // Decided: later pictures are not examined.
    picture(topBottom(scene_, 0.0f));
    EXPECT_EQ(found().layout, SBS);
    EXPECT_EQ(detector_->picturesExamined(), 1);

    // The name wins over the picture, which is then not examined.
    start(TB);
    recordChanges();
    EXPECT_EQ(detector_->initialLayout(), TB);
    caps("mono");
    picture(sideBySide(scene_, 0.0f));
    EXPECT_EQ(found(), (nerla::LayoutFound{TB, LayoutOrigin::Name}));
    // The name's layout is already the initial one, so no change is reported.
    EXPECT_TRUE(applied_.empty());
    // Caps reading mono do not stop the name from deciding, and no picture is examined.
    EXPECT_EQ(detector_->picturesExamined(), 0);

    // The stream's signalling wins over the name.
    start(TB);
    recordChanges();
    caps("side-by-side");
    EXPECT_EQ(found(), (nerla::LayoutFound{SBS, LayoutOrigin::Stream}));
    EXPECT_EQ(applied_, std::vector<SourceLayout>{SBS});
    // The same caps again change nothing; new signalling does.
    caps("side-by-side");
    // Repeating the same signalling reports nothing new.
    EXPECT_EQ(applied_.size(), 1u);
    caps("top-bottom");
    EXPECT_EQ(found(), (nerla::LayoutFound{TB, LayoutOrigin::Stream}));
    EXPECT_EQ(applied_, (std::vector<SourceLayout>{SBS, TB}));
}

TEST_F(Detector, FlatPicturesWaitAndPlainOnesEndIn2D) {
    start(std::nullopt);
    recordChanges();
    caps(nullptr);
    // Black frames (a fade-in) tell nothing, however many.
    for (int i = 0; i < 40; ++i) {
        picture([](float, float) { return 16.0f; });
    }
    EXPECT_EQ(found(), (nerla::LayoutFound{SourceLayout::SingleView, LayoutOrigin::Looking}));
    // Then a stereo pair still shows.
    picture(topBottom(scene_, 0.02f));
    EXPECT_EQ(found(), (nerla::LayoutFound{TB, LayoutOrigin::Picture}));
    EXPECT_EQ(applied_, std::vector<SourceLayout>{TB});

    // Plain 2D pictures: 2D once enough of them showed no pair.
    start(std::nullopt);
    recordChanges();
    caps(nullptr);
    // kSinglePictures - 1 different plain scenes fall one short of the count.
    for (int i = 1; i < nerla::LayoutDetector::kSinglePictures; ++i) {
        // The temporary Scene lives until the end of the statement, so it outlives the call to
        // picture.
        picture(twoD(Scene(100 + i)));
    }
    EXPECT_EQ(found().origin, LayoutOrigin::Looking);
    picture(twoD(scene_));
    // The final plain picture reaches the count; the result is a single view marked NotFound, and
    // because it is the layout already in force, nothing is applied.
    EXPECT_EQ(found(), (nerla::LayoutFound{SourceLayout::SingleView, LayoutOrigin::NotFound}));
    picture(sideBySide(scene_, 0.0f));  // too late: decided
    EXPECT_EQ(found().origin, LayoutOrigin::NotFound);
    EXPECT_TRUE(applied_.empty());
}

TEST_F(Detector, PicturesThatCannotBeReadEndIn2D) {
    // A buffer shorter than its caps say cannot be mapped.
    start(std::nullopt);
    caps(nullptr);
    // 10 bytes against caps for 640 × 360 I420: the mapping fails, and the detector settles at
    // once.
    nerla::BufferPtr shortBuffer(gst_buffer_new_allocate(nullptr, 10, nullptr));
    detector_->onBuffer(shortBuffer.get());
    EXPECT_EQ(found(), (nerla::LayoutFound{SourceLayout::SingleView, LayoutOrigin::NotFound}));
    // Pictures smaller than the grid.
    start(std::nullopt);
    // These caps match the 64 × 36 frame sent next.
    nerla::CapsPtr small(gst_caps_from_string("video/x-raw,format=I420,width=64,height=36"));
    detector_->onCaps(small.get());
    GstVideoInfo info;
    nerla::BufferPtr buffer =
        frameOf(GST_VIDEO_FORMAT_I420, 64, 36, sideBySide(scene_, 0.0f), info);
    detector_->onBuffer(buffer.get());
    EXPECT_EQ(found(), (nerla::LayoutFound{SourceLayout::SingleView, LayoutOrigin::NotFound}));
}

// After stop the detector still follows the caps, so found reports the new layout, but the watch
// receives nothing.
TEST_F(Detector, StoppedDetectorAppliesNothing) {
    start(std::nullopt);
    recordChanges();
    detector_->stop();
    caps("top-bottom");
    EXPECT_EQ(found(), (nerla::LayoutFound{TB, LayoutOrigin::Stream}));
    EXPECT_TRUE(applied_.empty());
}

}  // namespace
