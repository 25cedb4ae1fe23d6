/*
 * TestWindow opens its own X display connection and maps a plain window of the given size at (0,
 * top). paint fills the window with one colour and reads back a single pixel to see whether the
 * server stored that exact colour. waitForWindowPixels grabs the whole window again and again
 * through playback::pumpUntil until the caller's check holds or the timeout passes. When no
 * display opens, display_ stays null: paint and waitForWindowPixels then return false and the
 * destructor does nothing.
 */
#include "renderer_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace renderers {

TestWindow::TestWindow(int width, int height, int top) : width_(width), height_(height), top_(top) {
    Display* display = XOpenDisplay(nullptr);
    display_ = display;
    if (!display) {
        return;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, top, width, height, 0, 0, 0);
    XMapWindow(display, window);
    // Waits until the server has handled the create and map requests, so paint and later reads
    // address a window that exists.
    XSync(display, False);
    window_ = static_cast<NerlaWindow>(window);
}

TestWindow::~TestWindow() {
    if (auto* display = static_cast<Display*>(display_)) {
        XDestroyWindow(display, static_cast<Window>(window_));
        XCloseDisplay(display);
    }
}

bool TestWindow::paint(Rgb colour) {
    auto* display = static_cast<Display*>(display_);
    if (!display) {
        return false;
    }
    GC gc = XCreateGC(display, static_cast<Window>(window_), 0, nullptr);
    // Packs the colour as 0xRRGGBB, the same layout the readback below unpacks; for example
    // Rgb{255, 128, 0} becomes 0xFF8000.
    XSetForeground(display, gc,
                   (static_cast<unsigned long>(colour.r) << 16) |
                       (static_cast<unsigned long>(colour.g) << 8) |
                       static_cast<unsigned long>(colour.b));
    XFillRectangle(display, static_cast<Window>(window_), gc, 0, 0, static_cast<unsigned>(width_),
                   static_cast<unsigned>(height_));
    XFreeGC(display, gc);
    // The fill must be processed by the server before XGetImage reads the pixel back.
    XSync(display, False);
    XImage* image =
        XGetImage(display, static_cast<Window>(window_), 0, 0, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // A tolerance of 0 means every channel must match exactly.
    return near(Rgb{static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                    static_cast<int>(value & 0xff)},
                colour, 0);
}

// Returns false at once without a display; otherwise it returns whatever pumpUntil returns for
// this check and timeout.
bool waitForWindowPixels(void* display, NerlaWindow window, int width, int height,
                         const PixelCheck& check, std::chrono::milliseconds timeout) {
    auto* x = static_cast<Display*>(display);
    if (!x) {
        return false;
    }
    return playback::pumpUntil(
        [&] {
            XImage* image =
                XGetImage(x, static_cast<Window>(window), 0, 0, width, height, AllPlanes, ZPixmap);
            if (!image) {
                return false;
            }
            // Reads from the image that is destroyed right after check returns, so check must not
            // keep this accessor.
            const auto pixel = [image](int px, int py) {
                const unsigned long value = XGetPixel(image, px, py);
                return Rgb{static_cast<int>((value >> 16) & 0xff),
                           static_cast<int>((value >> 8) & 0xff), static_cast<int>(value & 0xff)};
            };
            const bool held = check(pixel);
            XDestroyImage(image);
            return held;
        },
        timeout);
}

}  // namespace renderers
