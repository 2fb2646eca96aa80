#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/Graphics.h"
#include "platform/render/TextureCache.h"
#include "platform/ui/Painter.h"
#include "platform/ui/QuadCuller.h"
#include "platform/ui/UiGl.h"
#include "platform/ui/UiLayer.h"
#include "support/GraphicsFixture.h"

namespace sky {
namespace {

constexpr int kW = 320, kH = 200;

/// Stripes of every colour under the interface, so that a square left out of the picture, or blended wrongly,
/// shows against them.
Painter stripes(float shift) {
    Painter p;
    for (int i = 0; i < 16; ++i)
        p.fillRect({i * 20.0f, 0, 20, kH}, {std::fmod(i * 0.37f + shift, 1.0f), i % 3 * 0.5f, i % 2 * 0.8f, 1});
    return p;
}

/// A modal card as the game draws one: a dimmed screen, a badge and a picture half under a card with a soft shadow,
/// a rim and a body, a sheen, a text with an outline, and a button along the bottom edge of the screen.
Painter card(const Bitmap& picture, glm::vec4 body = {0.9f, 0.9f, 0.8f, 1}) {
    Painter p;
    p.fillRect({0, 0, kW, kH}, {0, 0, 0.1f, 0.55f});
    p.roundedRect({10, 150, 120, 40}, 20, {0.1f, 0.1f, 0.3f, 0.9f});
    p.image({90, 120, 80, 60}, picture);
    p.roundedRect(Rect{60, 30, 200, 140}.offset({0, -6}), 24, {0, 0, 0, 0.35f}, {0, 0, 0, 0.35f}, 18);
    p.roundedRect({60, 30, 200, 140}, 24, {1, 0.6f, 0.1f, 1});
    p.roundedRect({64, 34, 192, 132}, 20, body, body * 0.8f);
    p.roundedRect({70, 100, 180, 60}, 16, {1, 1, 1, 0.1f}, {1, 1, 1, 0});
    TextLook look;
    look.size = 28;
    look.effect = TextEffect::Outline;
    p.text("Kept", {60, 90, 200, 60}, look);
    p.roundedRect({250, -10, 80, 40}, 12, {0.2f, 0.8f, 0.2f, 1});
    return p;
}

/// What changes from frame to frame in a fight: a bar's fill and colour, a badge that moves, a mark under a
/// translucent glass, over a still card and a text.
struct Hud {
    float bar = 120;
    glm::vec4 barColor{0.2f, 0.9f, 0.2f, 1};
    glm::vec2 badge{20, 20};
    glm::vec4 mark{0.9f, 0.2f, 0.6f, 1};
    int dots = 2;  ///< a counter's digits: small quads in a row along the bottom right
};

Painter hud(const Hud& h) {
    Painter p;
    p.roundedRect({60, 40, 200, 120}, 18, {0.9f, 0.9f, 0.8f, 0.8f});
    TextLook look;
    look.size = 24;
    look.effect = TextEffect::Outline;
    p.text("Fight", {60, 90, 200, 60}, look);
    p.roundedRect({10, 170, 130, 20}, 8, {0.1f, 0.1f, 0.1f, 0.7f});
    p.roundedRect({15, 173, h.bar, 14}, 6, h.barColor, h.barColor * 0.7f);
    p.roundedRect(Rect{h.badge.x, h.badge.y, 30, 30}, 15, {1, 0.6f, 0.1f, 1});
    p.fillRect({200, 60, 30, 30}, h.mark);
    p.roundedRect({190, 50, 60, 60}, 10, {1, 1, 1, 0.4f});
    for (int i = 0; i < h.dots; ++i) p.roundedRect({300.0f - i * 12, 8, 8, 12}, 3, {1, 1, 0.3f, 1});
    return p;
}

struct Frame {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kW * kH * 4);
    bool fromPicture = false;
};

class UiLayerTest : public test::GraphicsFixture {
protected:
    UiLayerTest() : GraphicsFixture(kW, kH) {}

    /// The stripes drawn straight, then `ui` with the kept picture 0 of gl, read back.
    Frame frame(UiGl& gl, const Painter& ui, float shift = 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        TextureCache& textures = engine_.service<TextureCache>();
        gl.draw(stripes(shift), kW, kH, textures);
        gl.draw(ui, kW, kH, textures, 0);
        Frame f;
        f.fromPicture = gl.drewFromPicture();
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, f.pixels.data());
        return f;
    }

    /// The largest difference of any colour channel of any pixel.
    static int largestDifference(const Frame& a, const Frame& b) {
        int most = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
            if (i % 4 != 3) most = std::max(most, std::abs(a.pixels[i] - b.pixels[i]));
        return most;
    }
};

// A drawing that stays the same is drawn straight once, then into the picture, then only laid over the screen;
// every frame looks as the straight one did, to a rounding, over whatever lies under it by then.
TEST_F(UiLayerTest, AKeptDrawingLooksAsItDoesDrawnStraight) {
    const Bitmap picture(4, 4, {255, 40, 40, 160});
    const Painter ui = card(picture);
    UiGl gl;
    const Frame straight = frame(gl, ui);
    EXPECT_FALSE(straight.fromPicture);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const Frame kept = frame(gl, ui);
        EXPECT_TRUE(kept.fromPicture);
        EXPECT_LE(largestDifference(kept, straight), 2);
    }
    // The scene under the interface moves on: the kept interface is laid over the new one.
    UiGl fresh;
    const Frame moved = frame(gl, ui, 0.5f);
    EXPECT_TRUE(moved.fromPicture);
    EXPECT_LE(largestDifference(moved, frame(fresh, ui, 0.5f)), 2);
}

// A drawing that covers little of the screen (a banner along the top) is drawn straight every frame and keeps no
// picture, which would take as much memory as the screen; it looks the same as drawn once. One just large enough
// is kept.
TEST_F(UiLayerTest, ASmallDrawingKeepsNoPicture) {
    struct Case {
        const char* what;
        Rect box;
        bool kept;
    };
    const float least = std::sqrt(UiGl::kLeastKeptShare * kW * kH) + 1;
    const Case cases[] = {{"a banner", {160, 0, 160, 25}, false}, {"just large enough", {0, 0, least, least}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Painter banner;
        banner.roundedRect(c.box, 6, {0.2f, 0.3f, 0.7f, 1});
        TextLook look;
        look.size = 14;
        banner.text("Ad", c.box, look);
        UiGl gl;
        const Frame first = frame(gl, banner);
        for (int i = 0; i < 3; ++i) {
            const Frame later = frame(gl, banner);
            EXPECT_EQ(later.fromPicture, c.kept) << "frame " << i + 2;
            EXPECT_LE(largestDifference(later, first), 2) << "frame " << i + 2;
        }
    }
}

// Whatever changes in the drawing is drawn anew at once: a quad more, a colour, the pixels of a picture. Drawn
// straight or repainted in the picture, the frame looks as the whole drawing drawn straight does.
TEST_F(UiLayerTest, AnyChangeIsDrawnInTheSameFrame) {
    struct Case {
        const char* what;
        std::function<void(Painter&, Bitmap&)> change;
    };
    const Case cases[] = {
        {"one quad more",
         [](Painter& p, Bitmap&) {
             p.fillRect({1, 1, 30, 30}, {1, 1, 0, 1});
         }},
        {"a colour",
         [](Painter& p, Bitmap& b) {
             p = card(b, {0.2f, 0.3f, 0.9f, 1});
         }},
        {"a picture's pixels",
         [](Painter&, Bitmap& b) {
             for (int y = 0; y < b.height(); ++y)
                 for (int x = 0; x < b.width(); ++x) b.set(x, y, {20, 255, 20, 255});
             b.touch();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap picture(4, 4, {255, 40, 40, 160});
        Painter ui = card(picture);
        UiGl gl;
        for (int i = 0; i < 3; ++i) frame(gl, ui);
        ASSERT_TRUE(frame(gl, ui).fromPicture);
        c.change(ui, picture);
        const Frame changed = frame(gl, ui);
        UiGl fresh;
        EXPECT_LE(largestDifference(changed, frame(fresh, ui)), 2);
    }
}

// A few quads that change are drawn straight where they lay and lie now, the picture laid over the rest, and the
// picture repainted there for the frames after: each frame looks as the whole drawing drawn straight does, and the
// old place of what moved or shrank shows what is under it again.
TEST_F(UiLayerTest, AFewChangedQuadsAreRepaintedInThePicture) {
    struct Case {
        const char* what;
        std::function<void(Hud&)> change;
    };
    const Case cases[] = {
        {"a quad's colour", [](Hud& h) { h.barColor.r += 0.35f; }},
        {"a draining bar", [](Hud& h) { h.bar -= 37.5f; }},
        {"a moved quad", [](Hud& h) { h.badge += glm::vec2(40.5f, -8); }},
        {"under a translucent quad", [](Hud& h) { h.mark.b += 0.35f; }},
        {"a quad more", [](Hud& h) { ++h.dots; }},
        {"a quad fewer", [](Hud& h) { --h.dots; }},
        {"two changes far apart",
         [](Hud& h) {
             h.bar -= 20;
             h.dots += 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hud h;
        UiGl gl;
        for (int i = 0; i < 2; ++i) frame(gl, hud(h));
        ASSERT_TRUE(frame(gl, hud(h)).fromPicture);
        // Twice, so that a repaint also starts from a picture that was itself repainted.
        for (int i = 0; i < 2; ++i) {
            c.change(h);
            const Frame changed = frame(gl, hud(h));
            EXPECT_TRUE(changed.fromPicture) << i;
            UiGl fresh;
            EXPECT_LE(largestDifference(changed, frame(fresh, hud(h))), 2);
        }
        // Then it stays: the picture laid over whole, repainted where it changed.
        const Frame still = frame(gl, hud(h));
        EXPECT_TRUE(still.fromPicture);
        UiGl fresh;
        EXPECT_LE(largestDifference(still, frame(fresh, hud(h))), 2);
    }
}

// A change over much of the screen is drawn straight, and the picture drawn anew, whole, after: a small change
// right after it finds no picture of the frame before to repaint a part of.
TEST_F(UiLayerTest, ALargeChangeIsDrawnStraight) {
    Hud h;
    UiGl gl;
    for (int i = 0; i < 3; ++i) frame(gl, hud(h));
    h.badge = {280, 100};
    Painter big = hud(h);
    big.fillRect({0, 0, kW, kH / 2}, {0, 0, 0, 0.3f});
    EXPECT_FALSE(frame(gl, big).fromPicture);
    Painter moved = big;
    moved.fillRect({0, 0, 10, 10}, {1, 1, 1, 1});
    EXPECT_TRUE(frame(gl, moved).fromPicture);
    EXPECT_TRUE(frame(gl, moved).fromPicture);
    UiGl fresh;
    EXPECT_LE(largestDifference(frame(gl, moved), frame(fresh, moved)), 2);
}

// Drawing into the picture, whole or in part, gives the caller back its scissor test as it had it, on or off and
// with its box, and a scissor left on does not cut the picture short.
TEST_F(UiLayerTest, TheCallersScissorComesBackAsItWas) {
    const GLint box[4] = {0, 0, kW, kH / 2};
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "scissor on" : "scissor off");
        Hud h;
        UiGl gl;
        TextureCache& textures = engine_.service<TextureCache>();
        // Straight, whole into the picture, from the picture, then a few quads repainted in it.
        for (int i = 0; i < 4; ++i) {
            if (i == 3) h.bar -= 30;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glScissor(box[0], box[1], box[2], box[3]);
            on ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
            gl.draw(hud(h), kW, kH, textures, 0);
            EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), on ? GL_TRUE : GL_FALSE) << "frame " << i;
            GLint now[4];
            glGetIntegerv(GL_SCISSOR_BOX, now);
            EXPECT_TRUE(std::equal(now, now + 4, box)) << "frame " << i;
        }
        EXPECT_TRUE(gl.drewFromPicture());
        glDisable(GL_SCISSOR_TEST);
        UiGl fresh;
        EXPECT_LE(largestDifference(frame(gl, hud(h)), frame(fresh, hud(h))), 2);
    }
}

// Which pixels a change repaints, worked out without GL: changes far apart keep boxes of their own, a quad that
// comes or goes is found as such (the quads after it are not counted as changed), and past the most boxes the
// nearest ones are merged. Every changed quad's old and new place lies inside a box, and boxes never overlap.
TEST(UiLayerBoxes, ChangesAreBoxedWhereTheyAre) {
    struct Case {
        const char* what;
        std::function<void(Painter&, bool)> draw;  ///< the drawing before (false) and after (true)
        std::vector<Rect> changed;                 ///< where quads changed, old and new places
        std::size_t boxes;
    };
    const Rect bar{10, 170, 100, 20}, corner{290, 10, 20, 20};
    const auto still = [](Painter& p) {
        p.fillRect({0, 0, kW, kH}, {0, 0, 0, 0.2f});
        for (int i = 0; i < 8; ++i) p.roundedRect({20.0f + i * 35, 90, 30, 30}, 6, {0.3f, 0.3f, 0.9f, 0.8f});
    };
    const Case cases[] = {
        {"a draining bar",
         [&](Painter& p, bool after) {
             still(p);
             p.fillRect(after ? Rect{10, 170, 60, 20} : bar, {0.2f, 0.9f, 0.2f, 1});
         },
         {bar},
         1},
        {"a bar and a corner far apart",
         [&](Painter& p, bool after) {
             still(p);
             p.fillRect(after ? Rect{10, 170, 60, 20} : bar, {0.2f, 0.9f, 0.2f, 1});
             p.fillRect(corner, after ? glm::vec4{1, 0, 0, 1} : glm::vec4{0, 1, 0, 1});
         },
         {bar, corner},
         2},
        {"a quad that comes before the others",
         [&](Painter& p, bool after) {
             if (after) p.fillRect(corner, {1, 1, 1, 1});
             still(p);
         },
         {corner},
         1},
        {"six quads changed far apart",
         [&](Painter& p, bool after) {
             still(p);
             for (int i = 0; i < 6; ++i)
                 p.fillRect({5.0f + i * 60, i % 2 ? 5.0f : 180.0f, 8, 8}, {1, after ? 1.0f : 0.0f, 0, 1});
         },
         {{5, 180, 8, 8}, {65, 5, 8, 8}, {125, 180, 8, 8}, {185, 5, 8, 8}, {245, 180, 8, 8}, {305, 5, 8, 8}},
         UiLayer::kMaxBoxes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiLayer layer;
        QuadCuller culler;
        Painter before, after;
        c.draw(before, false);
        c.draw(after, true);
        culler.cull(before, {kW, kH});
        layer.compare(culler, kW, kH);
        culler.cull(after, {kW, kH});
        ASSERT_EQ(layer.compare(culler, kW, kH), UiLayer::Change::Few);
        const std::vector<UiLayer::Box>& boxes = layer.changedBoxes();
        EXPECT_EQ(boxes.size(), c.boxes);
        long long area = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            area += boxes[i].area();
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].x0 < boxes[j].x1 && boxes[j].x0 < boxes[i].x1 && boxes[i].y0 < boxes[j].y1 &&
                             boxes[j].y0 < boxes[i].y1)
                    << i << " overlaps " << j;
        }
        for (const Rect& r : c.changed)
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                    [&](const UiLayer::Box& b) {
                                        return b.x0 <= r.x && b.y0 <= r.y && b.x1 >= r.x + r.width &&
                                               b.y1 >= r.y + r.height;
                                    }))
                << r.x << "," << r.y;
        // Far less than the box around all of the changes: what lies between them is left alone.
        EXPECT_LT(area, kW * kH / 4);
    }
}

}  // namespace
}  // namespace sky
