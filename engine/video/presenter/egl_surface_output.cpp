/*
 * Shows the stereo surface through GL ES 3. upload copies the surface into an RGBA8 texture
 * holding BGRA bytes, present draws that texture into a viewport area of a window surface and
 * swaps, and readSurface reads the texture back through a framebuffer. Each GL step calls bind()
 * first, which makes the device's context current with the window surface, or with the context's
 * default surface before showIn has made one. present fails until showIn has given the output a
 * window surface, and the shader program is built on the first present.
 */
#include "video/presenter/egl_surface_output.h"

#include "frame/log.h"
#include "video/program_builder.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

// A quad over the viewport from gl_VertexID (triangle strip of four),
// reading `sourceRect` (s0, t0, s1, t1; t 0 at the surface's top row).
constexpr std::string_view kVertexSource = R"(#version 300 es
uniform vec4 sourceRect;
out vec2 tex;

void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    tex = vec2(mix(sourceRect.x, sourceRect.z, corner.x), mix(sourceRect.w, sourceRect.y, corner.y));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texture holds B, G, R, A bytes as R, G, B, A.
constexpr std::string_view kFragmentSource = R"(#version 300 es
precision mediump float;
uniform sampler2D surface;
in vec2 tex;
out vec4 color;

void main() {
    color = vec4(texture(surface, tex).bgr, 1.0);
}
)";

}  // namespace

std::unique_ptr<EglSurfaceOutput> EglSurfaceOutput::create(std::shared_ptr<GlDevice> device) {
    if (!device) {
        return nullptr;
    }
    std::unique_ptr<EglSurfaceOutput> output(new EglSurfaceOutput(std::move(device)));
    // Null when the context cannot be made current.
    if (!output->bind()) {
        return nullptr;
    }
    return output;
}

bool EglSurfaceOutput::showIn(unsigned long window) {
    // Only the first call makes a surface; later calls just bind the existing one.
    if (!surface_) {
        surface_ = EglWindowSurface::create(device_->drawing(), window);
    }
    return surface_ != nullptr && bind();
}

EglSurfaceOutput::~EglSurfaceOutput() {
    const bool bound = bind();
    // Deleting GL names needs a current context. Without one, the device is retired and the
    // wrappers are released without deleting, leaving the names to go with the context, and the
    // resets below then have nothing to free.
    if (!bound) {
        // Nothing current: the names are only forgotten with the context.
        device_->retire();
        texture_.release();
        program_.release();
        readBack_.release();
    }
    texture_.reset();
    program_.reset();
    readBack_.reset();
    surface_.reset();
    eglMakeCurrent(device_->drawing().display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglSurfaceOutput::bind() {
    const EglContext& context = device_->drawing();
    const EGLSurface surface = surface_ ? surface_->handle() : context.defaultSurface();
    // Skips eglMakeCurrent when this context and surface are already current.
    if (eglGetCurrentContext() == context.handle() && eglGetCurrentSurface(EGL_DRAW) == surface) {
        return true;
    }
    if (!eglMakeCurrent(context.display(), surface, surface, context.handle())) {
        GST_WARNING("3D Vision context cannot be bound: 0x%x", eglGetError());
        return false;
    }
    return true;
}

bool EglSurfaceOutput::buildProgram() {
    // programFailed_ keeps a broken program from being rebuilt and logged on every frame.
    if (program_ || programFailed_) {
        return static_cast<bool>(program_);
    }
    BuiltProgram built = nerla::buildProgram({kVertexSource}, {kFragmentSource});
    if (!built.program) {
        GST_ERROR("3D Vision surface program does not build: %s", built.log.c_str());
        programFailed_ = true;
        return false;
    }
    program_ = std::move(built.program);
    glUseProgram(program_.get());
    // The sampler is set to unit 0 once, matching the glActiveTexture(GL_TEXTURE0) in present.
    glUniform1i(glGetUniformLocation(program_.get(), "surface"), 0);
    sourceRect_ = glGetUniformLocation(program_.get(), "sourceRect");
    glUseProgram(0);
    return true;
}

bool EglSurfaceOutput::upload(const StereoSurface& surface) {
    if (surface.empty() || !bind()) {
        return false;
    }
    // glTexStorage2D storage cannot change size, so a new size makes a new texture; readBack_ goes
    // because it is attached to the old one.
    if (!texture_ || width_ != surface.width() || height_ != surface.height()) {
        texture_ = GlTexture::create();
        glBindTexture(GL_TEXTURE_2D, texture_.get());
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, surface.width(), surface.height());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        width_ = surface.width();
        height_ = surface.height();
        readBack_.reset();
    } else {
        glBindTexture(GL_TEXTURE_2D, texture_.get());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The last row comes from lastRow() rather than body(), so it is written separately; a surface
    // 1 row high gets only that row.
    if (height_ > 1) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_ - 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        surface.body());
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height_ - 1, width_, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    surface.lastRow());
    glBindTexture(GL_TEXTURE_2D, 0);
    // One check covers every call since the bind.
    return glGetError() == GL_NO_ERROR;
}

bool EglSurfaceOutput::present(int width, int height, const std::array<int, 4>& area,
                               const EyePair& /*eyes*/) {
    // The eyes are not used here: the surface is drawn as it is.
    if (!texture_ || !surface_ || !bind() || !buildProgram()) {
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    // area is x, y, width, height. Bars are cleared only when the area leaves part of the window
    // uncovered; for example, (0, 60, 1920, 1080) in a 1920x1200 window has y > 0, so the window
    // is cleared first.
    if (area[0] > 0 || area[1] > 0 || area[2] < width || area[3] < height) {
        // Black bars: a software rasterizer pays for every pixel cleared.
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(area[0], area[1], area[2], area[3]);
    glUseProgram(program_.get());
    // Samples the whole texture.
    glUniform4f(sourceRect_, 0.0f, 0.0f, 1.0f, 1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_.get());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    const EGLint error = surface_->swap();
    if (error != EGL_SUCCESS) {
        GST_WARNING("3D Vision present failed: 0x%x", error);
        return false;
    }
    return true;
}

std::vector<uint8_t> EglSurfaceOutput::readSurface() {
    if (!texture_ || !bind()) {
        return {};
    }
    if (!readBack_) {
        // Made once per texture, since upload resets it whenever the texture is replaced.
        readBack_ = GlFramebuffer::create();
        glBindFramebuffer(GL_FRAMEBUFFER, readBack_.get());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.get(),
                               0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, readBack_.get());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return {};
    }
    // Texture row 0 is the surface's top row; the bytes come back as stored.
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * 4 * static_cast<size_t>(height_));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

}  // namespace nerla
