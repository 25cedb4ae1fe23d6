// Milliseconds per 1920x1080 frame of Nerla_RGB32Convert for I420 and NV12,
// next to libyuv's I420ToARGB / NV12ToARGB on the same frames when built
// with libyuv.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_timing.h"
#include "nerla.h"
#ifdef NERLA_BENCH_LIBYUV
#include <libyuv.h>
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 20;
constexpr int kRounds = 5;

double msPerFrame(double seconds) {
    return seconds * 1000.0 / kFrames;
}

double engine(int format, const std::vector<uint8_t>& frame) {
    void* converter = Nerla_RGB32ConvertCreate(format, kWidth, kHeight);
    const double s = bench::bestOf(kRounds, [&] {
        for (int i = 0; i < kFrames; ++i) {
            Nerla_RGB32Convert(converter, frame.data(), 1);
        }
    });
    Nerla_RGB32ConvertClose(converter);
    return msPerFrame(s);
}

}  // namespace

int main() {
    const size_t luma = static_cast<size_t>(kWidth) * kHeight;
    std::vector<uint8_t> frame(luma + luma / 2);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<uint8_t>((i * 7 + i / kWidth * 3) & 0xff);
    }
    const double i420 = engine(4, frame);
    const double nv12 = engine(7, frame);
    std::printf("1920x1080 to RGB32, ms/frame (best of %d x %d frames)\n", kRounds, kFrames);
#ifdef NERLA_BENCH_LIBYUV
    std::vector<uint8_t> out(luma * 4);
    const uint8_t* y = frame.data();
    const uint8_t* u = y + luma;
    const uint8_t* v = u + luma / 4;
    const double yuvI420 = msPerFrame(bench::bestOf(kRounds, [&] {
        for (int i = 0; i < kFrames; ++i) {
            libyuv::I420ToARGB(y, kWidth, u, kWidth / 2, v, kWidth / 2, out.data(), kWidth * 4,
                               kWidth, kHeight);
        }
    }));
    const double yuvNv12 = msPerFrame(bench::bestOf(kRounds, [&] {
        for (int i = 0; i < kFrames; ++i) {
            libyuv::NV12ToARGB(y, kWidth, u, kWidth, out.data(), kWidth * 4, kWidth, kHeight);
        }
    }));
    std::printf("I420  Nerla_RGB32Convert %7.3f   libyuv I420ToARGB %7.3f   ratio %.2f\n", i420,
                yuvI420, i420 / yuvI420);
    std::printf("NV12  Nerla_RGB32Convert %7.3f   libyuv NV12ToARGB %7.3f   ratio %.2f\n", nv12,
                yuvNv12, nv12 / yuvNv12);
#else
    std::printf("I420  Nerla_RGB32Convert %7.3f   (libyuv not found)\n", i420);
    std::printf("NV12  Nerla_RGB32Convert %7.3f   (libyuv not found)\n", nv12);
#endif
    return 0;
}
