// Extensions of the current GL ES context.
#pragma once

namespace nerla {

// Needs a current context.
bool hasGlExtension(const char* name);

// BGRA textures (GL_EXT_texture_format_BGRA8888): the order Mesa's software
// rasterizer keeps its window buffers in, so copies between them are row copies.
bool hasBgraTextures();

}  // namespace nerla
