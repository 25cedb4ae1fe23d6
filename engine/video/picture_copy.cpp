#include "video/picture_copy.h"

#include <GLES2/gl2ext.h>

#include "frame/log.h"
#include "video/gl/gl_extensions.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

bool PictureCopy::takesBgra() {
    if (bgra_ < 0) {
        bgra_ = hasBgraTextures() ? 1 : 0;
    }
    return bgra_ == 1;
}

void PictureCopy::allocate(int width, int height) {
    texture_ = GlTexture::create();
    glBindTexture(GL_TEXTURE_2D, texture_.get());
    // Unsized: BGRA has no sized format without EXT_texture_storage.
    const GLenum format = takesBgra() ? GL_BGRA_EXT : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    width_ = width;
    height_ = height;
}

PictureCopy::Rows PictureCopy::rowsOfDrawTarget() {
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    return drawFramebuffer == 0 ? Rows::TopFirst : Rows::BottomFirst;
}

bool PictureCopy::copy(const uint8_t* pixels, Rows rows, const std::array<int, 4>& viewport) {
    const auto [x, y, width, height] = viewport;
    if (failed_ || !pixels || width <= 0 || height <= 0) {
        return false;
    }
    // A blit cannot draw into a multisampled target, nor come from a texture
    // larger than GL takes: the view's program draws those.
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    if (samples > 0) {
        return false;
    }
    const bool sized = texture_ && width == width_ && height == height_;
    if (!sized) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        if (width > largest || height > largest) {
            return false;
        }
    }
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glActiveTexture(GL_TEXTURE0);
    if (sized) {
        glBindTexture(GL_TEXTURE_2D, texture_.get());
    } else {
        allocate(width, height);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, takesBgra() ? GL_BGRA_EXT : GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels);
    // Framebuffer objects stay in the context that made them, and the scene
    // lets its objects go from another one: this one lives for the copy.
    const GlFramebuffer source = GlFramebuffer::create();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.get());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.get(),
                           0);
    const GLenum status = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // The texture's first row is GL's bottom one.
        const int bottom = rows == Rows::TopFirst ? y + height : y;
        const int top = rows == Rows::TopFirst ? y : y + height;
        glBlitFramebuffer(0, 0, width, height, x, bottom, x + width, top, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    } else {
        // Reading BGRA textures is not promised by every GL: RGBA from the
        // next picture on (this one is already in BGRA).
        GST_WARNING("picture copy framebuffer (%s) incomplete: 0x%x", takesBgra() ? "BGRA" : "RGBA",
                    status);
        failed_ = !takesBgra();
        bgra_ = 0;
        width_ = 0;
        height_ = 0;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    return complete;
}

void PictureCopy::abandon() {
    texture_.release();
    width_ = 0;
    height_ = 0;
}

}  // namespace nerla
