/*
 * Draws a short scene offscreen, captures one frame and checks areas of it by colour. World points
 * are projected through the camera to find where each effect should appear, and pixels around them
 * are counted by a test passed in. The toast is looked up by screen position instead, as it does
 * not belong to the world. Without a GL context the test is skipped.
 */
#include <gtest/gtest.h>

#include "platform/anim/ParticleEffect.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/device/Device.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/Graphics.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"
#include "support/OffscreenWindow.h"

namespace sky {
namespace {

// Sparks, confetti and the toast as they are drawn: warm light over the fire, colours where the confetti
// flies, and the dark toast low in the middle.
TEST(MediaRender, SparksConfettiAndToastShowWhereTheyShould) {
    Log::get().clear();
    std::string why;
    auto window = test::openOffscreenWindow(why);
    if (!window) GTEST_SKIP() << "no GL context offscreen: " << why;
    Engine engine(3);
    installGraphics(engine, *window);
    engine.service<Ui>();
    SceneObject& cam = engine.createObject("Main Camera");
    cam.setTag("MainCamera");
    Camera& camera = cam.addComponent<Camera>();

    // Position and preset are set while the object is staged, so the burst that plays on going
    // live already uses them.
    auto effect = [&](const char* name, ParticleEffect::Preset preset, glm::vec3 at) -> ParticleEffect& {
        SceneObject& o = engine.createStagedObject(name);
        o.transform().setPosition(at);
        o.addComponent<ParticleEffect>().preset = preset;
        engine.goLive(o);
        return *o.getComponent<ParticleEffect>();
    };
    ParticleEffect& fire = effect("Fire", ParticleEffect::Preset::FireSparks, {-1.5f, -1, 6});
    effect("Confetti", ParticleEffect::Preset::Confetti, {1.5f, -1, 6});
    // Looping keeps new sparks coming, so some are near the fire when the frame is captured.
    fire.loop = true;
    engine.service<Device>().showToast("Sorry! no Video is available Right Now Try again Later");
    // 12 frames are 0.2 s: the particles have spread out but are still in flight.
    for (int i = 0; i < 12; ++i) engine.frame(1.0 / 60);

    const Display& d = *engine.findService<Display>();
    Bitmap shot = engine.service<Renderer>().captureFrame(d);
    shot.writePng(std::string(SKYCUT_BINARY_DIR) + "/media_effects.png");
    auto pixelAt = [&](glm::vec3 world) {
        const glm::vec3 s = camera.worldToScreenPoint(world);
        // Screen y runs up from the bottom and bitmap rows run down from the top; at height 720, y
        // 0 is row 719.
        return shot.at(static_cast<int>(s.x), d.height - 1 - static_cast<int>(s.y));
    };
    // Counts matches in a square around the projected point, trying every second pixel in both
    // directions. The radius is a share of the screen height: 0.12 of 720 gives 86 pixels to each
    // side. Points off the screen are skipped, so an effect near the edge reads no pixel outside
    // the bitmap.
    auto countIn = [&](glm::vec3 centre, float radius, auto pred) {
        const glm::vec3 s = camera.worldToScreenPoint(centre);
        const float r = d.height * radius;
        int n = 0;
        for (int y = static_cast<int>(s.y - r); y < s.y + r; y += 2)
            for (int x = static_cast<int>(s.x - r); x < s.x + r; x += 2)
                if (x >= 0 && y >= 0 && x < d.width && y < d.height && pred(shot.at(x, d.height - 1 - y))) ++n;
        return n;
    };
    // A point above and between the two effects gives the plain background to compare with.
    const glm::u8vec4 background = pixelAt({0, 2.5f, 6});
    // Red must be strong and beat blue by more than 80; the sum is an int, so it does not wrap at
    // 255.
    auto warm = [&](glm::u8vec4 p) { return p.r > 200 && p.r > p.b + 80 && p != background; };
    EXPECT_GT(countIn({-1.5f, 0, 6}, 0.12f, warm), 20) << "the sparks glow above the fire";
    std::set<int> hues;
    // Called for its side effect of filling hues; the count is ignored.
    countIn({1.5f, 0, 6}, 0.15f, [&](glm::u8vec4 p) {
        if (p == background) return false;
        // One bit for each bright channel, so (255, 200, 0) gives 4 + 2 = 6. Shades of one colour
        // mostly fall together, and three different values mean clearly different colours.
        const int hue = (p.r > 150) * 4 + (p.g > 150) * 2 + (p.b > 150);
        hues.insert(hue);
        return true;
    });
    EXPECT_GE(hues.size(), 3u) << "confetti in several colours";
    // A fifth of the width left of the centre and just over a tenth of the height up: at height
    // 720 this is row 719 - 72 - 6 = 641.
    const glm::u8vec4 toast = shot.at(d.width / 2 - d.width / 5, d.height - 1 - static_cast<int>(d.height * 0.1f) - 6);
    EXPECT_LT(toast.r + toast.g + toast.b, 250) << "the dark toast near the bottom";
}

}  // namespace
}  // namespace sky
