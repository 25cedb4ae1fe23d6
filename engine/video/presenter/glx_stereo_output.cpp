/*
 * Shows the device surface through a quad-buffered stereo GLX context, using the fixed-function
 * pipeline. stereoVisual and create both pick the same first stereo configuration, so a window
 * made with stereoVisual's visual matches the context that create binds to it. upload keeps one
 * BGRA texture sized to the last surface. present draws one eye's rectangle of that texture into
 * each back buffer and swaps, and readSurface reads the texture back. Every GL step first makes
 * the context current through bind, and the destructor needs it too before deleting the texture.
 */
#include "video/presenter/glx_stereo_output.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

// The first double-buffered stereo RGB window configuration; null for none.
GLXFBConfig stereoConfig(Display* display) {
    int errorBase = 0;
    int eventBase = 0;
    // glXChooseFBConfig needs GLX on the server, so without a display or without GLX no
    // configuration is sought.
    if (!display || !glXQueryExtension(display, &errorBase, &eventBase)) {
        return nullptr;
    }
    // Key/value pairs ended by None. Only configurations matching every pair come back: RGBA
    // rendering to windows, double-buffered, stereo, with 8 bits each for red, green and blue.
    const int attributes[] = {GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_DOUBLEBUFFER,
                              True,
                              GLX_STEREO,
                              True,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs) {
        return nullptr;
    }
    // Only the first configuration in glXChooseFBConfig's order is kept. The array is freed, but
    // the handle taken from it stays usable.
    GLXFBConfig config = count > 0 ? configs[0] : nullptr;
    XFree(configs);
    return config;
}

}  // namespace

struct GlxStereoOutput::Context {
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;
};

VisualID GlxStereoOutput::stereoVisual(Display* display) {
    GLXFBConfig config = stereoConfig(display);
    if (!config) {
        return 0;
    }
    // Only the visual ID goes back to the caller, so the XVisualInfo allocation can be freed here.
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (!visual) {
        return 0;
    }
    const VisualID id = visual->visualid;
    XFree(visual);
    return id;
}

GlxStereoOutput::GlxStereoOutput(std::unique_ptr<Context> context) : context_(std::move(context)) {}

std::unique_ptr<GlxStereoOutput> GlxStereoOutput::create(Display* display, Window window) {
    GLXFBConfig config = stereoConfig(display);
    if (!config || !window) {
        return nullptr;
    }
    auto context = std::make_unique<Context>();
    context->display = display;
    context->window = window;
    // Direct rendering is asked for, with no context sharing objects with this one.
    context->context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!context->context) {
        GST_WARNING("no stereo GLX context");
        return nullptr;
    }
    std::unique_ptr<GlxStereoOutput> output(new GlxStereoOutput(std::move(context)));
    // When binding fails, the output's destructor still releases and destroys the new context.
    if (!output->bind()) {
        return nullptr;
    }
    GST_INFO("3D Vision surface shown through a quad-buffered stereo visual");
    return output;
}

GlxStereoOutput::~GlxStereoOutput() {
    // Texture names belong to the context, so it must be current to delete one. When it cannot be
    // bound, the texture is left.
    if (bind() && texture_) {
        glDeleteTextures(1, &texture_);
    }
    glXMakeContextCurrent(context_->display, None, None, nullptr);
    glXDestroyContext(context_->display, context_->context);
}

unsigned long GlxStereoOutput::contextWindow() const {
    return context_->window;
}

bool GlxStereoOutput::bind() {
    // The rebind is skipped when this context is already current on the calling thread.
    if (glXGetCurrentContext() == context_->context) {
        return true;
    }
    if (!glXMakeContextCurrent(context_->display, context_->window, context_->window,
                               context_->context)) {
        GST_WARNING("stereo GLX context cannot be bound");
        return false;
    }
    return true;
}

bool GlxStereoOutput::upload(const StereoSurface& surface) {
    if (surface.empty() || !bind()) {
        return false;
    }
    if (!texture_) {
        glGenTextures(1, &texture_);
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    // BGRA rows are always a multiple of four bytes, so this alignment fits any width with no row
    // padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Storage is reallocated, and filtering and clamping set, only when the size changes. A second
    // 1920 x 1080 surface after a first one only replaces the pixels.
    if (width_ != surface.width() || height_ != surface.height()) {
        width_ = surface.width();
        height_ = surface.height();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // The surface's last row comes through its own pointer, so the rows above it go in one call
    // and the last row in a second. For a height of 1081, rows 0..1079 come from body() and row
    // 1080 from lastRow(). For a height of 1, only the second call runs.
    if (height_ > 1) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_ - 1, GL_BGRA, GL_UNSIGNED_BYTE,
                        surface.body());
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height_ - 1, width_, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                    surface.lastRow());
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

bool GlxStereoOutput::present(int width, int height, const std::array<int, 4>& area,
                              const EyePair& eyes) {
    if (!texture_ || !bind()) {
        return false;
    }
    // Fixed-function state is set on every present: no blending or depth test, texels replace the
    // vertex colour, and identity matrices make the quad's -1..1 corners fill the viewport.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, texture_);
    const struct {
        GLenum buffer;
        const EyeRect& eye;
    } buffers[] = {{GL_BACK_LEFT, eyes.left}, {GL_BACK_RIGHT, eyes.right}};
    // Each back buffer is cleared to black across the whole window, then the viewport narrows to
    // `area` for the picture.
    for (const auto& [buffer, eye] : buffers) {
        glDrawBuffer(buffer);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(area[0], area[1], area[2], area[3]);
        // Texture row 0 is the surface's top row.
        const float s0 = static_cast<float>(eye.x) / static_cast<float>(width_);
        const float s1 = static_cast<float>(eye.x + eye.width) / static_cast<float>(width_);
        const float t0 = static_cast<float>(eye.y) / static_cast<float>(height_);
        const float t1 = static_cast<float>(eye.y + eye.height) / static_cast<float>(height_);
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(s0, t1);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(s1, t1);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(s0, t0);
        glVertex2f(-1.0f, 1.0f);
        glTexCoord2f(s1, t0);
        glVertex2f(1.0f, 1.0f);
        glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // The draw buffer goes back to both back buffers before the swap, which shows left and right
    // together.
    glDrawBuffer(GL_BACK);
    glXSwapBuffers(context_->display, context_->window);
    return glGetError() == GL_NO_ERROR;
}

std::vector<uint8_t> GlxStereoOutput::readSurface() {
    if (!texture_ || !bind()) {
        return {};
    }
    // Rows of width_ * 4 bytes, packed tight because that size always meets the pack alignment of
    // 4.
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * 4 * static_cast<size_t>(height_));
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

}  // namespace nerla
