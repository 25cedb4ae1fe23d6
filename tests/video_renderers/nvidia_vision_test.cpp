// The NVIDIA 3D Vision renderer: the eyes of each layout, the stereo
// signature record in the surface's last row, every accepted format
// uploaded as what it is, and channels showing their picture in the window
// bound to them, drawn again after an expose or a resize while paused.
#include <gst/app/gstappsrc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "frame/gst_ptr.h"
#include "renderer_fixture.h"
#include "video/renderer/nvidia_video_renderer.h"
#include "video/renderer/nvidia_vision_sink.h"
#include "video/stereo_eyes.h"
#include "video/stereo_surface.h"
#include "wait_until.h"

// After the layouts: Xlib's None macro hides SourceLayout::None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace renderers;
using nerla::D3DDrawDevice;
using nerla::DrawResult;
using nerla::EyePair;
using nerla::SourceLayout;

// Builds a value from four bytes in little-endian order, whatever the host byte order. For
// example, bytes 4E 56 33 44 give 0x4433564E.
uint32_t le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads the first 20 bytes of a row as the record's five 32-bit fields. The tests expect the
// signature, then width, height, 32 and 1.
std::vector<uint32_t> recordAt(const uint8_t* row) {
    std::vector<uint32_t> values;
    for (int i = 0; i < 5; ++i) {
        values.push_back(le32(row + i * 4));
    }
    return values;
}

// Swapping exchanges the two halves for side by side and top-bottom. Single view and a
// default-constructed layout give the whole picture to both eyes.
TEST(NVidiaEyes, EachLayoutGivesItsOwnParts) {
    const struct {
        SourceLayout layout;
        int width, height;
        bool swap;
        EyePair expected;
    } cases[] = {
        {SourceLayout::SideBySide, 1920, 1080, false, {{0, 0, 960, 1080}, {960, 0, 960, 1080}}},
        {SourceLayout::SideBySide, 1920, 1080, true, {{960, 0, 960, 1080}, {0, 0, 960, 1080}}},
        {SourceLayout::TopBottom, 1920, 1080, false, {{0, 0, 1920, 540}, {0, 540, 1920, 540}}},
        {SourceLayout::TopBottom, 1920, 1080, true, {{0, 540, 1920, 540}, {0, 0, 1920, 540}}},
        // One view: the same picture to both eyes, swapped or not.
        {SourceLayout::SingleView, 1280, 720, false, {{0, 0, 1280, 720}, {0, 0, 1280, 720}}},
        {SourceLayout::SingleView, 1280, 720, true, {{0, 0, 1280, 720}, {0, 0, 1280, 720}}},
        {SourceLayout{}, 64, 48, false, {{0, 0, 64, 48}, {0, 0, 64, 48}}},
        // Odd sizes: the second half takes the extra column or row.
        {SourceLayout::SideBySide, 5, 3, false, {{0, 0, 2, 3}, {2, 0, 3, 3}}},
        {SourceLayout::TopBottom, 5, 3, false, {{0, 0, 5, 1}, {0, 1, 5, 2}}},
    };
    // The trace prints the layout as its integer value.
    for (const auto& c : cases) {
        const EyePair eyes = nerla::eyeRects(c.layout, c.width, c.height, c.swap);
        EXPECT_EQ(eyes, c.expected) << static_cast<int>(c.layout) << " " << c.width << "x"
                                    << c.height << (c.swap ? " swapped" : "");
    }
}

// Each case fills a buffer with a known pattern and hands it to StereoSurface. The checks are that
// the caller's bytes stay untouched, that every row but the last matches, and that the last row
// begins with as much of the record as fits.
TEST(NVidiaSurface, SignatureRecordInTheLastRowOnly) {
    const struct {
        int width, height;
        // For example, a height of -48 gives 48 rows.
        int rows;  // as kept: |height|
    } cases[] = {{1920, 1080, 1080}, {64, -48, 48}, {5, 2, 2}, {3, 1, 1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * 4 * c.rows);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // The bytes run i*7+3 modulo 256, so neighbours differ and a shifted or overwritten
            // row shows up in the memcmp.
            pixels[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        const std::vector<uint8_t> before = pixels;
        nerla::StereoSurface surface;
        surface.set(pixels.data(), c.width, c.height, nerla::kStereoSwapEyes);
        ASSERT_EQ(surface.height(), c.rows);
        EXPECT_EQ(pixels, before) << "the converted pixels are not written";
        const size_t rowBytes = static_cast<size_t>(c.width) * 4;
        // Every row above the last must equal the input byte for byte.
        for (int y = 0; y + 1 < c.rows; ++y) {
            EXPECT_EQ(std::memcmp(surface.row(y), &before[rowBytes * y], rowBytes), 0) << y;
        }
        const uint8_t* last = surface.row(c.rows - 1);
        std::vector<uint8_t> expected(&before[rowBytes * (c.rows - 1)],
                                      &before[rowBytes * (c.rows - 1)] + rowBytes);
        // At 1920 wide the row holds 7680 bytes and the whole 20-byte record fits. At 3 wide the
        // row holds only 12 bytes, so only the signature, width and height are expected.
        const uint32_t values[5] = {0x4433564Eu, static_cast<uint32_t>(c.width),
                                    static_cast<uint32_t>(c.rows), 32, 1};
        // Only what fits into a row narrower than the record.
        for (size_t i = 0; i < std::min<size_t>(rowBytes, 20); ++i) {
            // Byte i is byte i%4 of field i/4 in little-endian order. For example, byte 5 is bits
            // 8 to 15 of the width.
            expected[i] = static_cast<uint8_t>(values[i / 4] >> (8 * (i % 4)));
        }
        EXPECT_EQ(std::vector<uint8_t>(last, last + rowBytes), expected) << c.width;
        // Asking for the row one past the end gives nullptr.
        EXPECT_EQ(surface.row(c.rows), nullptr);
    }
    // "NV3D" in memory.
    uint8_t row[20];
    // A 20-byte buffer is exactly the record's size. Its first four bytes must spell NV3D in
    // memory order.
    nerla::writeStereoSignature(row, sizeof row, 1, 1, 0);
    EXPECT_EQ(std::memcmp(row, "NV3D", 4), 0);
}

// The drawing device with a 1920x1080 side-by-side NV12 stream: the
// surface keeps the frame's size and carries the record; each eye is a
// 960x1080 half, swapped as the record says.
TEST(NVidiaDevice, FullHdNv12SurfaceWithItsRecord) {
    std::unique_ptr<D3DDrawDevice> device = D3DDrawDevice::start(SourceLayout::SideBySide);
    // Without a ready device nothing can be drawn, so the test stops here.
    ASSERT_TRUE(device && device->ready());
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    // The last argument, 7, is the format code the formats test expects for NV12.
    ASSERT_TRUE(device->Open(0, kWidth, kHeight, 7));
    // Luma 16 (black) on the left half, 235 (white) on the right; neutral chroma.
    std::vector<uint8_t> frame(kWidth * kHeight * 3 / 2, 128);
    for (int y = 0; y < kHeight; ++y) {
        // Only the luma plane is written: 960 bytes of 16, then 960 bytes of 235, in each row.
        std::memset(&frame[y * kWidth], 16, kWidth / 2);
        std::memset(&frame[y * kWidth + kWidth / 2], 235, kWidth / 2);
    }
    // A null frame answers NoData, leaves the drawn count at zero and leaves the surface empty.
    EXPECT_EQ(device->Draw(nullptr), DrawResult::NoData);
    EXPECT_EQ(device->framesDrawn(), 0u) << "a sample without data draws nothing";
    EXPECT_TRUE(device->ReadSurface().bgra.empty());
    const DrawResult drawn = device->Draw(frame.data());
    // Kept and Shown both count as drawn.
    EXPECT_TRUE(drawn == DrawResult::Kept || drawn == DrawResult::Shown);
    EXPECT_EQ(device->framesDrawn(), 1u);
    const D3DDrawDevice::Surface surface = device->ReadSurface();
    ASSERT_EQ(surface.width, kWidth);
    ASSERT_EQ(surface.height, kHeight);
    ASSERT_EQ(surface.bgra.size(), size_t{kWidth} * 4 * kHeight);
    // The last row starts at byte 1920*4*1079.
    const uint8_t* last = &surface.bgra[size_t{kWidth} * 4 * (kHeight - 1)];
    EXPECT_EQ(recordAt(last), (std::vector<uint32_t>{0x4433564Eu, 1920, 1080, 32, 1}));
    // Past the record the last row is picture again, as are the rows above.
    EXPECT_EQ(last[4 * 10], 0);
    // This is pixel 970 of the first row, in the right half, where the blue byte must be near
    // white.
    EXPECT_GE(surface.bgra[4 * (kWidth / 2 + 10)], 250);
    // The alpha byte of pixel 10 in row 500 must be opaque.
    EXPECT_EQ(surface.bgra[size_t{kWidth} * 4 * 500 + 4 * 10 + 3], 255);

    // Bit 0 of kRecordFlags decides the swap. The check on the left eye's x expects it set.
    const EyePair eyes = nerla::eyeRects(SourceLayout::SideBySide, surface.width, surface.height,
                                         (D3DDrawDevice::kRecordFlags & 1) != 0);
    EXPECT_EQ(eyes.left.width, 960);
    EXPECT_EQ(eyes.left.height, 1080);
    EXPECT_EQ(eyes.right.width, 960);
    EXPECT_EQ(eyes.right.height, 1080);
    EXPECT_EQ(eyes.left.x, 960) << "the record swaps the eyes";

    // A negative height: frames and the device's window of the absolute height.
    ASSERT_TRUE(device->Open(0, 64, -48, 2));
    std::vector<uint8_t> small(64 * 48 * 4, 200);
    // The draw result is not checked; only the surface size matters here.
    device->Draw(small.data());
    const D3DDrawDevice::Surface flipped = device->ReadSurface();
    EXPECT_EQ(flipped.width, 64);
    EXPECT_EQ(flipped.height, 48);
    // The geometry is checked only when the device has a window, over a separate X connection of
    // its own.
    if (const NerlaWindow window = device->deviceWindow()) {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        Window root;
        int x, y;
        unsigned width = 0, height = 0, border, depth;
        XGetGeometry(display, static_cast<Window>(window), &root, &x, &y, &width, &height, &border,
                     &depth);
        EXPECT_EQ(width, 64u);
        EXPECT_EQ(height, 48u);
        XCloseDisplay(display);
    }
    // Sizes or formats that cannot be drawn are refused.
    EXPECT_FALSE(device->Open(0, 0, 48, 7));
    EXPECT_FALSE(device->Open(0, 64, 48, 12));
}

// One 64x48 frame of four coloured quarters, made as BGRx and converted
// into `format` by videoconvert, through the renderer's sink.
class NVidiaFormats : public testing::Test {
  protected:
    // 64x48 splits into four 32x24 quarters.
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    // Top left, top right, bottom left, bottom right.
    static constexpr Rgb kQuarters[4] = {
        {192, 32, 32}, {32, 192, 32}, {32, 32, 192}, {200, 200, 200}};

    // Builds one 25 fps BGRx frame in a new buffer; the caller owns it. Each pixel takes colour
    // (bottom ? 2 : 0) + (right ? 1 : 0); for example, x=40, y=10 picks index 1, the green
    // quarter.
    static GstBuffer* quartersFrame() {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, kWidth * kHeight * 4, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb& c = kQuarters[(y >= kHeight / 2 ? 2 : 0) + (x >= kWidth / 2 ? 1 : 0)];
                uint8_t* p = map.data + (y * kWidth + x) * 4;
                // BGRx order: blue first, and the padding byte set to 255.
                p[0] = static_cast<uint8_t>(c.b);
                p[1] = static_cast<uint8_t>(c.g);
                p[2] = static_cast<uint8_t>(c.r);
                p[3] = 255;
            }
        }
        gst_buffer_unmap(buffer, &map);
        // The timestamp starts at zero, and the duration matches the 25/1 framerate in the caps.
        GST_BUFFER_PTS(buffer) = 0;
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 25;
        return buffer;
    }

    // True when the pipeline reaches its end without an error.
    static bool endsCleanly(GstElement* pipeline) {
        // Waits at most 20 seconds for EOS or an error. A timeout gives no message and so counts
        // as false.
        nerla::GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
        nerla::MessagePtr ended(gst_bus_timed_pop_filtered(
            bus.get(), 20 * GST_SECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        return ended && GST_MESSAGE_TYPE(ended.get()) == GST_MESSAGE_EOS;
    }
};

// For each raw format, the BGRx frame goes through appsrc, videoconvert and a capsfilter that
// forces the format, into the vision sink. The checks cover format code, size, rate, colours and
// the record.
TEST_F(NVidiaFormats, EachAcceptedFormatUploadedAsWhatItIs) {
    gst_init(nullptr, nullptr);
    const struct {
        const char* format;
        int32_t code;
    } cases[] = {{"NV12", 7}, {"I420", 4}, {"YV12", 6}, {"YUY2", 9},
                 {"UYVY", 8}, {"BGR", 1},  {"BGRx", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // A new INVidiaVision per case, so its format code and frame counts start over.
        auto vision =
            std::make_shared<nerla::INVidiaVision>(SourceLayout::SideBySide, std::nullopt);
        ASSERT_NE(vision->device(), nullptr);
        // ref_sink takes the floating reference, so GstPtr owns the pipeline. The elements added
        // to it belong to the bin.
        nerla::GstPtr<GstElement> pipeline(
            GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
        GstElement* source = gst_element_factory_make("appsrc", nullptr);
        GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        GstElement* sink = nerla::makeNVidiaVisionSink(vision);
        ASSERT_TRUE(source && convert && filter && sink);
        GstCaps* input = gst_caps_new_simple(
            "video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, kWidth, "height",
            G_TYPE_INT, kHeight, "framerate", GST_TYPE_FRACTION, 25, 1, nullptr);
        g_object_set(source, "caps", input, "format", GST_FORMAT_TIME, nullptr);
        gst_caps_unref(input);
        GstCaps* output = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, c.format,
                                              "colorimetry", G_TYPE_STRING, "bt601", nullptr);
        g_object_set(filter, "caps", output, nullptr);
        gst_caps_unref(output);
        gst_bin_add_many(GST_BIN(pipeline.get()), source, convert, filter, sink, nullptr);
        ASSERT_TRUE(gst_element_link_many(source, convert, filter, sink, nullptr));
        ASSERT_NE(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING),
                  GST_STATE_CHANGE_FAILURE);
        // push_buffer takes ownership of the frame. End of stream lets the pipeline post EOS once
        // the sink has it.
        ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(source), quartersFrame()), GST_FLOW_OK);
        gst_app_src_end_of_stream(GST_APP_SRC(source));
        EXPECT_TRUE(endsCleanly(pipeline.get()));
        EXPECT_EQ(vision->formatCode(), c.code);
        EXPECT_EQ(vision->width(), kWidth);
        EXPECT_EQ(vision->height(), kHeight);
        EXPECT_DOUBLE_EQ(vision->frameRate(), 25.0);
        // The frame and its preroll.
        EXPECT_GE(vision->device()->framesDrawn(), 1u);

        const D3DDrawDevice::Surface surface = vision->device()->ReadSurface();
        ASSERT_EQ(surface.width, kWidth);
        ASSERT_EQ(surface.height, kHeight);
        auto pixel = [&](int x, int y) {
            const uint8_t* p = &surface.bgra[(static_cast<size_t>(y) * kWidth + x) * 4];
            return Rgb{p[2], p[1], p[0]};
        };
        // The sample points are the centres of the quarters: x 16 or 48, y 12 or 36. q%2 picks the
        // column and q/2 the row, in kQuarters' order.
        const int xs[2] = {kWidth / 4, kWidth * 3 / 4};
        const int ys[2] = {kHeight / 4, kHeight * 3 / 4};
        for (int q = 0; q < 4; ++q) {
            const Rgb seen = pixel(xs[q % 2], ys[q / 2]);
            EXPECT_TRUE(near(seen, kQuarters[q], 12))
                << "quarter " << q << ": " << seen.r << "," << seen.g << "," << seen.b;
        }
        // Even after conversion, the last row carries the record with 64 and 48.
        EXPECT_EQ(recordAt(&surface.bgra[size_t{kWidth} * 4 * (kHeight - 1)]),
                  (std::vector<uint32_t>{0x4433564Eu, kWidth, kHeight, 32, 1}));
        // The pipeline goes to NULL before GstPtr drops it at the end of the iteration.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
}

// A sample without data, after a frame, straight into the renderer's sink:
// nothing is drawn for it, the picture stays and the stream goes on.
TEST_F(NVidiaFormats, SampleWithoutDataDrawsNothing) {
    gst_init(nullptr, nullptr);
    auto vision = std::make_shared<nerla::INVidiaVision>(SourceLayout::SideBySide, std::nullopt);
    ASSERT_NE(vision->device(), nullptr);
    // Called directly, before any pipeline exists, a null frame answers NoData.
    EXPECT_EQ(vision->render(nullptr), DrawResult::NoData);
    nerla::GstPtr<GstElement> pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* sink = nerla::makeNVidiaVisionSink(vision);
    ASSERT_TRUE(source && sink);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width",
                                        G_TYPE_INT, kWidth, "height", G_TYPE_INT, kHeight,
                                        "framerate", GST_TYPE_FRACTION, 25, 1, nullptr);
    g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(pipeline.get()), source, sink, nullptr);
    ASSERT_TRUE(gst_element_link(source, sink));
    ASSERT_NE(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(source), quartersFrame()), GST_FLOW_OK);
    // Waiting for the real frame to be drawn puts the empty sample strictly after it.
    ASSERT_TRUE(testwait::until([&] { return vision->device()->framesDrawn() >= 1; }));
    const uint64_t drawn = vision->device()->framesDrawn();
    // A buffer with no memory, stamped one frame after the first.
    GstBuffer* empty = gst_buffer_new();
    GST_BUFFER_PTS(empty) = GST_SECOND / 25;
    GST_BUFFER_DURATION(empty) = GST_SECOND / 25;
    ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(source), empty), GST_FLOW_OK);
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    EXPECT_TRUE(endsCleanly(pipeline.get()));
    // The frame may have been drawn twice (preroll, then playing); the empty sample not at all.
    EXPECT_LE(vision->device()->framesDrawn(), 2u);
    // The count never goes below what it was before the empty sample.
    EXPECT_GE(vision->device()->framesDrawn(), drawn);
    const D3DDrawDevice::Surface surface = vision->device()->ReadSurface();
    ASSERT_EQ(surface.width, kWidth);
    const uint8_t* p = &surface.bgra[(static_cast<size_t>(kHeight / 4) * kWidth + kWidth / 4) * 4];
    // The centre of the top-left quarter must still match exactly, with tolerance 0.
    EXPECT_TRUE(near(Rgb{p[2], p[1], p[0]}, kQuarters[0], 0));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
}

// Counts end callbacks through the int that the user pointer refers to.
void NERLA_CALL countEnd(void* user) {
    ++*static_cast<int*>(user);
}

// The renderer's going calls the record's end callback once; without one
// (or without a record) it goes quietly.
TEST(NVidiaRenderer, DestroyCallsTheEndCallbackOnce) {
    // The record's end callback gets &ends as user data. QueryVideoInfo answers false before any
    // format. The first Destroy calls end once; the second Destroy and the destructor at scope
    // exit leave the count at 1.
    int ends = 0;
    NerlaCustomRendererCallbacks record{};
    record.end = &countEnd;
    {
        nerla::INVidiaVideoRenderer renderer(NERLA_FLAG_SIDE_BY_SIDE | NERLA_FLAG_3DVISION,
                                             nerla::customRendererData(&record, &ends));
        NerlaChannelInfo info{};
        EXPECT_FALSE(renderer.QueryVideoInfo(info)) << "nothing recorded before a format";
        renderer.Destroy();
        EXPECT_EQ(ends, 1);
        renderer.Destroy();
    }
    EXPECT_EQ(ends, 1);
    // A record without an end callback, then no record at all. Destroying either leaves the count
    // at 1.
    NerlaCustomRendererCallbacks empty{};
    nerla::INVidiaVideoRenderer withoutEnd(NERLA_FLAG_SIDE_BY_SIDE | NERLA_FLAG_3DVISION,
                                           nerla::customRendererData(&empty, &ends));
    withoutEnd.Destroy();
    nerla::INVidiaVideoRenderer withoutRecord(NERLA_FLAG_SIDE_BY_SIDE | NERLA_FLAG_3DVISION,
                                              std::nullopt);
    withoutRecord.Destroy();
    EXPECT_EQ(ends, 1);
}

// Channels opened with a layout and the 3D Vision pattern.
class NVidiaChannel : public RendererTest {
  protected:
    // GTEST_SKIP in SetUp skips the test body. display_ then stays null, so TearDown closes
    // nothing.
    void SetUp() override {
        RendererTest::SetUp();
        if (!hasDisplay()) {
            GTEST_SKIP() << "needs a display";
        }
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        RendererTest::TearDown();
        if (display_) {
            XCloseDisplay(display_);
        }
    }

    // Opens sbs.mp4 and keeps the handle in channel_ for the test to free. The dynamic_cast gives
    // nullptr when the open failed or the channel's renderer is of another type.
    nerla::INVidiaVideoRenderer* openVision(uint32_t flags, NerlaWindow window) {
        const NerlaHandle channel = open("sbs.mp4", 2, window, flags);
        channel_ = channel;
        return channel ? dynamic_cast<nerla::INVidiaVideoRenderer*>(rendererOf(channel)) : nullptr;
    }

    // The pixels of `window` (width x height) until `check` holds on them.
    bool waitForPixels(Window window, int width, int height, const renderers::PixelCheck& check) {
        return renderers::waitForWindowPixels(display_, static_cast<NerlaWindow>(window), width,
                                              height, check);
    }
    // True when more than 60% of the left half is near kRed and more than 60% of the right half
    // near kBlue.
    static bool pairIn(const std::function<Rgb(int, int)>& pixel, int width, int height) {
        return share(pixel, 0, 0, width / 2, height, kRed) > 0.6 &&
               share(pixel, width / 2, 0, width, height, kBlue) > 0.6;
    }

    // A connection of the fixture's own, used for reading pixels and for the cover window.
    Display* display_ = nullptr;
    NerlaHandle channel_ = 0;
};

// Each flag word opens its own channel in a new window, which is bound again with SetWindow.
TEST_F(NVidiaChannel, ShowsThePictureInTheBoundWindowWithFixedAnswers) {
    const struct {
        uint32_t flags;
        const char* name;
    } cases[] = {{0x1E76543u, "2D with 3D Vision"},
                 {NERLA_FLAG_SIDE_BY_SIDE | NERLA_FLAG_3DVISION, "side by side with 3D Vision"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow& shown = window(640, 240);
        nerla::INVidiaVideoRenderer* vision = openVision(c.flags, shown.id());
        ASSERT_NE(vision, nullptr);
        EXPECT_EQ(Nerla_ChannelSetWindow(channel_, 0, shown.id()), 1);
        // Paused after opening: the first frame shows.
        EXPECT_TRUE(shown.waitForPair());
        NerlaChannelInfo info{};
        ASSERT_TRUE(vision->QueryVideoInfo(info));
        EXPECT_EQ(info.videoWidth, 640);
        EXPECT_EQ(info.videoHeight, 240);
        EXPECT_GT(info.framesPerSecond, 0.0f);
        // A format code is recorded once the first frame has prerolled.
        EXPECT_EQ(vision->vision().formatCode() != 0, true);
        // Everything but the window binding answers the fixed value.
        NerlaColorRange range{};
        range.control = 1;
        const NerlaRect rect{0, 0, 320, 240};
        // These calls answer 0 or nullptr whatever their arguments.
        EXPECT_EQ(vision->SetStreamAlpha(0, 50.0f), 0);
        EXPECT_EQ(vision->GetStreamAlpha(0), 0.0f);
        EXPECT_EQ(vision->SetOverlay(nullptr), 0);
        EXPECT_EQ(vision->SetStreamRect(0, rect), 0);
        EXPECT_EQ(vision->GrabBitmap(), nullptr);
        EXPECT_EQ(vision->GetColorControlRange(range), 0);
        EXPECT_EQ(vision->SetColorControl(1, 10.0f), 0);
        EXPECT_EQ(vision->SetViewValue(NERLA_VIEW_SWAP_ON), 0);
        EXPECT_EQ(Nerla_ChannelRepaint(channel_, 0, shown.id(), 0), 0);
        // Playing goes on drawing into the window.
        const uint64_t before = vision->vision().device()->picturesShown();
        ASSERT_EQ(Nerla_ChannelPlay(channel_), 1);
        EXPECT_TRUE(testwait::until(
            [&] { return vision->vision().device()->picturesShown() > before + 3; }));
        EXPECT_TRUE(shown.waitForPair());
        // Freed inside the loop, so each case starts from a new channel.
        Nerla_StreamFree(channel_);
    }
}

TEST_F(NVidiaChannel, DefaultWindowOnlyUntilOneIsBound) {
    TestWindow& fallback = window(640, 240);
    TestWindow& bound = window(640, 240);
    // Setting the option returns its id. The option is reset right after the open, so later opens
    // do not fall back to this window.
    ASSERT_EQ(Nerla_SetConfig(NERLA_CONFIG_DEFAULT_WINDOW, static_cast<intptr_t>(fallback.id())),
              NERLA_CONFIG_DEFAULT_WINDOW);
    nerla::INVidiaVideoRenderer* vision = openVision(0x1E76543u, 0);
    Nerla_SetConfig(NERLA_CONFIG_DEFAULT_WINDOW, 0);
    ASSERT_NE(vision, nullptr);
    EXPECT_TRUE(fallback.waitForPair());
    // Green paint on the bound window means waitForPair only passes once the channel draws there
    // after binding.
    ASSERT_TRUE(bound.paint(Rgb{0, 200, 0}));
    EXPECT_EQ(Nerla_ChannelSetWindow(channel_, 0, bound.id()), 1);
    EXPECT_TRUE(bound.waitForPair());
    Nerla_StreamFree(channel_);
}

// Paused, with no call of the engine: a window over the picture goes away
// and the host grows its window; the picture comes back, at the new size.
TEST_F(NVidiaChannel, PausedPictureDrawnAgainAfterExposeAndResize) {
    TestWindow& shown = window(640, 240);
    nerla::INVidiaVideoRenderer* vision =
        openVision(NERLA_FLAG_SIDE_BY_SIDE | NERLA_FLAG_3DVISION, shown.id());
    ASSERT_NE(vision, nullptr);
    ASSERT_EQ(Nerla_ChannelSetWindow(channel_, 0, shown.id()), 1);
    ASSERT_TRUE(shown.waitForPair());

    // A green window over the left part, then gone.
    XSetWindowAttributes attributes{};
    // override_redirect keeps the window manager from moving or decorating the cover, so it
    // appears at root 0,0.
    attributes.override_redirect = True;
    // On a 24-bit TrueColor visual this pixel is green 200, the colour the check below looks for.
    attributes.background_pixel = 0x00c800;
    const Window cover =
        XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 300, 200, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, cover);
    XSync(display_, False);
    // Reads 200x200 of the root until its pixel at 100,100 is exactly the cover's green, proving
    // the cover is mapped.
    ASSERT_TRUE(waitForPixels(DefaultRootWindow(display_), 200, 200, [](const auto& pixel) {
        return near(pixel(100, 100), Rgb{0, 200, 0}, 0);
    })) << "the cover is on top";
    // With the count taken here, destroying the cover must make the paused picture be drawn again
    // without any call into the engine.
    const uint64_t before = vision->vision().device()->picturesShown();
    XDestroyWindow(display_, cover);
    XSync(display_, False);
    EXPECT_TRUE(testwait::until([&] {
        return vision->vision().device()->picturesShown() > before;
    })) << "drawn again for the expose";
    EXPECT_TRUE(shown.waitForPair());

    // Resizing while paused must bring the pair back at 800x300.
    XResizeWindow(display_, static_cast<Window>(shown.id()), 800, 300);
    XSync(display_, False);
    EXPECT_TRUE(waitForPixels(static_cast<Window>(shown.id()), 800, 300,
                              [](const auto& pixel) { return pairIn(pixel, 800, 300); }));
    Nerla_StreamFree(channel_);
}

}  // namespace
