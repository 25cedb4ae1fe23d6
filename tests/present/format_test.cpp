// Every decoded format and colorimetry reaches the presenter as one it draws
// with the right colours: a two-colour side-by-side frame made here, in each
// format, through the engine's sink bin, read back from the presented picture.
#include <gst/video/video.h>

#include <cstdlib>
#include <string>

#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "graph/playback.h"
#include "present_fixture.h"
#include "video/presenter/video_sink.h"

namespace {

using nerla::CAllocator;
using present::Pixel;
using present::pixelAt;

// The frame is 64x32, so each half is 32 pixels wide. Sampling at x 16 and x 48 lands in the
// middle of a half, well away from the edge at x 32, where converting to subsampled chroma blends
// the two colours.
constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr Pixel kLeft{200, 40, 40};
constexpr Pixel kRight{40, 40, 200};

// Full-range RGB frame: left half kLeft, right half kRight.
nerla::BufferPtr twoColourFrame() {
    // Packed RGB rows take 64 * 3 = 192 bytes. That is already a multiple of four, so GStreamer's
    // row stride for these caps equals the packed width and no padding is written: 192 * 32 = 6144
    // bytes.
    const size_t size = static_cast<size_t>(kWidth) * kHeight * 3;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Pixel& p = x < kWidth / 2 ? kLeft : kRight;
            uint8_t* out = map.data + (static_cast<size_t>(y) * kWidth + x) * 3;
            out[0] = static_cast<uint8_t>(p.r);
            out[1] = static_cast<uint8_t>(p.g);
            out[2] = static_cast<uint8_t>(p.b);
        }
    }
    gst_buffer_unmap(buffer, &map);
    // Timestamp zero and one frame's duration at the caps' 25/1 rate, so the sink takes the buffer
    // as the first frame.
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 25;
    return nerla::BufferPtr(buffer);
}

// The frame converted to `caps` by a videoconvert of its own, then through
// the engine's sink bin; the picture presented at the frame's size.
std::optional<CAllocator::Picture> present(const std::string& caps) {
    std::shared_ptr<CAllocator> presenter = CAllocator::create();
    if (!presenter) {
        ADD_FAILURE() << "no presenter";
        return std::nullopt;
    }
    GError* error = nullptr;
    // Only the caps after videoconvert change per case. The named identity gives a fixed element
    // to link the separately built sink bin to once parsing is done.
    const std::string description =
        "appsrc name=src format=time caps=video/x-raw,format=RGB,width=" + std::to_string(kWidth) +
        ",height=" + std::to_string(kHeight) +
        ",framerate=25/1,colorimetry=sRGB ! videoconvert ! " + caps + " ! identity name=tail";
    nerla::GstPtr<GstElement> pipeline(gst_parse_launch(description.c_str(), &error));
    if (!pipeline || error) {
        ADD_FAILURE() << description << ": " << (error ? error->message : "");
        g_clear_error(&error);
        return std::nullopt;
    }
    // The sink bin is made outside the launch string, so it is added and linked to tail by hand
    // before the pipeline changes state.
    GstElement* bin = nerla::makeVideoSinkBin(presenter, "presenter", "sink");
    gst_bin_add(GST_BIN(pipeline.get()), bin);
    nerla::GstPtr<GstElement> tail(gst_bin_get_by_name(GST_BIN(pipeline.get()), "tail"));
    EXPECT_TRUE(gst_element_link(tail.get(), bin));
    nerla::GstPtr<GstElement> src(gst_bin_get_by_name(GST_BIN(pipeline.get()), "src"));
    // Going to PAUSED starts preroll. The pushed buffer reaches the sink, and end-of-stream tells
    // appsrc that no more buffers follow.
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    GstFlowReturn flow = GST_FLOW_OK;
    nerla::BufferPtr frame = twoColourFrame();
    g_signal_emit_by_name(src.get(), "push-buffer", frame.get(), &flow);
    g_signal_emit_by_name(src.get(), "end-of-stream", &flow);
    // This waits up to 20 seconds for the asynchronous move to PAUSED. Success means the sink
    // prerolled on the frame.
    const GstStateChangeReturn state =
        gst_element_get_state(pipeline.get(), nullptr, nullptr, 20 * GST_SECOND);
    std::optional<CAllocator::Picture> picture;
    if (state != GST_STATE_CHANGE_SUCCESS || presenter->framesPresented() == 0) {
        ADD_FAILURE() << caps << ": no frame presented";
    } else {
        // Sizing the target to the frame keeps grabbed pixel coordinates equal to frame
        // coordinates for pixelAt.
        presenter->SetDevicePosition(NerlaRect{0, 0, kWidth, kHeight});
        picture = presenter->GrabPresented();
    }
    // The pipeline is taken down to NULL before its references are dropped.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return picture;
}

// Caps that videoconvert produces, the colours expected at the centre of each half, and a
// per-channel tolerance.
struct FormatCase {
    const char* caps;
    Pixel left, right;
    int tolerance;
};

// Every channel must lie within the tolerance. For example, seen (205, 44, 36) against (200, 40,
// 40) with tolerance 8 passes on differences of 5, 4 and 4.
void expectNear(const Pixel& seen, const Pixel& expected, int tolerance, const std::string& what) {
    const bool near = std::abs(seen.r - expected.r) <= tolerance &&
                      std::abs(seen.g - expected.g) <= tolerance &&
                      std::abs(seen.b - expected.b) <= tolerance;
    EXPECT_TRUE(near) << what << ": (" << seen.r << ", " << seen.g << ", " << seen.b << ") for ("
                      << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// Both samples are taken on row 16, at the centre of each half.
void expectPresented(const FormatCase& c) {
    const std::optional<CAllocator::Picture> picture = present(c.caps);
    ASSERT_TRUE(picture.has_value()) << c.caps;
    expectNear(pixelAt(*picture, kWidth / 4, kHeight / 2), c.left, c.tolerance,
               std::string(c.caps) + ", left half");
    expectNear(pixelAt(*picture, kWidth * 3 / 4, kHeight / 2), c.right, c.tolerance,
               std::string(c.caps) + ", right half");
}

TEST(PresentedFormats, EveryDecodedFormatInItsColours) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    ASSERT_TRUE(nerla::registerVideoSink());
    // Grey levels of the two colours, between the BT.601 and BT.709 luma.
    constexpr Pixel kLeftGrey{81, 81, 81};
    constexpr Pixel kRightGrey{55, 55, 55};
    const FormatCase cases[] = {
        {"video/x-raw,format=I420", kLeft, kRight, 8},
        {"video/x-raw,format=YV12", kLeft, kRight, 8},
        {"video/x-raw,format=NV12", kLeft, kRight, 8},
        {"video/x-raw,format=Y444", kLeft, kRight, 8},
        {"video/x-raw,format=Y42B", kLeft, kRight, 8},
        {"video/x-raw,format=I420_10LE", kLeft, kRight, 8},
        {"video/x-raw,format=P010_10LE", kLeft, kRight, 8},
        {"video/x-raw,format=YUY2", kLeft, kRight, 8},
        {"video/x-raw,format=RGBx", kLeft, kRight, 8},
        {"video/x-raw,format=BGRA", kLeft, kRight, 8},
        {"video/x-raw,format=GRAY8", kLeftGrey, kRightGrey, 12},
    };
    for (const FormatCase& c : cases) {
        expectPresented(c);
    }
}

TEST(PresentedFormats, MatrixAndRangeFromTheColorimetry) {
    ASSERT_TRUE(nerla::ensureGstreamer());
    ASSERT_TRUE(nerla::registerVideoSink());
    // Formats drawn as they come, so the colorimetry reaches the presenter.
    const FormatCase cases[] = {
        {"video/x-raw,format=I420,colorimetry=bt601", kLeft, kRight, 8},
        {"video/x-raw,format=I420,colorimetry=bt709", kLeft, kRight, 8},
        {"video/x-raw,format=NV12,colorimetry=bt2020", kLeft, kRight, 8},
        {"video/x-raw,format=I420,colorimetry=1:4:0:0", kLeft, kRight, 8},  // full range BT.601
        {"video/x-raw,format=NV12,colorimetry=1:3:5:1", kLeft, kRight, 8},  // full range BT.709
        {"video/x-raw,format=I420,colorimetry=1:6:0:0", kLeft, kRight, 8},  // full range BT.2020
    };
    // Each case builds its own presenter and pipeline, so no state carries over between
    // colorimetries.
    for (const FormatCase& c : cases) {
        expectPresented(c);
    }
}

}  // namespace
