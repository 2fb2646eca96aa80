#include "platform/render/Gl.h"

#include <cstdio>
#include <string>

#include "platform/engine/Log.h"

namespace sky::gl {

bool check(std::string_view where) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) return true;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(e));
    logError("OpenGL error " + std::string(code) + " while " + std::string(where));
    // Drain the rest so that the next check reports only its own.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return false;
}

}  // namespace sky::gl
