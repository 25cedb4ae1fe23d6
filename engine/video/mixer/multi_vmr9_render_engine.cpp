/*
 * Builds and runs the mixer's GL output. create needs the shared X display, opens a connection of
 * the engine's own, takes a GL device on an EGL display of the shared connection, and makes a
 * window whose visual matches the context's config. Render gates each pass on the pacing and
 * rebuilds the window after it was lost. It then follows a new target through retarget, binds the
 * context to the window surface, lets the owner upload pending frames, then draws and swaps.
 * serviceWindow reads the connection's events between passes and raises lost_, which the next
 * Render acts on.
 */
#include "video/mixer/multi_vmr9_render_engine.h"

#include <EGL/egl.h>

#include "frame/log.h"
#include "video/gl/egl_display.h"
#include "video/gl/gl_device_pool.h"
#include "video/presenter/device_window.h"
#include "video/presenter/egl_window_surface.h"
#include "video/presenter/x11_connection.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

CMultiVMR9RenderEngine::CMultiVMR9RenderEngine(CMultiVMR9MixerControl& mixer, CMultiVMR9UILayer& ui)
    : mixer_(mixer), ui_(ui) {}

std::unique_ptr<CMultiVMR9RenderEngine> CMultiVMR9RenderEngine::create(
    CMultiVMR9MixerControl& mixer, CMultiVMR9UILayer& ui) {
    X11Connection* shared = X11Connection::shared();
    // Without the shared connection there is no EGL display to take, so no engine is made.
    if (!shared) {
        GST_INFO("no display: the mixer cannot present");
        return nullptr;
    }
    std::unique_ptr<CMultiVMR9RenderEngine> engine(new CMultiVMR9RenderEngine(mixer, ui));
    // The engine's own window events arrive on this connection; serviceWindow reads them and
    // eventFd exposes its descriptor.
    engine->connection_ = X11Connection::open();
    if (!engine->connection_) {
        return nullptr;
    }
    // The EGL display lives on the shared connection; the window of this
    // connection takes a surface there, as window ids are the server's.
    engine->gl_ = GlDevicePool::forWindows(EglDisplay::openX11(shared->display()));
    // On failure the program, window and device are dropped here, so the destructor run on the
    // discarded engine finds gl_ empty and makes no EGL calls.
    if (!engine->gl_ || !engine->createWindow()) {
        GST_ERROR("the mixer has no GL device");
        engine->program_.reset();
        engine->window_.reset();
        engine->gl_.reset();
        return nullptr;
    }
    return engine;
}

CMultiVMR9RenderEngine::~CMultiVMR9RenderEngine() {
    if (gl_) {
        // Unbinding first lets the window surface go while no context draws into it; makeCurrent
        // then binds the context on its own surface so the program can be freed.
        eglMakeCurrent(gl_->drawing().display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        surface_.reset();
        if (makeCurrent()) {
            program_.reset();
        } else {
            gl_->retire();  // its objects cannot be freed
        }
        // No context is left current on this thread once the device is given back.
        eglMakeCurrent(gl_->drawing().display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    // The surface and window go before the device, and the connection they were made on goes last.
    surface_.reset();
    window_.reset();
    gl_.reset();
    connection_.reset();
}

bool CMultiVMR9RenderEngine::createWindow() {
    // A failed query leaves visual at 0, which is handed to DeviceWindow::create as it is.
    EGLint visual = 0;
    if (!eglGetConfigAttrib(gl_->drawing().display(), gl_->drawing().config(), EGL_NATIVE_VISUAL_ID,
                            &visual)) {
        visual = 0;
    }
    window_ = DeviceWindow::create(*connection_, static_cast<VisualID>(visual));
    return window_ != nullptr;
}

int CMultiVMR9RenderEngine::eventFd() const {
    // After forgetEvents or without a connection this is -1, so the render thread waits on its
    // deadline alone.
    return connection_ && watching_ ? connection_->fd() : -1;
}

bool CMultiVMR9RenderEngine::serviceWindow() {
    if (!connection_) {
        return false;
    }
    Display* display = connection_->display();
    bool again = false;
    // Every queued event is drained before answering, so one call reports all exposes and resizes.
    // Events are still consumed and dropped when there is no window.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (!window_) {
            continue;
        }
        const DeviceWindow::Changes changes = window_->handle(event);
        again = again || changes.exposed || changes.resized;
        if (changes.resized) {
            // The new client size goes to the mixer for the streams it has not placed.
            mixer_.FitUnplaced(window_->width(), window_->height());
        }
    }
    // lost_ is raised once per loss; Render clears it when it makes a new window.
    if (window_ && window_->destroyed() && !lost_) {
        GST_INFO("mixer window destroyed with its target");
        lost_ = true;
        again = true;
    }
    return again;
}

bool CMultiVMR9RenderEngine::bind() {
    const EglContext& context = gl_->drawing();
    // Without a window surface the context's default surface is bound.
    const EGLSurface surface = surface_ ? surface_->handle() : context.defaultSurface();
    // eglMakeCurrent is skipped when this context and surface are already current.
    if (eglGetCurrentContext() == context.handle() && eglGetCurrentSurface(EGL_DRAW) == surface) {
        return true;
    }
    if (!eglMakeCurrent(context.display(), surface, surface, context.handle())) {
        GST_WARNING("mixer context cannot be bound: 0x%x", eglGetError());
        return false;
    }
    return true;
}

bool CMultiVMR9RenderEngine::makeCurrent() {
    // Any surface will do to free objects: the context's own, not a window
    // that may be gone.
    return gl_ && gl_->makeCurrent();
}

bool CMultiVMR9RenderEngine::retarget(NerlaWindow target) {
    // A window lost and not remade by Render is made again here first.
    if (!window_ && !createWindow()) {
        return false;
    }
    if (!window_->setTarget(static_cast<Window>(target))) {
        GST_INFO("mixing window 0x%lx is not a window", static_cast<unsigned long>(target));
        // Render skips a target equal to refused_, so the same non-window is not retried every
        // pass.
        refused_ = target;
        return false;
    }
    target_ = target;
    refused_ = 0;
    mixer_.FitUnplaced(window_->width(), window_->height());
    // One surface is made per window and kept across retargets, since the window id stays the
    // same.
    if (!surface_) {
        surface_ = EglWindowSurface::create(gl_->drawing(), window_->id());
    }
    return surface_ != nullptr;
}

bool CMultiVMR9RenderEngine::Render(Clock::time_point now, NerlaWindow target) {
    // False only when the pacing is not due; every other outcome counts as a pass and answers
    // true.
    if (!pacing_.due(now)) {
        return false;
    }
    // The pass is recorded before anything else, so a pass that draws nothing still advances the
    // pacing.
    pacing_.rendered(now);
    if (lost_) {
        // A new window of our own; the target is looked for again.
        if (gl_->isCurrent()) {
            eglMakeCurrent(gl_->drawing().display(), EGL_NO_SURFACE, EGL_NO_SURFACE,
                           EGL_NO_CONTEXT);
        }
        surface_.reset();
        window_.reset();
        target_ = 0;
        refused_ = 0;
        lost_ = false;
        // If this fails, window_ stays null and retarget tries again on a later pass.
        createWindow();
    }
    // A null target, the current one, or the one already refused leaves the window where it is.
    if (target && target != target_ && target != refused_) {
        retarget(target);
    }
    // Without a surface, a target or a bound context nothing is drawn, though the pass still
    // counts.
    if (!surface_ || !target_ || !bind()) {
        return true;
    }
    if (owner_) {
        owner_->uploadPending();
    }
    draw();
    const EGLint error = surface_->swap();
    if (error != EGL_SUCCESS) {
        GST_WARNING("mixer present failed: 0x%x", error);
        // These errors mean the window or the context is gone, so the next pass rebuilds the
        // window; other errors only skip this picture.
        if (error == EGL_BAD_SURFACE || error == EGL_BAD_NATIVE_WINDOW ||
            error == EGL_CONTEXT_LOST) {
            lost_ = true;
        }
        return true;
    }
    // Only successful swaps are counted.
    ++presented_;
    return true;
}

void CMultiVMR9RenderEngine::draw() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window_->width(), window_->height());
    const uint32_t background = mixer_.backgroundColor();
    // The background is read as ARGB: 0xFF102030 gives red 16/255, green 32/255, blue 48/255 and
    // alpha 1.0.
    auto channel = [background](int shift) {
        return static_cast<float>((background >> shift) & 0xFFu) / 255.0f;
    };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClear(GL_COLOR_BUFFER_BIT);
    // Compose hands each stream's quad; streams with no uploaded frame (currentFrame null) are
    // skipped.
    mixer_.Compose([this](MixStreamId id, const std::array<MixVertex, 4>& quad) {
        if (const FramePlanes* frame = owner_ ? owner_->currentFrame(id) : nullptr) {
            program_->draw(*frame, quad);
        }
    });
    ui_.Render();
    glDisable(GL_BLEND);
}

}  // namespace nerla
