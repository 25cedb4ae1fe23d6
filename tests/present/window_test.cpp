// The presenter in a real X window under Xvfb: the picture read back from
// the device window for a few modes, following the host's size, repaint
// while paused (asked for, and on the window's own events), nothing visible
// before a target, nothing drawn before the host is shown, the eye factor
// changed while playing, and the host window destroyed under a playing
// channel.
#include <optional>
#include <string>
#include <utility>

#include "present_fixture.h"
// After the engine's headers: X11 defines None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using nerla::CAllocator;
using present::Pixel;

class HostWindow {
  public:
    enum class Shown { Now, Later };
    HostWindow(int width, int height, Shown shown = Shown::Now) : display_(XOpenDisplay(nullptr)) {
        if (!display_) {
            return;
        }
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, width, height,
                                      0, 0, WhitePixel(display_, screen));
        XSelectInput(display_, window_, StructureNotifyMask);
        if (shown == Shown::Now) {
            map();
        } else {
            XSync(display_, False);  // the window exists for the engine's connection
        }
    }
    void map() {
        XMapWindow(display_, window_);
        for (XEvent event;;) {
            XWindowEvent(display_, window_, StructureNotifyMask, &event);
            if (event.type == MapNotify) {
                break;
            }
        }
    }
    ~HostWindow() {
        if (display_) {
            if (window_) {
                XDestroyWindow(display_, window_);
            }
            XCloseDisplay(display_);
        }
    }
    Display* display() const { return display_; }
    Window id() const { return window_; }
    void destroy() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }
    void resize(int width, int height) {
        XResizeWindow(display_, window_, width, height);
        XSync(display_, False);
    }
    void move(int x, int y) {
        XMoveWindow(display_, window_, x, y);
        XSync(display_, False);
    }
    // A green window over the top-left corner of the screen, above the host
    // (a window manager's menu, say), mapped until `uncover`.
    Window cover(int width, int height) {
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x00ff00;
        attributes.event_mask = StructureNotifyMask;
        const Window window =
            XCreateWindow(display_, RootWindow(display_, screen), 0, 0, width, height, 0,
                          CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(display_, window);
        for (XEvent event;;) {
            XWindowEvent(display_, window, StructureNotifyMask, &event);
            if (event.type == MapNotify) {
                break;
            }
        }
        return window;
    }
    void uncover(Window window) {
        XDestroyWindow(display_, window);
        XSync(display_, False);
    }

    struct Geometry {
        Window parent = 0;
        unsigned width = 0, height = 0;
        int mapState = IsUnmapped;
    };
    Geometry geometry(Window window) const {
        Geometry g;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes)) {
            g.width = attributes.width;
            g.height = attributes.height;
            g.mapState = attributes.map_state;
        }
        Window root = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, window, &root, &g.parent, &children, &count) && children) {
            XFree(children);
        }
        return g;
    }

    std::optional<Pixel> pixel(Window window, int x, int y) const {
        const Geometry g = geometry(window);
        if (x < 0 || y < 0 || x >= static_cast<int>(g.width) || y >= static_cast<int>(g.height)) {
            return std::nullopt;  // XGetImage would fail with BadMatch
        }
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) {
            return std::nullopt;
        }
        const unsigned long value = XGetPixel(image, 0, 0);
        auto channel = [value](unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<int>(((value >> shift) & mask) * 255 / (mask ? mask : 1));
        };
        const Pixel pixel{channel(image->red_mask), channel(image->green_mask),
                          channel(image->blue_mask)};
        XDestroyImage(image);
        return pixel;
    }

  private:
    Display* display_;
    Window window_ = 0;
};

class WindowTest : public present::PresenterTest {
  protected:
    void SetUp() override {
        if (!present::hasDisplay()) {
            GTEST_SKIP() << "needs a display";
        }
    }
};

struct ModeCase {
    int mode;
    double x, y;  // where to look, as fractions of the window
    bool (*expect)(const Pixel&);
    const char* what;
};

bool red(const Pixel& p) {
    return p.r > 140 && p.g < 90 && p.b < 90;
}
bool blue(const Pixel& p) {
    return p.b > 140 && p.r < 90 && p.g < 90;
}
bool green(const Pixel& p) {
    return p.g > 140 && p.r < 90 && p.b < 90;
}
bool black(const Pixel& p) {
    return p.r < 20 && p.g < 20 && p.b < 20;
}
// Blue/Yellow of the red left eye and the blue right one.
bool magenta(const Pixel& p) {
    return p.r > 140 && p.b > 140 && p.g < 90;
}
// Dubois: red mostly from the (red) left eye, blue from the (blue) right one.
bool mixed(const Pixel& p) {
    return p.r > 75 && p.r < 150 && p.b > 150 && p.g < 90;
}

TEST_F(WindowTest, ModesReadBackFromTheWindow) {
    HostWindow host(320, 240);
    ASSERT_NE(host.display(), nullptr);
    nerla::IVMR9Renderer3D* renderer = open();
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    const Window device = presenter->deviceWindow();
    ASSERT_NE(device, 0u);

    // Before a target the device window stays unmapped: the prerolled frame
    // was presented and nothing of it shows.
    EXPECT_GE(presenter->framesPresented(), 1u);
    EXPECT_EQ(host.geometry(device).mapState, IsUnmapped);
    EXPECT_FALSE(presenter->presentsToWindow());

    EXPECT_EQ(renderer->BindWindow(host.id(), nullptr), 0);
    const auto bound = host.geometry(device);
    EXPECT_EQ(bound.parent, host.id());
    EXPECT_EQ(bound.width, 320u);
    EXPECT_EQ(bound.height, 240u);
    EXPECT_NE(bound.mapState, IsUnmapped);
    ASSERT_TRUE(playFrames(*presenter, 5));

    // Original shows the 640x240 frame at its shape, 320x120 in the middle.
    for (const ModeCase& c : {ModeCase{0, 0.2, 0.4, red, "original, left half"},
                              ModeCase{0, 0.8, 0.4, blue, "original, right half"},
                              ModeCase{4, 0.8, 0.2, red, "left eye only"},
                              ModeCase{5, 0.2, 0.2, blue, "right eye only"},
                              ModeCase{11, 0.2, 0.2, mixed, "Dubois anaglyph"}}) {
        ASSERT_EQ(renderer->SetViewValue(c.mode), 1);
        const int x = static_cast<int>(c.x * 320);
        const int y = static_cast<int>(c.y * 240);
        std::optional<Pixel> seen;
        const bool matched = playback::pumpUntil(
            [&] {
                seen = host.pixel(device, x, y);
                return seen && c.expect(*seen);
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(matched) << c.what << ": " << (seen ? seen->r : -1) << ","
                             << (seen ? seen->g : -1) << "," << (seen ? seen->b : -1);
    }
}

// The interleaved outputs alternate by screen column (and row): moving the
// window by one pixel keeps each eye on its own columns and cells.
TEST_F(WindowTest, InterleavedOutputsFollowTheWindowsScreenPosition) {
    HostWindow host(320, 240);
    ASSERT_NE(host.display(), nullptr);
    nerla::IVMR9Renderer3D* renderer = open();
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    const Window device = presenter->deviceWindow();
    ASSERT_EQ(renderer->BindWindow(host.id(), nullptr), 0);
    ASSERT_TRUE(playFrames(*presenter, 5));
    for (int mode : {NERLA_VIEW_COLUMN_INTERLEAVED, NERLA_VIEW_CHECKERBOARD}) {
        ASSERT_EQ(renderer->SetViewValue(mode), 1);
        for (const auto& [left, top] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 3}}) {
            host.move(left, top);
            ASSERT_TRUE(playFrames(*presenter, 2));
            // Left eye (red) on even screen columns or cells, right (blue) on odd.
            std::string seen;
            const auto matches = [&, left = left, top = top] {
                seen.clear();
                bool all = true;
                for (int y = 120; y < 122; ++y) {
                    for (int x = 160; x < 162; ++x) {
                        const int cell =
                            (left + x) + (mode == NERLA_VIEW_CHECKERBOARD ? top + y : 0);
                        const std::optional<Pixel> p = host.pixel(device, x, y);
                        if (p) {
                            seen += " (" + std::to_string(p->r) + "," + std::to_string(p->g) + "," +
                                    std::to_string(p->b) + ")";
                        }
                        all = all && p && (cell % 2 ? blue(*p) : red(*p));
                    }
                }
                return all;
            };
            EXPECT_TRUE(playback::pumpUntil(matches, std::chrono::seconds(10)))
                << "mode " << mode << " at " << left << "," << top << ":" << seen;
        }
    }
}

TEST_F(WindowTest, FollowsTheHostSizeAndRepaintsWhilePaused) {
    HostWindow host(320, 240);
    ASSERT_NE(host.display(), nullptr);
    nerla::IVMR9Renderer3D* renderer = open();
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    renderer->BindWindow(host.id(), nullptr);
    ASSERT_TRUE(playFrames(*presenter, 3));
    ASSERT_EQ(renderer->SetViewValue(4), 1);

    XResizeWindow(host.display(), host.id(), 400, 300);
    XSync(host.display(), False);
    // Paused: the repaint notices the new size and fills it.
    const Window device = presenter->deviceWindow();
    ASSERT_TRUE(playback::pumpUntil(
        [&] {
            EXPECT_EQ(renderer->RepaintFrame(host.id(), 0), CAllocator::kOk);
            const auto g = host.geometry(device);
            return g.width == 400 && g.height == 300;
        },
        std::chrono::seconds(10)));
    std::optional<Pixel> corner;
    EXPECT_TRUE(playback::pumpUntil(
        [&] {
            renderer->RepaintFrame(host.id(), 0);
            corner = host.pixel(device, 390, 290);
            return corner && red(*corner);
        },
        std::chrono::seconds(10)))
        << "the picture reaches the new bottom-right corner";
    // The rectangle of a binding does not shrink the picture.
    const NerlaRect small{0, 0, 100, 100};
    EXPECT_EQ(renderer->BindWindow(0, &small), 0);
    EXPECT_EQ(host.geometry(device).width, 400u);
}

// Paused, and no call of the engine after the pause: the host grows its
// window and a window over it goes away. The presenter answers both on its
// own: the picture fills the new size and the uncovered part is drawn again.
// A host window made but not shown yet (a player still building its window)
// is not drawn into while frames come; when it is shown, the held frame is.
TEST_F(WindowTest, NothingDrawnUntilTheHostIsShown) {
    HostWindow host(320, 240, HostWindow::Shown::Later);
    ASSERT_NE(host.display(), nullptr);
    nerla::IVMR9Renderer3D* renderer = open();
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    ASSERT_EQ(renderer->BindWindow(host.id(), nullptr), 0);
    const uint64_t drawnBefore = presenter->picturesDrawn();
    ASSERT_TRUE(playFrames(*presenter, 3));  // ends paused, in mode 0: red | blue
    EXPECT_EQ(presenter->picturesDrawn(), drawnBefore);
    EXPECT_EQ(presenter->picturesShown(), 0u);

    host.map();
    const Window device = presenter->deviceWindow();
    std::optional<Pixel> seen;
    EXPECT_TRUE(playback::pumpUntil(
        [&] {
            seen = host.pixel(device, 40, 100);
            return seen && red(*seen);
        },
        std::chrono::seconds(10)))
        << (seen ? std::to_string(seen->r) + "," + std::to_string(seen->g) + "," +
                       std::to_string(seen->b)
                 : std::string("none"));
    EXPECT_GT(presenter->picturesDrawn(), drawnBefore);
    EXPECT_GT(presenter->picturesShown(), 0u);
}

TEST_F(WindowTest, ResizeAndExposeRepaintedWhilePausedWithoutACall) {
    HostWindow host(320, 240);
    ASSERT_NE(host.display(), nullptr);
    nerla::IVMR9Renderer3D* renderer = open();
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    ASSERT_EQ(renderer->BindWindow(host.id(), nullptr), 0);
    ASSERT_TRUE(playFrames(*presenter, 3));  // ends paused, in mode 0: red | blue
    const Window device = presenter->deviceWindow();
    std::optional<Pixel> seen;
    auto shows = [&](int x, int y, bool (*expect)(const Pixel&)) {
        return playback::pumpUntil(
            [&] {
                seen = host.pixel(device, x, y);
                return seen && expect(*seen);
            },
            std::chrono::seconds(10));
    };
    auto text = [&] {
        return seen ? std::to_string(seen->r) + "," + std::to_string(seen->g) + "," +
                          std::to_string(seen->b)
                    : std::string("none");
    };
    ASSERT_TRUE(shows(150, 120, red)) << text();

    const Window cover = host.cover(120, 100);
    const Window root = DefaultRootWindow(host.display());
    seen = host.pixel(root, 50, 50);
    ASSERT_TRUE(seen && green(*seen)) << "the cover is on top: " << text();
    host.resize(400, 300);
    host.uncover(cover);

    // The new size, by the halves of mode 0 (the 640x240 frame at 400x150 in
    // the middle, rows 75 to 224): x 170 is left of the middle at 400 wide
    // (it was right of it at 320), x 230 right of it.
    EXPECT_TRUE(shows(390, 220, blue)) << "bottom-right corner of the new size: " << text();
    EXPECT_TRUE(shows(170, 150, red)) << "left half at 400 wide: " << text();
    EXPECT_TRUE(shows(230, 150, blue)) << "right half at 400 wide: " << text();
    EXPECT_TRUE(shows(50, 80, red)) << "where the cover was: " << text();
    EXPECT_TRUE(shows(50, 50, black)) << "the bar above the picture: " << text();
    const auto geometry = host.geometry(device);
    EXPECT_EQ(geometry.width, 400u);
    EXPECT_EQ(geometry.height, 300u);
}

// Eye-separation values while playing change a uniform: no program is
// built, frames go on, and the picture follows the factor. Blue/Yellow side
// by side goes black at the right edge where 0.5 * x * A + 0.5 > 1.
TEST_F(WindowTest, EyeSeparationWhilePlayingBuildsNoProgram) {
    HostWindow host(320, 240);
    ASSERT_NE(host.display(), nullptr);
    nerla::IVMR9Renderer3D* renderer = open();
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    ASSERT_EQ(renderer->BindWindow(host.id(), nullptr), 0);
    ASSERT_EQ(renderer->SetViewValue(1), 1);
    const Window device = presenter->deviceWindow();
    ASSERT_NE(Nerla_ChannelPlay(handle_), 0);
    const uint64_t builds = presenter->scene().programBuilds();
    const uint64_t start = presenter->framesPresented();

    // The player's control: 9700 to 10300 in steps of 50, back and forth.
    int sent = 0;
    for (int round = 0; round < 4; ++round) {
        for (int value = 9700; value <= 10300; value += 50) {
            ASSERT_EQ(renderer->SetViewValue(round % 2 ? 20000 - value : value), 1);
            ++sent;
        }
    }
    EXPECT_EQ(presenter->scene().programBuilds(), builds) << sent << " eye values";
    EXPECT_TRUE(playback::pumpUntil([&] { return presenter->framesPresented() >= start + 5; }))
        << "frames go on";

    constexpr int kEdge = 318;  // 0.5 * 0.995 * A + 0.5 passes 1 from A = 1.01
    struct EyeCase {
        int value;
        bool (*expect)(const Pixel&);
        const char* what;
    };
    for (const auto& [value, expect, what] : {EyeCase{10300, black, "A = 1.03: black band"},
                                              EyeCase{10000, magenta, "A = 1.0: both views"},
                                              EyeCase{10200, black, "A = 1.02: black band"},
                                              EyeCase{9700, magenta, "A = 0.97: both views"}}) {
        ASSERT_EQ(renderer->SetViewValue(value), 1);
        std::optional<Pixel> seen;
        EXPECT_TRUE(playback::pumpUntil(
            [&] {
                seen = host.pixel(device, kEdge, 120);
                return seen && expect(*seen);
            },
            std::chrono::seconds(10)))
            << what << ": " << (seen ? seen->r : -1) << "," << (seen ? seen->g : -1) << ","
            << (seen ? seen->b : -1);
    }
    EXPECT_EQ(presenter->scene().programBuilds(), builds);
    EXPECT_EQ(presenter->scene().viewMode(), 1);
    // A mode value still builds its program.
    ASSERT_EQ(renderer->SetViewValue(11), 1);
    EXPECT_EQ(presenter->scene().programBuilds(), builds + 1);
}

TEST_F(WindowTest, HostWindowDestroyedWhilePlaying) {
    auto host = std::make_unique<HostWindow>(320, 240);
    ASSERT_NE(host->display(), nullptr);
    nerla::IVMR9Renderer3D* renderer = open();
    ASSERT_NE(renderer, nullptr);
    CAllocator* presenter = renderer->presenter();
    renderer->BindWindow(host->id(), nullptr);
    ASSERT_TRUE(presenter->presentsToWindow());
    ASSERT_EQ(renderer->SetViewValue(4), 1);
    ASSERT_NE(Nerla_ChannelPlay(handle_), 0);
    const uint64_t start = presenter->framesPresented();
    ASSERT_TRUE(playback::pumpUntil([&] { return presenter->framesPresented() >= start + 3; }));

    host->destroy();
    // The device is made again (set up anew, with the kept view) and frames
    // go on offscreen.
    ASSERT_TRUE(playback::pumpUntil([&] { return presenter->deviceResets() >= 1; }));
    const uint64_t after = presenter->framesPresented();
    // From the start again: a slow reset (sanitizer build) may outlast the clip.
    ASSERT_NE(Nerla_ChannelSetPosition(handle_, 0.0, NERLA_UNIT_SECONDS), 0);
    Nerla_ChannelPlay(handle_);  // after an end; 0 while it still plays
    EXPECT_TRUE(playback::pumpUntil([&] { return presenter->framesPresented() >= after + 3; }));
    EXPECT_FALSE(presenter->presentsToWindow());
    EXPECT_EQ(presenter->scene().viewMode(), 4);
    EXPECT_TRUE(presenter->GrabPresented().has_value());
    // A window that does not exist is refused.
    EXPECT_EQ(renderer->BindWindow(0x7ffffff0, nullptr), 0);
    EXPECT_FALSE(presenter->presentsToWindow());
}

// The host destroys its window under a playing channel, whichever renderer
// draws into it: the host goes on running (Xlib's default error handler would
// end it), the channel keeps answering and is freed.
TEST_F(WindowTest, HostWindowDestroyedUnderEachRendererLeavesTheHostRunning) {
    struct Case {
        uint32_t flags;
        int configured;  // video renderer choice
        const char* what;
    };
    for (const Case& c :
         {Case{NERLA_FLAG_SIDE_BY_SIDE, 1, "stereoscopic presenter"},
          Case{0, 1, "VMR-7 windowed (ximagesink)"}, Case{0, 2, "VMR-9 windowed"}}) {
        SCOPED_TRACE(c.what);
        Nerla_SetConfig(NERLA_CONFIG_VIDEO_RENDERER, c.configured);
        auto host = std::make_unique<HostWindow>(320, 240);
        ASSERT_NE(host->display(), nullptr);
        handle_ = Nerla_StreamCreateFile(playback::fixture("sbs.mp4").c_str(), 0, 0, c.flags);
        ASSERT_NE(handle_, 0u) << Nerla_ErrorGetCode();
        ASSERT_EQ(Nerla_ChannelSetWindow(handle_, 0, host->id()), 0);
        ASSERT_NE(Nerla_ChannelPlay(handle_), 0);
        ASSERT_TRUE(playback::pumpUntil(
            [&] { return Nerla_ChannelGetPosition(handle_, NERLA_UNIT_SECONDS) > 0.2; }));

        host->destroy();
        const double at = Nerla_ChannelGetPosition(handle_, NERLA_UNIT_SECONDS);
        EXPECT_TRUE(playback::pumpUntil([&] {
            return Nerla_ChannelGetPosition(handle_, NERLA_UNIT_SECONDS) > at + 0.3;
        })) << "the channel goes on playing";
        Nerla_ChannelRepaint(handle_, 0, 0, 0);
        EXPECT_NE(Nerla_ChannelPause(handle_), 0);
        EXPECT_NE(Nerla_StreamFree(handle_), 0);
        handle_ = 0;
    }
    Nerla_SetConfig(NERLA_CONFIG_VIDEO_RENDERER, 1);
}

TEST_F(WindowTest, FreeWhilePresentingIntoAWindow) {
    HostWindow host(320, 240);
    ASSERT_NE(host.display(), nullptr);
    for (int round = 0; round < 2; ++round) {
        nerla::IVMR9Renderer3D* renderer = open();
        ASSERT_NE(renderer, nullptr);
        CAllocator* presenter = renderer->presenter();
        renderer->BindWindow(host.id(), nullptr);
        ASSERT_NE(Nerla_ChannelPlay(handle_), 0);
        const uint64_t start = presenter->framesPresented();
        ASSERT_TRUE(playback::pumpUntil([&] { return presenter->framesPresented() >= start + 3; }));
        ASSERT_NE(Nerla_StreamFree(handle_), 0);
        handle_ = 0;
    }
}

}  // namespace
