// The presenter's device window: an X11 window of the engine's own, hidden
// until it becomes a child of a target window, then kept at the target's
// client size. It selects no input, so keyboard and mouse reach the target.
// Used on the presenter's thread only, which owns the connection.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "video/presenter/x11_connection.h"

namespace nerla {

class DeviceWindow {
  public:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    // Unmapped, 1920x1080, with the visual `visualId` (0: the screen's own)
    // and a random title. Null when the window cannot be made.
    static std::unique_ptr<DeviceWindow> create(X11Connection& connection, VisualID visualId);
    ~DeviceWindow();
    DeviceWindow(const DeviceWindow&) = delete;
    DeviceWindow& operator=(const DeviceWindow&) = delete;

    // A title of 0 to 127 characters out of [0-9A-Za-z].
    static std::string randomTitle();

    Window id() const { return window_; }
    Window target() const { return target_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Gone under us: destroyed with its target, or refused by the server.
    bool destroyed() const { return destroyed_; }
    // On screen since its target was set: viewable then, or exposed since.
    // A target not shown yet (a window still being made) is not drawn into;
    // its first expose repaints.
    bool shown() const { return shown_; }

    // The screen position of the window's top-left pixel, when the server
    // tells it (the window must be shown somewhere on the screen).
    bool screenPosition(int& x, int& y);

    // Becomes a child of `target` at its client size and is shown; false
    // when the target is not a window.
    bool setTarget(Window target);
    // Without a target the window takes this size (the size frames are
    // drawn at); with one it keeps filling the target.
    void resize(int width, int height);

    struct Changes {
        bool exposed = false;
        bool resized = false;
    };
    // One event of the connection (others' are ignored): follows the
    // target's size (the new size is in effect on the server on return),
    // notices the window's end.
    Changes handle(const XEvent& event);

  private:
    DeviceWindow(X11Connection& connection, Window window, Colormap colormap)
        : connection_(connection), window_(window), colormap_(colormap) {}
    void checkErrors();

    X11Connection& connection_;
    Window window_;
    Colormap colormap_;
    Window target_ = 0;
    int width_ = kWidth;
    int height_ = kHeight;
    bool destroyed_ = false;
    bool shown_ = false;
};

}  // namespace nerla
