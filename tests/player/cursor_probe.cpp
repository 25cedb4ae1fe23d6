// Prints "blank" when the pointer's current cursor image has no visible
// pixel, else "shown" (XFixes reads the cursor the server shows).
//   cursor_probe
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cursor_probe: no display\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        XCloseDisplay(display);
        return 1;
    }
    bool visible = false;
    for (int i = 0; i < image->width * image->height; ++i) {
        visible = visible || (image->pixels[i] >> 24) != 0;
    }
    std::printf("%s\n", visible ? "shown" : "blank");
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
