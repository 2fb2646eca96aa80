#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/Graphics.h"
#include "platform/render/TextureCache.h"
#include "platform/ui/Font.h"
#include "platform/ui/Painter.h"
#include "platform/ui/UiGl.h"
#include "support/GraphicsFixture.h"

namespace sky {
namespace {

constexpr int kW = 320, kH = 200;

/// Every shape below is laid out symmetrically about the screen's middle row, so that it reads the same whichever
/// way up the rows are counted.
class UiGlTest : public test::GraphicsFixture {
protected:
    UiGlTest() : GraphicsFixture(kW, kH) {}

    /// `ui` drawn straight over black, read back.
    std::vector<std::uint8_t> drawn(UiGl& gl, const Painter& ui) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gl.draw(ui, kW, kH, engine_.service<TextureCache>());
        std::vector<std::uint8_t> pixels(kW * kH * 4);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static glm::ivec3 at(const std::vector<std::uint8_t>& p, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4;
        return {p[i], p[i + 1], p[i + 2]};
    }
};

// Glyphs and rounded shapes share a program, told apart per vertex, and follow each other in one drawing: each
// covers what it should and no more, whichever came before it.
TEST_F(UiGlTest, TextAndRoundedShapesEachCoverTheirOwnPixels) {
    TextLook look;
    look.size = 40;
    look.color = {0, 1, 0, 1};
    for (bool textFirst : {true, false}) {
        SCOPED_TRACE(textFirst ? "text first" : "shapes first");
        Painter ui;
        auto shapes = [&] {
            ui.roundedRect({20, 50, 100, 100}, 30, {1, 0, 0, 1});
            ui.ring({70, 100}, 30, 6, {0, 0, 1, 1});
        };
        if (!textFirst) shapes();
        ui.text("Kite", {160, 60, 140, 80}, look);
        if (textFirst) shapes();
        UiGl gl;
        const std::vector<std::uint8_t> p = drawn(gl, ui);

        EXPECT_EQ(at(p, 30, 100), glm::ivec3(255, 0, 0)) << "inside the rounded rectangle";
        EXPECT_EQ(at(p, 22, 52), glm::ivec3(0, 0, 0)) << "its cut-off corner";
        EXPECT_EQ(at(p, 70, 100), glm::ivec3(255, 0, 0)) << "inside the ring, over the rectangle";
        EXPECT_EQ(at(p, 97, 100), glm::ivec3(0, 0, 255)) << "on the ring";
        int lit = 0, dark = 0;
        for (int y = 60; y < 140; ++y)
            for (int x = 160; x < 300; ++x) {
                const glm::ivec3 c = at(p, x, y);
                EXPECT_EQ(c.r, 0);
                EXPECT_EQ(c.b, 0);
                lit += c.g > 200;
                dark += c.g == 0;
            }
        // Letters, not a solid box and not nothing.
        EXPECT_GT(lit, 140 * 80 / 50);
        EXPECT_GT(dark, 140 * 80 / 2);
    }
}

// A font's atlas grows when a glyph does not fit, and text laid out before it grew, drawn after, draws as it did
// before and as text laid out afresh.
TEST_F(UiGlTest, TextLaidOutBeforeItsAtlasGrewDrawsAsItDid) {
    TextLook look;
    look.size = 40;
    const Rect box{20, 60, 280, 80};
    Font& font = Font::get(FontStyle::Regular);
    ASSERT_TRUE(font.ok());
    Painter before;
    before.text("Kite shop", box, look);
    UiGl gl;
    const std::vector<std::uint8_t> small = drawn(gl, before);
    int lit = 0;
    for (int y = 60; y < 140; ++y)
        for (int x = 20; x < 300; ++x) lit += at(small, x, y).g > 200;
    EXPECT_GT(lit, 280 * 80 / 50) << "letters, not nothing";
    // Glyphs no text has shown yet, until the atlas doubles.
    const int height = font.atlasHeight();
    for (std::uint32_t cp = 0x100; font.atlasHeight() == height && cp < 0x3000; ++cp) font.glyph(cp);
    ASSERT_EQ(font.atlasHeight(), 2 * height);
    EXPECT_TRUE(drawn(gl, before) == small);
    Painter after;
    after.text("Kite shop", box, look);
    EXPECT_TRUE(drawn(gl, after) == small);
    EXPECT_EQ(font.atlasToDraw().height(), 2 * height);
}

}  // namespace
}  // namespace sky
