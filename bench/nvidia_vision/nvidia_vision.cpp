// Milliseconds per 1920x1080 frame of the 3D Vision drawing device, per
// pixel format: the conversion to the RGB surface alone, the frame drawn
// into the surface (converted and uploaded), and drawn and shown in a
// 1280x720 window when there is a display, and the kept picture drawn again
// there (the present alone). Run it inside scripts/test-session
// for the window figure.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_timing.h"
#include "video/color_space_converter.h"
#include "video/presenter/d3d_draw_device.h"

// After the layouts: Xlib's None macro hides SourceLayout::None.
#include <X11/Xlib.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 20;
constexpr int kRounds = 3;

double msPerFrame(double seconds) {
    return seconds * 1000.0 / kFrames;
}

std::vector<uint8_t> frameOf(size_t bytes) {
    std::vector<uint8_t> frame(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        frame[i] = static_cast<uint8_t>((i * 31) >> 4);
    }
    return frame;
}

double drawing(nerla::D3DDrawDevice& device, const std::vector<uint8_t>& frame) {
    return msPerFrame(bench::bestOf(kRounds, [&] {
        for (int i = 0; i < kFrames; ++i) {
            device.Draw(frame.data());
        }
    }));
}

}  // namespace

int main() {
    const struct {
        const char* name;
        int32_t code;
    } formats[] = {{"NV12", 7}, {"I420", 4}, {"YUY2", 9}, {"RGB32", 2}};

    Display* display = XOpenDisplay(nullptr);
    Window window = 0;
    if (display) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1280, 720, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    std::printf("1920x1080 frames, ms per frame (best of %d runs of %d frames)\n", kRounds,
                kFrames);
    std::printf("%-6s %10s %12s %16s %10s\n", "format", "convert", "to surface",
                window ? "shown 1280x720" : "shown (no X)", "redrawn");
    for (const auto& format : formats) {
        std::unique_ptr<nerla::CColorSpaceConverter> converter =
            nerla::CColorSpaceConverter::create(format.code, kWidth, kHeight);
        const std::vector<uint8_t> frame = frameOf(converter->sourceBytes());
        const double convert = msPerFrame(bench::bestOf(kRounds, [&] {
            for (int i = 0; i < kFrames; ++i) {
                converter->convert(frame.data());
            }
        }));

        std::unique_ptr<nerla::D3DDrawDevice> device =
            nerla::D3DDrawDevice::start(nerla::SourceLayout::SideBySide);
        if (!device || !device->Open(0, kWidth, kHeight, format.code)) {
            std::printf("%-6s %10.2f  (no drawing device)\n", format.name, convert);
            continue;
        }
        const double kept = drawing(*device, frame);
        double shown = 0.0;
        double redrawn = 0.0;
        if (window && device->SetWindow(static_cast<NerlaWindow>(window))) {
            shown = drawing(*device, frame);
            redrawn = msPerFrame(bench::bestOf(kRounds, [&] {
                for (int i = 0; i < kFrames; ++i) {
                    device->Repaint();
                }
            }));
        }
        std::printf("%-6s %10.2f %12.2f %16.2f %10.2f\n", format.name, convert, kept, shown,
                    redrawn);
    }
    if (display) {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    return 0;
}
