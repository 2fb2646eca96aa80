#pragma once
#include "platform/render/Gl.h"
#include "platform/render/Shader.h"

namespace sky {

class Painter;
class TextureCache;

/// Draws what a Painter recorded with one shader: textured quads, distance-field glyphs and rounded
/// rectangles worked out per pixel. Made and used only while a GL context is current.
class UiGl {
public:
    UiGl();
    ~UiGl();
    UiGl(const UiGl&) = delete;
    UiGl& operator=(const UiGl&) = delete;

    /// width, height: the drawable in pixels.
    void draw(const Painter& painter, int width, int height, TextureCache& textures);

private:
    Shader shader_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLint screenUniform_ = -1, textureUniform_ = -1;
    bool broken_ = false;
};

}  // namespace sky
