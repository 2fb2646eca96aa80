#include <gtest/gtest.h>

#include <cstring>
#include <glm/glm.hpp>
#include <vector>

#include "platform/ui/QuadCuller.h"

namespace sky {
namespace {

/// One layer a screen point gets: what draws it and the attributes it has there.
struct Layer {
    DrawKind kind;
    const Bitmap* texture;
    bool opaque;
    glm::vec4 color, shape;
    glm::vec2 uv;
};

/// The layers, bottom first, that the quads of these lists put on point p (a pixel centre).
std::vector<Layer> layersAt(const std::vector<Vertex2D>& v, const std::vector<std::uint32_t>& idx,
                            const std::vector<DrawBatch>& batches, glm::vec2 p) {
    std::vector<Layer> out;
    for (const DrawBatch& b : batches)
        for (std::uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6) {
            const Vertex2D* c = &v[idx[i]];
            const glm::vec2 lo = glm::min(c[0].pos, c[2].pos), hi = glm::max(c[0].pos, c[2].pos);
            if (p.x < lo.x || p.x >= hi.x || p.y < lo.y || p.y >= hi.y) continue;
            const float tx = (p.x - c[0].pos.x) / (c[1].pos.x - c[0].pos.x);
            const float ty = (p.y - c[0].pos.y) / (c[3].pos.y - c[0].pos.y);
            auto lerp = [&](auto Vertex2D::*field) {
                return c[0].*field + (c[1].*field - c[0].*field) * tx + (c[3].*field - c[0].*field) * ty;
            };
            out.push_back(
                {b.kind, b.texture, b.opaque, lerp(&Vertex2D::color), lerp(&Vertex2D::shape), lerp(&Vertex2D::uv)});
        }
    return out;
}

/// A dimmed screen under a card: a badge and a picture partly under the card, a darkening gradient, a soft shadow, the
/// card's rim and gradient body, a sheen over it, and a strip that runs off the screen.
Painter dimmedCard(const Bitmap& picture, glm::vec4 badge = {0.1f, 0.1f, 0.3f, 0.9f}) {
    Painter p;
    p.roundedRect({10, 150, 120, 40}, 20, badge);
    p.image({90, 120, 80, 60}, picture);
    p.roundedRect({-50, -10, 400, 220}, 0, {0, 0, 0.2f, 0.7f}, {0, 0, 0, 0.5f});
    p.roundedRect(Rect{60, 30, 200, 140}.offset({0, -6}), 24, {0, 0, 0, 0.35f}, {0, 0, 0, 0.35f}, 18);
    p.roundedRect({60, 30, 200, 140}, 24, {1, 0.6f, 0.1f, 1});
    p.roundedRect({64, 34, 192, 132}, 20, {0.9f, 0.9f, 0.8f, 1}, {0.7f, 0.7f, 0.6f, 1});
    p.roundedRect({70, 100, 180, 60}, 16, {1, 1, 1, 0.1f}, {1, 1, 1, 0});
    p.fillRect({250, 20, 100, 160}, {0.2f, 0.8f, 0.2f, 1});
    return p;
}

// Every point of the screen shows the same layers, with the same colours, shapes and texture coordinates, as
// it would with nothing cut, from its topmost opaque fill up; the layers below that one are gone.
TEST(QuadCullerTest, EveryPointKeepsTheLayersThatShowAndLosesTheHiddenOnes) {
    const Bitmap picture(4, 4, {255, 255, 255, 128});
    const Painter painter = dimmedCard(picture);
    const glm::vec2 screen{320, 200};
    QuadCuller culler;
    culler.cull(painter, screen);
    int hiddenLayers = 0;
    for (float y = 0.5f; y < screen.y; y += 3)
        for (float x = 0.5f; x < screen.x; x += 3) {
            SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
            std::vector<Layer> before = layersAt(painter.vertices(), painter.indices(), painter.batches(), {x, y});
            const std::vector<Layer> after = layersAt(culler.vertices(), culler.indices(), culler.batches(), {x, y});
            std::size_t top = 0;
            for (std::size_t i = 0; i < before.size(); ++i)
                if (before[i].kind == DrawKind::Fill && before[i].color.a >= 1) top = i;
            hiddenLayers += static_cast<int>(top);
            before.erase(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(top));
            ASSERT_EQ(after.size(), before.size());
            for (std::size_t i = 0; i < after.size(); ++i) {
                EXPECT_EQ(after[i].kind, before[i].kind);
                EXPECT_EQ(after[i].texture, before[i].texture);
                EXPECT_EQ(after[i].opaque, before[i].kind == DrawKind::Fill && before[i].color.a >= 1);
                for (int k = 0; k < 4; ++k) {
                    EXPECT_NEAR(after[i].color[k], before[i].color[k], 1e-4f);
                    EXPECT_NEAR(after[i].shape[k], before[i].shape[k], 1e-3f);
                }
                EXPECT_NEAR(after[i].uv.x, before[i].uv.x, 1e-5f);
                EXPECT_NEAR(after[i].uv.y, before[i].uv.y, 1e-5f);
            }
        }
    EXPECT_GT(hiddenLayers, 0);
}

// What is cut never grows: the pieces cover no more than the quads did, nothing lies off the screen, and an
// uncovered quad on the screen comes through exactly as recorded.
TEST(QuadCullerTest, CutsOnlyWhatIsHiddenOrOffTheScreen) {
    const Bitmap picture(4, 4, {255, 255, 255, 255});
    const Painter painter = dimmedCard(picture);
    QuadCuller culler;
    culler.cull(painter, {320, 200});
    auto area = [](const std::vector<Vertex2D>& v) {
        float sum = 0;
        for (std::size_t i = 0; i + 3 < v.size(); i += 4)
            sum += std::abs((v[i + 2].pos.x - v[i].pos.x) * (v[i + 2].pos.y - v[i].pos.y));
        return sum;
    };
    // The dimmer alone loses the card's plain middle and its part off the screen.
    EXPECT_LT(area(culler.vertices()), area(painter.vertices()) - 100 * 200);
    for (const Vertex2D& v : culler.vertices()) {
        EXPECT_GE(v.pos.x, 0);
        EXPECT_LE(v.pos.x, 320);
        EXPECT_GE(v.pos.y, 0);
        EXPECT_LE(v.pos.y, 200);
    }
    // The badge in the corner is under nothing opaque: its first piece is its first quad, bit for bit.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(culler.vertices()[k].pos, painter.vertices()[k].pos);
        EXPECT_EQ(culler.vertices()[k].color, painter.vertices()[k].color);
        EXPECT_EQ(culler.vertices()[k].shape, painter.vertices()[k].shape);
    }

    Painter offScreen;
    offScreen.fillRect({-100, -100, 50, 50}, {1, 1, 1, 1});
    offScreen.fillRect({400, 10, 50, 50}, {1, 1, 1, 0.5f});
    culler.cull(offScreen, {320, 200});
    EXPECT_TRUE(culler.indices().empty());
    EXPECT_TRUE(culler.batches().empty());
}

// A culler given one drawing after another works out each as a fresh one would: a drawing the same as the last keeps
// its result, and any change (a moved card, a recoloured sheen, another picture, a larger screen) is worked out anew.
TEST(QuadCullerTest, EachDrawingComesOutAsAFreshCullerMakesIt) {
    const Bitmap picture(4, 4, {255, 255, 255, 255});
    const Bitmap other(4, 4, {0, 0, 0, 255});
    struct Case {
        const char* what;
        Painter next;
        glm::vec2 screen{320, 200};
    };
    Painter covered = dimmedCard(picture);
    covered.fillRect({40, 40, 200, 120}, {0.3f, 0.3f, 0.3f, 1});
    const Case cases[] = {
        {"the same drawing again", dimmedCard(picture)},
        {"the badge recoloured", dimmedCard(picture, {0.8f, 0.1f, 0.1f, 0.9f})},
        {"another picture in the same place", dimmedCard(other)},
        {"an opaque card over it all", covered},
        {"a larger screen", dimmedCard(picture), {640, 400}},
    };
    QuadCuller kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kept.cull(dimmedCard(picture), {320, 200});
        kept.cull(c.next, c.screen);
        QuadCuller fresh;
        fresh.cull(c.next, c.screen);
        ASSERT_EQ(kept.vertices().size(), fresh.vertices().size());
        EXPECT_EQ(
            std::memcmp(kept.vertices().data(), fresh.vertices().data(), kept.vertices().size() * sizeof(Vertex2D)), 0);
        EXPECT_EQ(kept.indices(), fresh.indices());
        ASSERT_EQ(kept.batches().size(), fresh.batches().size());
        for (std::size_t i = 0; i < kept.batches().size(); ++i) {
            EXPECT_EQ(kept.batches()[i].texture, fresh.batches()[i].texture);
            EXPECT_EQ(kept.batches()[i].firstIndex, fresh.batches()[i].firstIndex);
            EXPECT_EQ(kept.batches()[i].indexCount, fresh.batches()[i].indexCount);
            EXPECT_EQ(kept.batches()[i].kind, fresh.batches()[i].kind);
            EXPECT_EQ(kept.batches()[i].opaque, fresh.batches()[i].opaque);
        }
    }
}

// Batches that overlap nothing drawn between them and an earlier batch of their kind join it; where they do overlap,
// every point still gets its layers in painter's order.
TEST(QuadCullerTest, JoinsBatchesOfAKindWhereNothingBetweenThemOverlaps) {
    const Bitmap picture(4, 4, {255, 255, 255, 255});
    struct Case {
        const char* what;
        std::vector<Rect> buttons;  ///< each a see-through fill with a picture on it
        std::size_t batches;
        bool sheen = false;  ///< each button's picture has a see-through fill over its upper half too
    };
    const Case cases[] = {
        {"a row of buttons apart", {{10, 10, 60, 30}, {80, 10, 60, 30}, {150, 10, 60, 30}}, 2},
        {"buttons that only touch", {{10, 10, 60, 30}, {70, 10, 60, 30}}, 2},
        {"the second button over the first one's picture", {{10, 10, 60, 30}, {40, 20, 60, 30}}, 4},
        {"two apart, the third over both", {{10, 10, 60, 30}, {80, 10, 60, 30}, {40, 20, 80, 30}}, 4},
        {"a row of buttons apart, each with a sheen", {{10, 10, 60, 30}, {80, 10, 60, 30}, {150, 10, 60, 30}}, 3, true},
        {"with a sheen, two apart and the third over both",
         {{10, 10, 60, 30}, {80, 10, 60, 30}, {40, 20, 80, 30}},
         5,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Painter painter;
        for (const Rect& r : c.buttons) {
            painter.fillRect(r, {0.2f, 0.4f, 0.9f, 0.8f});
            painter.image({r.x + 5, r.y + 5, r.width - 10, r.height - 10}, picture, {1, 1, 1, 0.7f});
            if (c.sheen)
                painter.fillRect({r.x + 5, r.y + r.height / 2, r.width - 10, r.height / 2 - 5}, {1, 1, 1, 0.2f});
        }
        QuadCuller culler;
        culler.cull(painter, {320, 200});
        EXPECT_EQ(culler.batches().size(), c.batches);
        std::uint32_t next = 0;
        for (const DrawBatch& b : culler.batches()) {
            EXPECT_EQ(b.firstIndex, next);
            next += b.indexCount;
        }
        EXPECT_EQ(next, culler.indices().size());
        for (float y = 0.5f; y < 200; y += 2)
            for (float x = 0.5f; x < 320; x += 2) {
                const auto before = layersAt(painter.vertices(), painter.indices(), painter.batches(), {x, y});
                const auto after = layersAt(culler.vertices(), culler.indices(), culler.batches(), {x, y});
                ASSERT_EQ(after.size(), before.size()) << x << ", " << y;
                for (std::size_t i = 0; i < after.size(); ++i) {
                    EXPECT_EQ(after[i].kind, before[i].kind) << x << ", " << y;
                    EXPECT_EQ(after[i].color, before[i].color) << x << ", " << y;
                }
            }
    }
}

}  // namespace
}  // namespace sky
