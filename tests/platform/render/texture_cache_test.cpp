#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/backend/sdl/SdlWindow.h"
#include "platform/render/Graphics.h"
#include "platform/render/TextureCache.h"
#include "support/EngineFixture.h"
#include "support/OffscreenWindow.h"

namespace sky {

namespace {

glm::u8vec4 texel(GLuint name, int x, int y, int width, int height) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width * height * 4));
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

TEST(TextureCache, UploadsOnceFollowsEditsAndLetsIdleCopiesGo) {
    std::string error;
    auto window = test::openOffscreenWindow(error, 64, 64);
    if (!window) GTEST_SKIP() << "no GL context offscreen: " << error;
    {
        Engine engine(1);
        installGraphics(engine, *window);
        TextureCache& cache = engine.service<TextureCache>();

        Bitmap b(4, 2, {10, 20, 30, 255});
        const GLuint name = cache.texture(b);
        ASSERT_NE(name, 0u);
        EXPECT_EQ(cache.texture(b), name) << "the same copy while the pixels stay";
        EXPECT_EQ(texel(name, 3, 1, 4, 2), glm::u8vec4(10, 20, 30, 255));

        // Row 0 of the bitmap is its top and lands at v = 0; an edit shows after touch().
        b.set(3, 0, {200, 0, 0, 255});
        b.touch();
        EXPECT_EQ(cache.texture(b), name);
        EXPECT_EQ(texel(name, 3, 0, 4, 2), glm::u8vec4(200, 0, 0, 255));
        // A copy edited on its own is its own texture; the original keeps its pixels.
        Bitmap copy = b;
        copy.set(3, 0, {0, 0, 200, 255});
        copy.touch();
        const GLuint copied = cache.texture(copy);
        EXPECT_NE(copied, name);
        EXPECT_EQ(texel(copied, 3, 0, 4, 2), glm::u8vec4(0, 0, 200, 255));
        EXPECT_EQ(cache.texture(b), name);
        EXPECT_EQ(texel(name, 3, 0, 4, 2), glm::u8vec4(200, 0, 0, 255));
        // A bitmap of another size, given the old one's place, is uploaded whole.
        b = Bitmap(8, 8, {1, 2, 3, 255});
        const GLuint resized = cache.texture(b);
        EXPECT_EQ(texel(resized, 7, 7, 8, 8), glm::u8vec4(1, 2, 3, 255));

        EXPECT_EQ(cache.texture(Bitmap()), 0u) << "an empty bitmap has no texture";
        const std::size_t held = cache.size();
        EXPECT_GE(held, 1u);
        // Nobody asks for them any more: after a while they are freed.
        for (std::uint64_t i = 0; i < TextureCache::kIdleFrames + 120; ++i) engine.frame(1.0 / 60.0);
        EXPECT_EQ(cache.size(), 0u);
    }
}

// A distance field keeps only its red channel: it reads back as red alone, follows edits, and the same bitmap
// asked for in full colour later gets all of its channels again.
TEST(TextureCache, RedOnlyCopiesKeepTheRedChannelAndFollowEdits) {
    std::string error;
    auto window = test::openOffscreenWindow(error, 64, 64);
    if (!window) GTEST_SKIP() << "no GL context offscreen: " << error;
    Engine engine(1);
    installGraphics(engine, *window);
    TextureCache& cache = engine.service<TextureCache>();
    TextureOptions red;
    red.redOnly = true;
    Bitmap b(3, 2, {90, 90, 90, 90});
    b.set(2, 1, {200, 7, 8, 9});
    b.touch();
    const GLuint name = cache.texture(b, red);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(texel(name, 2, 1, 3, 2), glm::u8vec4(200, 0, 0, 255));
    EXPECT_EQ(texel(name, 0, 0, 3, 2), glm::u8vec4(90, 0, 0, 255));
    b.set(0, 0, {17, 1, 1, 1});
    b.touch();
    EXPECT_EQ(cache.texture(b, red), name);
    EXPECT_EQ(texel(name, 0, 0, 3, 2), glm::u8vec4(17, 0, 0, 255));
    EXPECT_EQ(texel(cache.texture(b), 2, 1, 3, 2), glm::u8vec4(200, 7, 8, 9));
}

// A grey bitmap (a glyph atlas) holds one byte a pixel and goes up red only whatever it is asked with, so one
// copy serves every caller and no edit uploads it twice.
TEST(TextureCache, AGreyBitmapGoesUpRedOnlyAndFollowsEdits) {
    std::string error;
    auto window = test::openOffscreenWindow(error, 64, 64);
    if (!window) GTEST_SKIP() << "no GL context offscreen: " << error;
    Engine engine(1);
    installGraphics(engine, *window);
    TextureCache& cache = engine.service<TextureCache>();
    Bitmap b = Bitmap::grey(3, 2, 90);
    EXPECT_EQ(b.pixels().size(), 6u);
    b.set(2, 1, {200, 7, 8, 9});
    EXPECT_EQ(b.at(2, 1), glm::u8vec4(200));
    EXPECT_EQ(b.at(5, 5), glm::u8vec4(0)) << "outside";
    EXPECT_EQ(Bitmap(b).channels(), 1) << "a copy stays grey";
    b.touch();
    TextureOptions red;
    red.redOnly = true;
    const GLuint name = cache.texture(b);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(cache.texture(b, red), name);
    EXPECT_EQ(texel(name, 2, 1, 3, 2), glm::u8vec4(200, 0, 0, 255));
    EXPECT_EQ(texel(name, 0, 0, 3, 2), glm::u8vec4(90, 0, 0, 255));
    b.set(0, 0, {17, 1, 1, 1});
    b.touch();
    EXPECT_EQ(cache.texture(b), name);
    EXPECT_EQ(texel(name, 0, 0, 3, 2), glm::u8vec4(17, 0, 0, 255));
}

}  // namespace

}  // namespace sky
