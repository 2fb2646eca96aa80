#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Bitmap.h"
#include "platform/ui/Font.h"
#include "platform/ui/Rect.h"

namespace sky {

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
/// What keeps a text readable over a busy sky.
enum class TextEffect { None, Outline, Shadow };

/// How a run of text looks. Sizes are pixels.
struct TextLook {
    float size = 32;
    glm::vec4 color{1, 1, 1, 1};
    TextAlign align = TextAlign::MiddleCenter;
    FontStyle style = FontStyle::Regular;
    TextEffect effect = TextEffect::None;
    glm::vec4 effectColor{0, 0, 0, 0.6f};
    float effectSize = 2;  ///< outline thickness or shadow drop, pixels
    bool wrap = true;      ///< break lines at spaces to fit the box's width
    float lineSpacing = 1;
};

/// One corner of a 2D triangle. `shape` and `params` tell the shader what to draw:
/// params.x = 0 textured, 1 distance-field text (y edge, z softness), 2 rounded rectangle (y corner
/// radius, z edge softness; shape.xy = offset from the centre, shape.zw = half size).
struct Vertex2D {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec4 shape;
    glm::vec4 params;
};

/// What the triangles of a batch are, so that each is drawn by a shader that does only its own work.
enum class DrawKind : std::uint8_t {
    Image,  ///< textured quads
    Text,   ///< distance-field glyphs
    Shape,  ///< the edges of rounded rectangles, worked out per pixel
    Fill    ///< plain colour (and the insides of rounded rectangles)
};

/// A run of triangles of one kind that share one texture.
struct DrawBatch {
    const Bitmap* texture;
    std::uint32_t firstIndex;
    std::uint32_t indexCount;
    DrawKind kind;
    bool opaque = false;  ///< plain fills that hide what lies under them: drawn without blending
};

/// Records 2D drawing in drawable pixels, origin bottom-left, later drawn in one go by the GL side (or
/// only kept, with no GL). What is recorded later is drawn on top.
class Painter {
public:
    /// One white pixel: plain shapes draw with it.
    static const Bitmap& white();

    void clear();

    /// Multiplies the alpha of everything recorded from now on (a canvas group's opacity).
    float opacity = 1;
    /// False for a picture nothing ever draws (a headless run): texts are still recorded (`texts()`), but their
    /// glyphs are neither laid out nor made into quads, and no font is loaded for them.
    bool glyphQuads = true;

    void fillRect(const Rect& r, glm::vec4 color);
    /// A rounded rectangle with a vertical gradient (top colour to bottom colour); softness blurs the
    /// edge (a soft shadow) and is in pixels.
    void roundedRect(const Rect& r, float radius, glm::vec4 top, glm::vec4 bottom, float softness = 1);
    void roundedRect(const Rect& r, float radius, glm::vec4 color) { roundedRect(r, radius, color, color); }
    void circle(glm::vec2 center, float radius, glm::vec4 color) {
        roundedRect({center.x - radius, center.y - radius, 2 * radius, 2 * radius}, radius, color);
    }
    /// A ring of the given thickness inside the circle's radius.
    void ring(glm::vec2 center, float radius, float thickness, glm::vec4 color);
    void image(const Rect& r, const Bitmap& texture, glm::vec4 tint = {1, 1, 1, 1}, const Rect& uv = {0, 0, 1, 1});
    /// Text laid out inside box by look.align.
    void text(std::string_view utf8, const Rect& box, const TextLook& look);

    /// Size in pixels that text takes when laid out in a box of this width (0: no wrapping).
    static glm::vec2 measure(std::string_view utf8, const TextLook& look, float maxWidth = 0);

    const std::vector<Vertex2D>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<DrawBatch>& batches() const { return batches_; }
    /// Records of text drawn, for tests and the automation driver: the words and where they went.
    struct TextRecord {
        std::string text;
        Rect box;
        glm::vec4 color;
        float size;
    };
    const std::vector<TextRecord>& texts() const { return texts_; }

private:
    void quad(const Bitmap& t, glm::vec2 a, glm::vec2 b, glm::vec2 uva, glm::vec2 uvb, glm::vec4 colA, glm::vec4 colB,
              glm::vec4 shapeA, glm::vec4 shapeB, glm::vec4 params);
    void glyphs(std::string_view utf8, const Rect& box, const TextLook& look, glm::vec2 offset, glm::vec4 color,
                float edge, float softness);

    std::vector<Vertex2D> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<DrawBatch> batches_;
    std::vector<TextRecord> texts_;
};

}  // namespace sky
