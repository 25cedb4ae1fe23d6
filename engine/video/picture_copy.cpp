#include "video/picture_copy.h"

#include "frame/log.h"
#include "video/program_builder.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

constexpr char kVertex[] = R"(#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;
out vec2 at;

void main() {
    at = texcoord;
    gl_Position = vec4(position, 1.0);
}
)";

constexpr char kFragment[] = R"(#version 300 es
precision mediump float;
uniform mediump sampler2D picture;
in vec2 at;
out vec4 color;

void main() {
    color = texture(picture, at);
}
)";

}  // namespace

bool PictureCopy::prepare(const uint8_t* rgba, int width, int height) {
    if (failed_ || !rgba || width <= 0 || height <= 0) {
        return false;
    }
    if (!program_) {
        BuiltProgram built = buildProgram({kVertex}, {kFragment});
        if (!built.program) {
            GST_WARNING("picture copy program: %s", built.log.c_str());
            failed_ = true;
            return false;
        }
        program_ = std::move(built.program);
        glUseProgram(program_.get());
        glUniform1i(glGetUniformLocation(program_.get(), "picture"), 0);
        sampler_ = GlSampler::create();
        glSamplerParameteri(sampler_.get(), GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler_.get(), GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler_.get(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(sampler_.get(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glActiveTexture(GL_TEXTURE0);
    if (!texture_ || width != width_ || height != height_) {
        texture_ = GlTexture::create();
        glBindTexture(GL_TEXTURE_2D, texture_.get());
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
        width_ = width;
        height_ = height;
    } else {
        glBindTexture(GL_TEXTURE_2D, texture_.get());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindSampler(0, sampler_.get());
    glUseProgram(program_.get());
    return true;
}

void PictureCopy::finish() const {
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindSampler(0, 0);
}

void PictureCopy::abandon() {
    program_.release();
    texture_.release();
    sampler_.release();
}

}  // namespace nerla
