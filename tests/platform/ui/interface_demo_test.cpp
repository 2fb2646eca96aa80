#include <SDL.h>

#include <memory>
#include <string>

#include "platform/backend/sdl/SdlWindow.h"
#include "platform/input/Input.h"
#include "platform/render/Display.h"
#include "platform/render/Graphics.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"
#include "support/InterfaceDemo.h"
#include "support/OffscreenWindow.h"

namespace sky::test {
namespace {

/// Screen pixel (origin bottom-left, 1280×720) of a reference point of the 1920×1080 canvas.
glm::vec2 screenOf(glm::vec2 reference) {
    return reference * (2.0f / 3.0f);
}

class InterfaceDemoTest : public EngineTest {};

TEST_F(InterfaceDemoTest, TheDialogOpensOverTheMenuAndTakesItsPresses) {
    buildInterfaceDemo(engine());
    step();
    Ui& ui = engine().service<Ui>();
    SceneObject* dialog = engine().findByPath("Canvas/Dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(ui.pressButton("Canvas/Dialog/Box/Ok").reason,
              "Canvas/Dialog/Box/Ok is hidden: Canvas/Dialog is not active");
    EXPECT_TRUE(ui.pressButton("Canvas/Menu/Play"));
    EXPECT_TRUE(logged("Play pressed"));
    EXPECT_EQ(ui.pressButton("Canvas/Menu/Locked").reason,
              "Canvas/Menu/Locked is not pressable: it is not interactable");

    EXPECT_TRUE(ui.pressButton("Canvas/Menu/Shop"));
    EXPECT_TRUE(dialog->activeSelf());
    // While the box pops in, the shade behind it already takes the presses.
    EXPECT_EQ(ui.pressButton("Canvas/Menu/Shop").reason, "Canvas/Menu/Shop is covered by Canvas/Dialog");
    stepSeconds(0.5);
    EXPECT_EQ(ui.pressButton("Canvas/Menu/Shop").reason, "Canvas/Menu/Shop is covered by Canvas/Dialog/Box");
    EXPECT_TRUE(ui.pressButton("Canvas/Dialog/Box/Ok"));
    EXPECT_FALSE(dialog->activeSelf());

    // The immediate-mode button sits 20 pixels in from the top-right corner.
    ui.tap({1280 - 100, 720 - 48});
    step();
    EXPECT_TRUE(logged("Restart pressed"));
}

/// Opens an offscreen window with GL, or says why the test cannot draw.

int brightness(glm::u8vec4 c) {
    return c.r + c.g + c.b;
}

TEST_F(InterfaceDemoTest, DrawsTheMenuThePressedKeyAndTheDialog) {
    std::string why;
    auto window = test::openOffscreenWindow(why);
    if (!window) GTEST_SKIP() << "no GL context offscreen: " << why;
    {
        Engine engine(7);
        installGraphics(engine, *window);
        buildInterfaceDemo(engine);
        const Display& d = *engine.findService<Display>();
        ASSERT_EQ(d.width, 1280);
        auto shot = [&](const std::string& name) {
            engine.frame(1.0 / 60);
            Bitmap b = engine.service<Renderer>().captureFrame(d);
            b.writePng(std::string(SKYCUT_BINARY_DIR) + "/" + name + ".png");
            return b;
        };
        // Bitmap rows run from the top.
        auto at = [](const Bitmap& b, glm::vec2 p) { return b.at(static_cast<int>(p.x), 720 - static_cast<int>(p.y)); };

        const Bitmap menu = shot("interface_demo");
        const glm::vec2 shopFace = screenOf({960 - 125 - 95, 540 - 30 - 215 + 4});
        const glm::u8vec4 shop = at(menu, shopFace);
        EXPECT_GT(shop.r, 200) << "the Shop button is orange";
        EXPECT_LT(shop.b, 120) << "the Shop button is orange";
        const glm::vec2 onCard = screenOf({960 - 330, 540 + 100});
        EXPECT_GT(at(menu, onCard).b, at(menu, onCard).r) << "the menu card is blue";

        // A thumb on E: the key's face goes darker while it is held. Its pivot is its bottom-right corner.
        const glm::vec2 eCentre{1920 - 140 - 95, 150 + 95};
        const glm::vec2 eFace = screenOf(eCentre - glm::vec2(55, 0));
        Input& in = engine.service<Input>();
        in.push(input::PointerDown{1, screenOf(eCentre)});
        const Bitmap held = shot("interface_demo_held");
        EXPECT_TRUE(in.key(101));
        EXPECT_LT(brightness(at(held, eFace)), brightness(at(menu, eFace)) - 30);
        in.push(input::PointerUp{1, screenOf(eCentre)});

        // A finger on Play: the face sinks onto its lip and darkens until it lifts.
        const glm::vec2 playCentre{960, 540 - 30 - 70};
        const glm::vec2 playFace = screenOf(playCentre + glm::vec2(-200, 30));
        in.push(input::PointerDown{2, screenOf(playCentre)});
        const Bitmap pressed = shot("interface_demo_button_held");
        EXPECT_LT(brightness(at(pressed, playFace)), brightness(at(menu, playFace)) - 40);
        in.push(input::PointerUp{2, screenOf(playCentre)});

        ASSERT_TRUE(engine.service<Ui>().pressButton("Canvas/Menu/Shop"));
        const Bitmap opening = shot("interface_demo_opening");
        EXPECT_LT(at(opening, onCard).r, 200) << "the dialog pops in from nothing";
        for (int i = 0; i < 24; ++i) engine.frame(1.0 / 60);  // the pop-in takes about 0.3 s
        const Bitmap dialog = shot("interface_demo_dialog");
        const glm::u8vec4 box = at(dialog, onCard);
        EXPECT_GT(box.r, 200) << "the dialog's cream card covers the menu";
        EXPECT_GT(box.b, 180);
        // The shade darkens the sky around it.
        EXPECT_LT(brightness(at(dialog, {20, 360})), brightness(at(menu, {20, 360})) - 60);
    }
    window.reset();
}

}  // namespace
}  // namespace sky::test
