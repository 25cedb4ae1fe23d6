// Makes a context current for a scope and restores what the thread had before.
// A thread that had none (a streaming thread lent by GStreamer) gets EGL's
// per-thread state released again: libglvnd frees every thread's state when
// it is unloaded at exit, so a pool thread ending after that would free its
// own a second time.
#pragma once

#include <EGL/egl.h>

#include "video/gl/egl_context.h"

namespace nerla {

class ScopedCurrent {
  public:
    explicit ScopedCurrent(const EglContext& context);
    ~ScopedCurrent();
    ScopedCurrent(const ScopedCurrent&) = delete;
    ScopedCurrent& operator=(const ScopedCurrent&) = delete;

    // False when the context could not be bound (it is current on another thread).
    bool ok() const { return ok_; }

  private:
    EGLDisplay previousDisplay_;
    EGLContext previousContext_;
    EGLSurface previousDraw_;
    EGLSurface previousRead_;
    bool switched_ = false;
    bool ok_ = false;
};

}  // namespace nerla
