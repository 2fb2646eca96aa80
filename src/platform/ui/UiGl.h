#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/Shader.h"
#include "platform/ui/QuadCuller.h"
#include "platform/ui/UiLayer.h"

namespace sky {

class Painter;
class TextureCache;

/// Draws what a Painter recorded: textured quads, distance-field glyphs and rounded rectangles worked out per
/// pixel, and plain fills. A drawing that stays the same from frame to frame is kept in a
/// picture (UiLayer) and only laid over the later frames. Made and used only while a GL context is current.
class UiGl {
public:
    UiGl();
    ~UiGl();
    UiGl(const UiGl&) = delete;
    UiGl& operator=(const UiGl&) = delete;

    /// Kept pictures, one for each caller that draws every frame (the interface's render phases).
    static constexpr int kPictures = 4;
    /// A drawing whose box covers less than this share of the screen (a banner, a toast) is drawn straight every
    /// frame and keeps no picture: it costs little to draw again, and a picture takes as much memory as the
    /// screen (3.5 MB at 1280 x 720).
    static constexpr float kLeastKeptShare = 0.125f;
    /// width, height: the drawable in pixels. With a `picture` in [0, kPictures), a drawing the same as the one
    /// drawn with that picture the frame before is laid over the screen from it rather than drawn again.
    void draw(const Painter& painter, int width, int height, TextureCache& textures, int picture = -1);
    /// True when the last draw laid a kept picture over the screen instead of drawing (for tests).
    bool drewFromPicture() const { return fromPicture_; }

private:
    void drawBatches(TextureCache& textures, std::span<const DrawBatch> batches);
    /// Lays the picture over the screen where cover says, with the programs set up for this frame's screen.
    void composite(const UiLayer::Cover& cover, GLuint picture);
    /// The quads of the drawing that reach into each of layer's changed boxes, into partIndices_ and partBatches_.
    void gatherChanged(const UiLayer& layer);
    /// Draws them box by box with the scissor: onto the screen, or repainting the picture.
    void drawChanged(UiLayer& layer, TextureCache& textures, bool intoPicture);
    void upload(const std::vector<Vertex2D>& vertices, const std::vector<std::uint32_t>& indices);

    /// Images (and the kept picture laid over the screen), text and rounded shapes, plain fills.
    static constexpr int kPrograms = 3;
    static constexpr int programIndex(DrawKind kind) {
        return kind == DrawKind::Image ? 0 : kind == DrawKind::Fill ? 2 : 1;
    }
    struct Program {
        Shader shader;
        GLint screen = -1, texture = -1, uvScale = -1;
    };
    Program& programOf(DrawKind kind) { return programs_[programIndex(kind)]; }
    Program programs_[kPrograms];
    /// One culler for each picture and one for drawings without: a culler keeps what it worked out for a drawing
    /// given again, and each caller gives its own drawing every frame. culler_ is the one of the current draw.
    QuadCuller cullers_[kPictures + 1];
    QuadCuller* culler_ = &cullers_[kPictures];
    UiLayer layers_[kPictures];
    /// A repaint's quads, box after box: their indices, batches, and where each box's batches end.
    std::vector<std::uint32_t> partIndices_;
    std::vector<DrawBatch> partBatches_;
    std::vector<std::size_t> partEnds_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    bool broken_ = false;
    bool fromPicture_ = false;
    /// The v scale the text program holds this frame: each font's atlas is as tall as its glyphs need yet.
    float textRowScale_ = 1;
};

}  // namespace sky
