#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "platform/backend/sdl/SdlWindow.h"
#include "platform/data/SceneManager.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/Graphics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "support/EngineFixture.h"
#include "support/OffscreenWindow.h"

namespace sky {

namespace {

/// Renders the rooftop demo offscreen (software GL is fine) and reads the picture back.
class DemoSceneRender : public ::testing::Test {
protected:
    void SetUp() override {
        Log::get().clear();
        std::string error;
        window_ = test::openOffscreenWindow(error);
        if (!window_) GTEST_SKIP() << "no GL context offscreen, rendering is not tested here: " << error;
        engine_ = std::make_unique<Engine>(99);
        installGraphics(*engine_, *window_);
        ASSERT_TRUE(engine_->service<SceneManager>().open("RooftopDemo"));
        for (int i = 0; i < 3; ++i) engine_->frame(1.0 / 60.0);
        const Display& d = engine_->service<Display>();
        frame_ = engine_->service<Renderer>().captureFrame(d);
    }
    void TearDown() override {
        engine_.reset();
        window_.reset();
    }

    /// The pixel a world point lands on (screen y counts up from the bottom, bitmap rows down from the top).
    glm::u8vec4 pixelAt(const glm::vec3& world, glm::ivec2* where = nullptr) const {
        const glm::vec3 s = Camera::main(*engine_)->worldToScreenPoint(world);
        const glm::ivec2 p{static_cast<int>(s.x), frame_.height() - 1 - static_cast<int>(s.y)};
        if (where) *where = p;
        return frame_.at(p.x, p.y);
    }
    glm::vec3 bodyPoint(const char* kite, glm::vec3 local) const {
        SceneObject* k = engine_->findActiveObject(kite);
        EXPECT_NE(k, nullptr) << kite;
        return k ? k->transform().child(0)->transformPoint(local) : glm::vec3(0);
    }

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<Engine> engine_;
    Bitmap frame_;
};

TEST_F(DemoSceneRender, ShowsASkyThatDeepensUpwards) {
    ASSERT_EQ(frame_.width(), 1280);
    ASSERT_EQ(frame_.height(), 720);
    // Not blank: many different colours.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < frame_.height(); y += 7)
        for (int x = 0; x < frame_.width(); x += 7) {
            const glm::u8vec4 c = frame_.at(x, y);
            colours.insert(static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b);
        }
    EXPECT_GT(colours.size(), 500u);
    // The sky is bluer at the top than low down towards the warm horizon.
    auto blueness = [&](int row) {
        double sum = 0;
        for (int x = 500; x < 900; ++x) {
            const glm::u8vec4 c = frame_.at(x, row);
            sum += static_cast<double>(c.b) - static_cast<double>(c.r);
        }
        return sum / 400;
    };
    EXPECT_GT(blueness(4), 40);
    EXPECT_GT(blueness(4), blueness(380) + 40);
}

TEST_F(DemoSceneRender, KitesShowTheirColoursWhereTheCameraProjectsThem) {
    struct Case {
        const char* kite;
        glm::vec3 onSail;  ///< a point on the plain part of the sail, in the body's space
        int channel;       ///< 0 red, 1 green, 2 blue: the colour that must lead
    };
    const Case cases[] = {
        {"Player Kite", {0.2f, -0.15f, 0}, 0},
        {"Rival Green", {0.4f, -0.05f, 0}, 1},
        {"Rival Blue", {-0.2f, -0.1f, 0}, 2},
    };
    for (const Case& c : cases) {
        glm::ivec2 at;
        pixelAt(bodyPoint(c.kite, c.onSail), &at);
        // One pixel either way, for the rasteriser's rounding.
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
            for (int dx = -1; dx <= 1 && !found; ++dx) {
                const glm::u8vec4 p = frame_.at(at.x + dx, at.y + dy);
                const int lead = p[c.channel];
                found = lead > p[(c.channel + 1) % 3] + 30 && lead > p[(c.channel + 2) % 3] + 30;
            }
        EXPECT_TRUE(found) << c.kite << " at pixel (" << at.x << ", " << at.y << ") is rgb("
                           << int(frame_.at(at.x, at.y).r) << ", " << int(frame_.at(at.x, at.y).g) << ", "
                           << int(frame_.at(at.x, at.y).b) << ")";
    }
    // The player's string reaches the bottom edge of the picture.
    SceneObject* dor = engine_->findActiveObject("Dor");
    ASSERT_NE(dor, nullptr);
    EXPECT_LT(Camera::main(*engine_)->worldToScreenPoint(dor->getComponent<LineRenderer>()->worldPosition(1)).y, 0);
}

}  // namespace

}  // namespace sky
