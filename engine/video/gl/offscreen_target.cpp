/*
 * Builds an offscreen framebuffer with one colour texture of a given size. It tries a BGRA texture
 * first when the extension is listed, and falls back to an immutable RGBA8 texture when the BGRA
 * attachment is not complete. bind and readPixels both work on the framebuffer binding of the
 * current context, and readPixels turns GL's bottom-up rows into top-down RGBA bytes.
 */
#include "video/gl/offscreen_target.h"

#include <algorithm>

#include <GLES2/gl2ext.h>

#include "frame/log.h"
#include "video/gl/gl_extensions.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

namespace {

// A colour texture attached to a new framebuffer; no framebuffer when GL does
// not draw into that format.
struct Attached {
    GlFramebuffer framebuffer;
    GlTexture colour;
};

std::optional<Attached> attach(bool bgra, int width, int height) {
    GlTexture colour = GlTexture::create();
    // The texture's contents are left undefined (null data) until something draws into it.
    glBindTexture(GL_TEXTURE_2D, colour.get());
    if (bgra) {
        // Unsized: BGRA has no sized format without EXT_texture_storage.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                     nullptr);
    } else {
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    }
    // Without a mipmap-free min filter and a max level of 0, the single-level texture would count
    // as incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);

    GlFramebuffer framebuffer = GlFramebuffer::create();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.get(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The default framebuffer is bound again, so making a target leaves that binding as it found
    // it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        GST_DEBUG("%s offscreen target %dx%d incomplete: 0x%x", bgra ? "BGRA" : "RGBA", width,
                  height, status);
        // The texture and framebuffer created above are not handed out on this path.
        return std::nullopt;
    }
    return Attached{std::move(framebuffer), std::move(colour)};
}

}  // namespace

std::optional<OffscreenTarget> OffscreenTarget::create(int width, int height) {
    // Sizes of zero or less are refused before any GL object is made.
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // Drawing into BGRA textures is not promised by every GL.
    std::optional<Attached> attached;
    if (hasBgraTextures()) {
        attached = attach(true, width, height);
    }
    // Reached when BGRA is not listed, or when its attachment was incomplete.
    if (!attached) {
        attached = attach(false, width, height);
    }
    if (!attached) {
        GST_WARNING("offscreen target %dx%d incomplete", width, height);
        return std::nullopt;
    }
    return OffscreenTarget(std::move(attached->framebuffer), std::move(attached->colour), width,
                           height);
}

void OffscreenTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
    // The viewport covers the whole target, because GL does not change it when the framebuffer
    // binding changes.
    glViewport(0, 0, width_, height_);
}

std::vector<uint8_t> OffscreenTarget::readPixels() const {
    // Four bytes per pixel. With pack alignment 1, rows are tightly packed; for example, width 5
    // gives a stride of 20, not rounded up.
    const size_t stride = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> bottomUp(stride * height_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
    // This pack alignment stays set on the context after the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_RGBA with unsigned bytes is asked for, so the bytes come out in RGBA order even when the
    // texture is BGRA.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    // GL's row 0 is the bottom one. With height 3, output row 0 takes source row 2 and output row
    // 2 takes source row 0.
    for (int row = 0; row < height_; ++row) {
        std::copy_n(bottomUp.begin() + stride * (height_ - 1 - row), stride,
                    topDown.begin() + stride * row);
    }
    return topDown;
}

}  // namespace nerla
