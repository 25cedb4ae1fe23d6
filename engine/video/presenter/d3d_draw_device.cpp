/*
 * Draws stereo frames through one PresenterThread that owns every window and GL object. start
 * posts the output's creation to that thread and fulfils outputMade_, which ready() waits on, so
 * each public call that touches the output, window or target first waits for that attempt. Draw
 * converts a frame under convertLock_ on the caller's thread, then uploads and shows it by a
 * blocking run on the device thread. The output is chosen in order: a GLX stereo window, then an
 * EGL surface in a window on the shared display, then a headless EGL output. serviceWindow reacts
 * to X events, and a destroyed window sets lost_ so that renew rebuilds the output on the next
 * Draw or SetWindow.
 */
#include "video/presenter/d3d_draw_device.h"

#include <EGL/egl.h>

#include <cstdlib>

#include "frame/log.h"
#include "video/gl/egl_display.h"
#include "video/gl/gl_device_pool.h"
#include "video/picture_shape.h"
#include "video/presenter/device_window.h"
#include "video/presenter/egl_surface_output.h"
#include "video/presenter/glx_stereo_output.h"
#include "video/presenter/x11_connection.h"
#include "video/stereo_eyes.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

D3DDrawDevice::D3DDrawDevice(SourceLayout layout) : layout_(layout) {}

// Returns null when the thread is not running; otherwise it returns before the output exists.
std::unique_ptr<D3DDrawDevice> D3DDrawDevice::start(SourceLayout layout) {
    std::unique_ptr<D3DDrawDevice> device(new D3DDrawDevice(layout));
    device->thread_ = std::make_unique<PresenterThread>();
    if (!device->thread_->running()) {
        return nullptr;
    }
    D3DDrawDevice* self = device.get();
    // Posted rather than run, so start does not wait; ready() blocks on outputMade_ until this
    // task sets it.
    device->thread_->post([self] {
        // Only when a shared connection exists does the device open a connection of its own and
        // watch its descriptor, so serviceWindow runs whenever X events are readable there.
        if (X11Connection::shared()) {
            self->connection_ = X11Connection::open();
            if (self->connection_) {
                self->thread_->watch(self->connection_->fd(), [self] { self->serviceWindow(); });
            }
        }
        bool made = false;
        // Exceptions are caught so that set_value below is always reached; if one escaped, every
        // ready() call would wait forever.
        try {
            made = self->createOutput();
        } catch (const std::exception& e) {
            GST_ERROR("making the 3D Vision output failed: %s", e.what());
        }
        if (!made) {
            GST_ERROR("the 3D Vision device has no GL output");
        }
        self->outputMade_.set_value(made);
    });
    return device;
}

D3DDrawDevice::~D3DDrawDevice() {
    if (!thread_) {
        return;
    }
    // Runs on the thread that owns the context and the connection. The output goes before the
    // window it draws into, and the descriptor watch is cleared before the connection closes so
    // that no callback touches a closed connection.
    thread_->run([this] {
        releaseOutput();
        thread_->watch(-1, {});
        connection_.reset();
    });
    thread_.reset();
}

bool D3DDrawDevice::ready() {
    // The first call blocks until creation finishes; later calls return the same stored result.
    return outputTried_.get();
}

bool D3DDrawDevice::createOutput() {
    X11Connection* shared = X11Connection::shared();
    if (connection_ && shared) {
        // A quad-buffered stereo visual where the server offers one.
        if (const VisualID visual = GlxStereoOutput::stereoVisual(connection_->display())) {
            window_ = DeviceWindow::create(*connection_, visual);
            if (window_) {
                // The window must exist on the server before GLX makes its output on it.
                XSync(connection_->display(), False);
                output_ = GlxStereoOutput::create(connection_->display(), window_->id());
            }
            // The stereo window is dropped on failure, so the EGL path makes a window with a
            // visual of its own choice.
            if (!output_) {
                window_.reset();
            }
        }
        if (!output_) {
            // The EGL display lives on the shared connection; the device
            // window of this one takes a surface there.
            std::shared_ptr<GlDevice> gl =
                GlDevicePool::forWindows(EglDisplay::openX11(shared->display()));
            EGLint visual = 0;
            // The window takes the EGL config's native visual, so a window surface of that config
            // can be made on it.
            if (gl && eglGetConfigAttrib(gl->drawing().display(), gl->drawing().config(),
                                         EGL_NATIVE_VISUAL_ID, &visual)) {
                window_ = DeviceWindow::create(*connection_, static_cast<VisualID>(visual));
            }
            if (window_) {
                output_ = EglSurfaceOutput::create(std::move(gl));
            }
            if (!output_) {
                window_.reset();
            }
        }
    }
    if (!output_) {
        // No display: the surface is only kept.
        output_ = EglSurfaceOutput::create(GlDevicePool::headless());
    }
    if (!output_) {
        return false;
    }
    if (target_ && !retarget(target_)) {
        target_ = 0;
    }
    // With no target, the window returns to the last drawn surface size, for example after renew
    // has rebuilt it.
    if (!target_ && window_ && surfaceWidth_ > 0) {
        window_->resize(surfaceWidth_, surfaceHeight_);
    }
    return true;
}

void D3DDrawDevice::releaseOutput() {
    output_.reset();
    window_.reset();
    hasPicture_ = false;
}

// Acts only after serviceWindow has flagged a destroyed window. target_ is cleared and hasPicture_
// is reset by releaseOutput, so a later SetWindow is needed before anything is shown in a window
// again.
void D3DDrawDevice::renew() {
    if (!lost_) {
        return;
    }
    releaseOutput();
    lost_ = false;
    target_ = 0;
    createOutput();
}

bool D3DDrawDevice::retarget(NerlaWindow window) {
    // Short-circuits: the device window is reparented into `window` first, and only then does the
    // output get its surface in the device window.
    return window_ && output_ && window_->setTarget(static_cast<Window>(window)) &&
           output_->showIn(window_->id());
}

bool D3DDrawDevice::Open(NerlaWindow parent, int32_t width, int32_t height, int32_t format) {
    std::unique_ptr<CColorSpaceConverter> converter =
        CColorSpaceConverter::create(format, width, height);
    if (!converter) {
        GST_WARNING("3D Vision frames of %dx%d in format %d cannot be drawn", width, height,
                    format);
        return false;
    }
    {
        // The converter is swapped under the lock that Draw holds while converting, so a frame
        // never sees a half-replaced converter.
        std::lock_guard guard(convertLock_);
        converter_ = std::move(converter);
    }
    // The height may be negative; the converter receives it as given, and the window receives its
    // magnitude.
    const int absoluteHeight = std::abs(height);
    // run blocks until the task ends, which the by-reference captures rely on.
    thread_->run([&] {
        // A parent binds only while no target is set; otherwise the unparented window takes the
        // frame size.
        if (!target_ && parent && retarget(parent)) {
            target_ = parent;
        }
        if (!target_ && window_) {
            window_->resize(width, absoluteHeight);
        }
    });
    GST_DEBUG("3D Vision device open: %dx%d format %d", width, absoluteHeight, format);
    return ready();
}

DrawResult D3DDrawDevice::Draw(const uint8_t* frame) {
    if (!frame) {
        return DrawResult::NoData;
    }
    if (!ready()) {
        return DrawResult::NoDevice;
    }
    // The lock is held through the upload, so a concurrent Open cannot replace the converter whose
    // pixels surface_ points at.
    std::lock_guard guard(convertLock_);
    if (!converter_) {
        return DrawResult::NoDevice;
    }
    surface_.set(converter_->convert(frame), converter_->width(), converter_->height(),
                 kRecordFlags);
    DrawResult result = DrawResult::Failed;
    thread_->run([&] {
        // A destroyed window is rebuilt before uploading, so this frame already lands in the new
        // output.
        renew();
        if (!output_) {
            result = DrawResult::NoDevice;
            return;
        }
        if (!output_->upload(surface_)) {
            GST_WARNING("3D Vision surface upload failed");
            return;
        }
        surfaceWidth_ = surface_.width();
        surfaceHeight_ = surface_.height();
        hasPicture_ = true;
        // Counted once the upload succeeds, even when show returns Kept because there is no
        // target.
        frames_.fetch_add(1);
        result = show();
    });
    return result;
}

DrawResult D3DDrawDevice::show() {
    if (!output_ || !hasPicture_) {
        return DrawResult::NoDevice;
    }
    // Kept covers a headless output, a missing window and an unset target: the picture is uploaded
    // but not presented.
    if (!target_ || !window_ || !output_->showsWindow()) {
        return DrawResult::Kept;
    }
    const int width = window_->width();
    const int height = window_->height();
    // When no aspect is set, the surface's own ratio is used; for example, 1920x1080 gives 1.777…,
    // which fitAspect fits into the window.
    const double aspect =
        aspect_ > 0.0 ? aspect_
                      : static_cast<double>(surfaceWidth_) / static_cast<double>(surfaceHeight_);
    const std::array<int, 4> area = fitAspect(0, 0, width, height, aspect);
    // The swap flag comes from the constant kRecordFlags, so every frame uses the same eye order.
    const EyePair eyes =
        eyeRects(layout_, surfaceWidth_, surfaceHeight_, (kRecordFlags & kStereoSwapEyes) != 0);
    if (!output_->present(width, height, area, eyes)) {
        GST_WARNING("3D Vision picture not shown in 0x%lx", static_cast<unsigned long>(target_));
        return DrawResult::Failed;
    }
    GST_LOG("3D Vision picture shown at %dx%d in 0x%lx", width, height,
            static_cast<unsigned long>(target_));
    shown_.fetch_add(1);
    return DrawResult::Shown;
}

void D3DDrawDevice::serviceWindow() {
    if (!connection_) {
        return;
    }
    Display* display = connection_->display();
    bool exposed = false;
    bool resized = false;
    // Every pending event is drained, and several exposes or resizes are folded into at most one
    // show.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Events are still read with no window, so the queue empties.
        if (!window_) {
            continue;  // a window already released
        }
        const DeviceWindow::Changes changes = window_->handle(event);
        exposed = exposed || changes.exposed;
        resized = resized || changes.resized;
    }
    if (window_ && window_->destroyed()) {
        if (!lost_) {
            GST_INFO("3D Vision window destroyed; made again for the next frame");
        }
        // Logged only on the first call; show is skipped because the window is gone.
        lost_ = true;
        return;
    }
    if (exposed || resized) {
        GST_LOG("3D Vision window %s%s", exposed ? "exposed " : "", resized ? "resized" : "");
    }
    // Without an uploaded picture there is nothing to repaint.
    if ((exposed || resized) && hasPicture_) {
        show();
    }
}

bool D3DDrawDevice::SetWindow(NerlaWindow window) {
    if (!window || !ready()) {
        return false;
    }
    bool bound = false;
    thread_->run([&] {
        // A lost window is rebuilt before reparenting. target_ changes only when binding succeeds.
        renew();
        bound = retarget(window);
        if (bound) {
            target_ = window;
            show();  // a paused picture shows in its new window at once
        }
    });
    if (!bound) {
        GST_INFO("window 0x%lx cannot show 3D Vision frames", static_cast<unsigned long>(window));
    }
    return bound;
}

// x and y are ignored, and only a window without a target is resized.
void D3DDrawDevice::SetPosition(int32_t /*x*/, int32_t /*y*/, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || !ready()) {
        return;
    }
    // In a window set, the picture keeps filling it.
    thread_->run([&] {
        if (!target_ && window_) {
            window_->resize(width, height);
        }
    });
}

void D3DDrawDevice::SetPictureAspect(double aspect) {
    // Applied on the device thread because aspect_ belongs to it; 0 or a negative value means the
    // surface's own ratio.
    thread_->run([&] { aspect_ = aspect; });
}

int32_t D3DDrawDevice::Repaint() {
    if (!ready()) {
        return 1;
    }
    int32_t result = -1;
    thread_->run([&] {
        // Events are serviced first, so a destruction or a resize is seen before the repaint; a
        // lost window yields 1.
        serviceWindow();
        if (lost_ || !hasPicture_) {
            result = 1;
            return;
        }
        const DrawResult shown = show();
        result = shown == DrawResult::Shown || shown == DrawResult::Kept ? 0 : -1;
    });
    return result;
}

D3DDrawDevice::Surface D3DDrawDevice::ReadSurface() {
    Surface surface;
    if (!ready()) {
        return surface;
    }
    thread_->run([&] {
        if (!output_ || !hasPicture_) {
            return;
        }
        // width and height stay 0 when no bytes come back, so an empty result reads as 0x0.
        surface.bgra = output_->readSurface();
        if (!surface.bgra.empty()) {
            surface.width = surfaceWidth_;
            surface.height = surfaceHeight_;
        }
    });
    return surface;
}

bool D3DDrawDevice::stereo() {
    bool stereo = false;
    if (ready()) {
        // False when no output was made or the output has no separate eye buffers.
        thread_->run([&] { stereo = output_ && output_->stereo(); });
    }
    return stereo;
}

NerlaWindow D3DDrawDevice::deviceWindow() {
    NerlaWindow window = 0;
    if (ready()) {
        thread_->run([&] { window = window_ ? window_->id() : 0; });
    }
    return window;
}

}  // namespace nerla
