#pragma once
#include "platform/render/Gl.h"
#include "platform/render/Shader.h"
#include "platform/ui/QuadCuller.h"

namespace sky {

class Painter;
class TextureCache;

/// Draws what a Painter recorded: textured quads, distance-field glyphs and rounded rectangles worked out per
/// pixel, each kind with a shader of its own. Made and used only while a GL context is current.
class UiGl {
public:
    UiGl();
    ~UiGl();
    UiGl(const UiGl&) = delete;
    UiGl& operator=(const UiGl&) = delete;

    /// width, height: the drawable in pixels.
    void draw(const Painter& painter, int width, int height, TextureCache& textures);

private:
    static constexpr int kKinds = 4;  ///< one program for each DrawKind, in its order
    struct Program {
        Shader shader;
        GLint screen = -1, texture = -1;
    };
    Program programs_[kKinds];
    QuadCuller culler_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    bool broken_ = false;
};

}  // namespace sky
