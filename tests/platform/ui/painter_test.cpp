#include "platform/ui/Painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>
#include <vector>

namespace sky {
namespace {

struct Piece {
    glm::vec2 min, max;
    DrawKind kind;
};

/// The quads a painter recorded, each with the kind of the batch it is in.
std::vector<Piece> pieces(const Painter& p) {
    std::vector<Piece> out;
    for (const DrawBatch& b : p.batches())
        for (std::uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6) {
            const std::uint32_t v = p.indices()[i];
            out.push_back({p.vertices()[v].pos, p.vertices()[v + 2].pos, b.kind});
        }
    return out;
}

float overlap(const Piece& a, const Piece& b) {
    const glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
    return std::max(0.0f, hi.x - lo.x) * std::max(0.0f, hi.y - lo.y);
}

// A rounded rectangle is cut into a plain middle and a rim worked out per pixel: the pieces cover its quad
// exactly once, the middle lies wholly inside the shape, and every corner keeps the colour of the gradient
// over the whole quad.
TEST(PainterTest, RoundedShapesAreCutIntoAPlainMiddleAndARimThatTileTheirQuad) {
    struct Case {
        Rect rect;
        float radius, softness;
        int plainPieces;
    };
    const Case cases[] = {
        {{10, 20, 200, 100}, 20, 2, 1},  // a card
        {{0, 0, 100, 100}, 50, 1, 1},    // a circle: the square inside it is plain
        {{0, 0, 300, 60}, 100, 18, 1},   // a soft shadow, its radius more than half its height
        {{5, 5, 12, 12}, 6, 1, 0},       // too small to be worth cutting
    };
    const glm::vec4 top{1, 0, 0, 1}, bottom{0, 0, 1, 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rect " << c.rect.width << "x" << c.rect.height << " radius " << c.radius);
        Painter p;
        p.roundedRect(c.rect, c.radius, top, bottom, c.softness);
        const Rect q = c.rect.inflated(c.softness);
        const std::vector<Piece> all = pieces(p);
        float area = 0;
        int plain = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            area += (all[i].max.x - all[i].min.x) * (all[i].max.y - all[i].min.y);
            for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_EQ(overlap(all[i], all[j]), 0) << i << " " << j;
            if (all[i].kind == DrawKind::Fill) {
                ++plain;
                // Inside the shape by half the softness at its corners: nothing there is see-through.
                const float r = std::min(c.radius, std::min(c.rect.width, c.rect.height) * 0.5f);
                const glm::vec2 centre = c.rect.center(), half = c.rect.size() * 0.5f;
                const glm::vec2 q = glm::abs(all[i].max - centre) - half + glm::vec2(r);
                const float distance = glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
                EXPECT_LE(distance, -c.softness * 0.5f + 1e-3f);
            } else {
                EXPECT_EQ(all[i].kind, DrawKind::Shape);
            }
        }
        EXPECT_EQ(plain, c.plainPieces);
        EXPECT_NEAR(area, q.width * q.height, 1e-2f);
        for (const Vertex2D& v : p.vertices()) {
            const glm::vec4 want = glm::mix(bottom, top, (v.pos.y - q.y) / q.height);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(v.color[k], want[k], 1e-5f);
        }
    }
}

// A square-cornered rectangle on whole pixels (a dimmed screen) is one plain fill of its own size, with the colours
// of its gradient; off whole pixels, or with a soft edge, it keeps its rim.
TEST(PainterTest, SquareCornersOnWholePixelsAreAPlainFill) {
    struct Case {
        Rect rect;
        float softness;
        bool plain;
    };
    const Case cases[] = {
        {{0, 0, 1280, 720}, 1, true},
        {{10.5f, 20, 200, 100}, 1, false},
        {{10, 20, 200, 100}, 4, false},
    };
    const glm::vec4 top{1, 0, 0, 1}, bottom{0, 0, 1, 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.rect.x << " softness " << c.softness);
        Painter p;
        p.roundedRect(c.rect, 0, top, bottom, c.softness);
        const std::vector<Piece> all = pieces(p);
        if (!c.plain) {
            EXPECT_GT(all.size(), 1u);
            continue;
        }
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].kind, DrawKind::Fill);
        EXPECT_EQ(all[0].min, c.rect.min());
        EXPECT_EQ(all[0].max, c.rect.max());
        // The gradient runs over the rim's quad, a pixel wider: each pixel keeps the colour it had with a rim.
        const Rect q = c.rect.inflated(c.softness);
        for (const Vertex2D& v : p.vertices()) {
            const glm::vec4 want = glm::mix(bottom, top, (v.pos.y - q.y) / q.height);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(v.color[k], want[k], 1e-5f);
        }
    }
}

// A picture nobody draws still records each text and where it went (the driver and tests read them), but makes
// no glyph quads; an outlined text records once, whatever its layers.
TEST(PainterTest, TextsAreRecordedWithGlyphQuadsOnlyForAPictureThatDraws) {
    TextLook look;
    look.effect = TextEffect::Outline;
    for (const bool quads : {true, false}) {
        Painter p;
        p.glyphQuads = quads;
        p.text("Level 1", {10, 20, 200, 40}, look);
        ASSERT_EQ(p.texts().size(), 1u) << quads;
        EXPECT_EQ(p.texts()[0].text, "Level 1");
        EXPECT_EQ(p.texts()[0].box.x, 10);
        EXPECT_EQ(p.vertices().empty(), !quads);
        EXPECT_EQ(p.batches().empty(), !quads);
    }
}

}  // namespace
}  // namespace sky
