#pragma once
// The OpenGL entry points the renderer uses: 3.3 core, with nothing beyond what GLSL ES 3.00 / GLES 3.0
// also offer, so a web or Android backend can provide the same functions.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string_view>

namespace sky::gl {

/// Reads the GL error flag; on an error writes one log line naming `where` and returns false.
bool check(std::string_view where);

}  // namespace sky::gl
