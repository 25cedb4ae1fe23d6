/*
 * Binds a context for one scope; the destructor restores the thread's earlier binding only when
 * the constructor actually switched contexts.
 */
#include "video/gl/current_context.h"

namespace nerla {

ScopedCurrent::ScopedCurrent(const EglContext& context)
    : previousDisplay_(eglGetCurrentDisplay()),
      previousContext_(eglGetCurrentContext()),
      previousDraw_(eglGetCurrentSurface(EGL_DRAW)),
      previousRead_(eglGetCurrentSurface(EGL_READ)) {
    // Already current here: succeed without switching, so the destructor leaves the binding alone.
    if (previousContext_ == context.handle()) {
        ok_ = true;
        return;
    }
    ok_ = context.makeCurrent();
    switched_ = ok_;
}

ScopedCurrent::~ScopedCurrent() {
    if (!switched_) {
        return;
    }
    if (previousContext_ != EGL_NO_CONTEXT) {
        eglMakeCurrent(previousDisplay_, previousDraw_, previousRead_, previousContext_);
    } else {
        // With no earlier context to restore, unbind before releasing the thread's state.
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglReleaseThread();
    }
}

}  // namespace nerla
