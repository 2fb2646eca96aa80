#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/Graphics.h"
#include "platform/render/TextureCache.h"
#include "platform/ui/Painter.h"
#include "platform/ui/UiGl.h"
#include "support/OffscreenWindow.h"

namespace sky {
namespace {

// A blue button's face drawn over black: just outside the top corners of its face nothing may be pale, whatever
// corner radius the designer gave it (the face is no rounder than a pill, and its gloss stays inside it).
TEST(ImageButtonTest, TheGlossStaysInsideTheFaceForEveryCornerRadius) {
    std::string why;
    auto window = test::openOffscreenWindow(why, 320, 200);
    if (!window) GTEST_SKIP() << "no GL context offscreen: " << why;
    Engine engine(3);
    installGraphics(engine, *window);
    UiGl gl;
    const Rect button{60, 60, 200, 80};
    constexpr float kLip = 8;  // the face sits on a lip this high when not pressed
    const Rect face{button.x, button.y + kLip, button.width, button.height - kLip};
    for (float cornerRadius : {20.0f, 36.0f, 80.0f, 500.0f}) {
        SCOPED_TRACE("corner radius " + std::to_string(cornerRadius));
        Image& image = engine.createObject("Button").addComponent<Image>();
        image.style = ImageStyle::Button;
        image.cornerRadius = cornerRadius;
        image.color = {0.2f, 0.4f, 0.9f, 1};
        Painter p;
        UiDrawState st;
        st.rect = button;
        image.draw(p, st);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gl.draw(p, 320, 200, engine.service<TextureCache>());
        std::vector<std::uint8_t> px(320 * 200 * 4);
        glReadPixels(0, 0, 320, 200, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        // Walk the two top corners' arcs 2.5 pixels outside the face: the lip there is dark blue, the
        // background black; the white gloss would lift the red.
        const float r = std::min(cornerRadius, face.height * 0.5f);
        const float top = face.y + face.height;
        int pale = 0;
        for (int side = 0; side < 2; ++side) {
            const float cx = side == 0 ? face.x + r : face.x + face.width - r;
            for (int step = 1; step < 9; ++step) {
                const float a = static_cast<float>(step) / 9 * 1.5707963f;
                const float dx = std::cos(a) * (r + 2.5f) * (side == 0 ? -1.0f : 1.0f);
                const float x = cx + dx, y = top - r + std::sin(a) * (r + 2.5f);
                if (y >= top || x < face.x || x >= face.x + face.width) continue;
                const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
                if (px[i] > 50) ++pale;
            }
        }
        EXPECT_EQ(pale, 0) << "pale pixels outside the face's rounded top corners";
    }
}

}  // namespace
}  // namespace sky
