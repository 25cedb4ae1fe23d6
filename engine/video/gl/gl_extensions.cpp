/*
 * Reports whether the current GL ES context lists an extension, going through the indexed
 * extension strings one by one.
 */
#include "video/gl/gl_extensions.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace nerla {

bool hasGlExtension(const char* name) {
    GLint count = 0;
    // If the query leaves count at 0, the loop does not run and the answer is false.
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        // Exact whole-string match, so a name that is a prefix of a longer extension does not
        // count.
        if (extension && std::strcmp(extension, name) == 0) {
            return true;
        }
    }
    return false;
}

bool hasBgraTextures() {
    return hasGlExtension("GL_EXT_texture_format_BGRA8888");
}

}  // namespace nerla
