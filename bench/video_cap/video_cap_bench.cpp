// Milliseconds per picture of the virtual camera feed's scaler for a
// 640x480 driver, next to GStreamer's video converter (linear resampling,
// one thread) scaling the same BGRx pictures.
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_timing.h"
#include "video/area_scaler.h"

namespace {

// Both scalers produce this size, so the AreaScaler output buffer holds 640 × 480 × 4 = 1,228,800
// bytes of four-byte pixels.
constexpr int kTargetWidth = 640;
constexpr int kTargetHeight = 480;
// Each timed round scales kFrames pictures, and bench::bestOf gets kRounds rounds.
constexpr int kFrames = 10;
constexpr int kRounds = 5;

// Turns one round's seconds into milliseconds per picture: 0.05 s over 10 pictures gives 5.0 ms.
double msPerFrame(double seconds) {
    return seconds * 1000.0 / kFrames;
}

// A new AreaScaler is built for every picture inside the timed loop, so its set-up cost counts
// with each scale, while the output buffer is allocated once outside the timing.
double areaScaler(const std::vector<uint8_t>& picture, int width, int height) {
    std::vector<uint8_t> out(static_cast<size_t>(kTargetWidth) * kTargetHeight * 4);
    return msPerFrame(bench::bestOf(kRounds, [&] {
        for (int i = 0; i < kFrames; ++i) {
            nerla::AreaScaler(width, height, kTargetWidth, kTargetHeight)
                .scale(picture.data(), out.data(), false);
        }
    }));
}

// The converter, buffers and mapped frames are all made before timing starts, so only
// gst_video_converter_frame is measured; `picture` is non-const because the buffer wraps its data
// pointer directly.
double videoConverter(std::vector<uint8_t>& picture, int width, int height) {
    GstVideoInfo in;
    GstVideoInfo out;
    gst_video_info_set_format(&in, GST_VIDEO_FORMAT_BGRx, width, height);
    gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRx, kTargetWidth, kTargetHeight);
    GstStructure* config =
        gst_structure_new("config", GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD,
                          GST_TYPE_VIDEO_RESAMPLER_METHOD, GST_VIDEO_RESAMPLER_METHOD_LINEAR,
                          GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT, 1u, nullptr);
    GstVideoConverter* converter = gst_video_converter_new(&in, &out, config);
    // out.size is the byte size gst_video_info_set_format computed for 640x480 BGRx.
    std::vector<uint8_t> target(out.size);
    // Both buffers wrap the vectors' memory with no destroy notify, so the vectors keep ownership
    // and must outlive the buffers, which are unreffed before the function returns.
    GstBuffer* source =
        gst_buffer_new_wrapped_full(static_cast<GstMemoryFlags>(0), picture.data(), picture.size(),
                                    0, picture.size(), nullptr, nullptr);
    GstBuffer* destination =
        gst_buffer_new_wrapped_full(static_cast<GstMemoryFlags>(0), target.data(), target.size(), 0,
                                    target.size(), nullptr, nullptr);
    GstVideoFrame sourceFrame;
    GstVideoFrame destinationFrame;
    gst_video_frame_map(&sourceFrame, &in, source, GST_MAP_READ);
    gst_video_frame_map(&destinationFrame, &out, destination, GST_MAP_WRITE);
    const double ms = msPerFrame(bench::bestOf(kRounds, [&] {
        for (int i = 0; i < kFrames; ++i) {
            gst_video_converter_frame(converter, &sourceFrame, &destinationFrame);
        }
    }));
    // Frames are unmapped before their buffers are unreffed, and the converter is freed last.
    gst_video_frame_unmap(&sourceFrame);
    gst_video_frame_unmap(&destinationFrame);
    gst_buffer_unref(source);
    gst_buffer_unref(destination);
    gst_video_converter_free(converter);
    return ms;
}

}  // namespace

int main() {
    gst_init(nullptr, nullptr);
    std::printf("scaled to %dx%d, ms/picture (best of %d x %d pictures)\n", kTargetWidth,
                kTargetHeight, kRounds, kFrames);
    // One source is smaller than the target, so it is upscaled; the two larger ones are
    // downscaled.
    const int sizes[][2] = {{320, 240}, {1280, 720}, {1920, 1080}};
    for (const auto& size : sizes) {
        std::vector<uint8_t> picture(static_cast<size_t>(size[0]) * size[1] * 4);
        for (size_t i = 0; i < picture.size(); ++i) {
            // Byte i gets (7i + 3·(i / 4096)) mod 256, so the data is not uniform; for example i =
            // 4096 gives (28672 + 3) & 0xff = 3.
            picture[i] = static_cast<uint8_t>((i * 7 + i / 4096 * 3) & 0xff);
        }
        const double own = areaScaler(picture, size[0], size[1]);
        const double reference = videoConverter(picture, size[0], size[1]);
        // A ratio above 1 means AreaScaler takes longer per picture than the GStreamer converter.
        std::printf("%4dx%-4d  AreaScaler %7.3f   GstVideoConverter (linear) %7.3f   ratio %.2f\n",
                    size[0], size[1], own, reference, own / reference);
    }
    return 0;
}
