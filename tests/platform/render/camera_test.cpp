#include "platform/render/Camera.h"

#include <gtest/gtest.h>

#include "platform/render/Display.h"
#include "support/EngineFixture.h"

namespace sky {

namespace {

class CameraTest : public test::EngineTest {
protected:
    Camera& makeCamera(const std::string& name, glm::vec3 position, glm::vec3 angles, float fov = 60) {
        SceneObject& o = engine().createObject(name);
        o.transform().setPosition(position);
        o.transform().setEulerAngles(angles);
        Camera& c = o.addComponent<Camera>();
        c.fieldOfView = fov;
        return c;
    }
};

TEST_F(CameraTest, ScreenPointsRoundTripThroughTheWorld) {
    engine().service<Display>() = Display{};  // 1280 x 720
    struct Case {
        glm::vec3 position, angles;
        float fov;
        glm::vec3 screen;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 60, {640, 360, 10}},
        {{0, 15, 0}, {-14, 0, 0}, 55, {0, 0, 3}},
        {{5, 2, -8}, {20, 130, 15}, 40, {1279, 719, 250}},
        {{-3, 40, 7}, {80, 270, 0}, 90, {100, 600, 0.5f}},
    };
    for (const Case& c : cases) {
        Camera& cam = makeCamera("Cam", c.position, c.angles, c.fov);
        const glm::vec3 world = cam.screenPointToWorld(c.screen);
        const glm::vec3 back = cam.worldToScreenPoint(world);
        EXPECT_NEAR(back.x, c.screen.x, 0.05f) << "fov " << c.fov;
        EXPECT_NEAR(back.y, c.screen.y, 0.05f) << "fov " << c.fov;
        EXPECT_NEAR(back.z, c.screen.z, 1e-3f * std::max(1.0f, c.screen.z)) << "fov " << c.fov;
        engine().destroyImmediate(cam.sceneObject());
    }
}

TEST_F(CameraTest, ProjectsWithTheOriginAtTheBottomLeft) {
    engine().service<Display>() = Display{};
    Camera& cam = makeCamera("Cam", {0, 0, 0}, {0, 0, 0}, 90);
    // Straight ahead is the middle; up and right go to larger y and x; depth is the distance ahead.
    EXPECT_EQ(cam.worldToScreenPoint({0, 0, 10}), glm::vec3(640, 360, 10));
    const glm::vec3 upRight = cam.worldToScreenPoint({5, 5, 10});
    EXPECT_NEAR(upRight.x, 640 + 0.5f * 360, 0.01f);  // tan(45°) = 1: half the height maps to one unit per unit
    EXPECT_NEAR(upRight.y, 360 + 0.5f * 360, 0.01f);
    // Behind the camera: still a finite point with a negative depth.
    const glm::vec3 behind = cam.worldToScreenPoint({1, 1, -10});
    EXPECT_LT(behind.z, 0);
    EXPECT_TRUE(std::isfinite(behind.x) && std::isfinite(behind.y));
    EXPECT_TRUE(std::isfinite(cam.worldToScreenPoint({0, 0, 0}).x));
}

TEST_F(CameraTest, MainCameraPrefersTheTaggedOneAndSkipsHidden) {
    EXPECT_EQ(Camera::main(engine()), nullptr);
    Camera& first = makeCamera("First", {}, {});
    Camera& tagged = makeCamera("Tagged", {}, {});
    EXPECT_EQ(Camera::main(engine()), &first);
    tagged.sceneObject().setTag("MainCamera");
    EXPECT_EQ(Camera::main(engine()), &tagged);
    tagged.sceneObject().setActive(false);
    EXPECT_EQ(Camera::main(engine()), &first);
}

// A camera of higher depth takes the view while it is shown, over the tagged one, and gives it back when hidden.
TEST_F(CameraTest, AShownCameraOfHigherDepthTakesTheView) {
    Camera& menu = makeCamera("Menu", {}, {});
    menu.sceneObject().setTag("MainCamera");
    Camera& preview = makeCamera("Preview", {}, {});
    Camera& other = makeCamera("Other", {}, {});
    preview.depth = 1;
    EXPECT_EQ(Camera::main(engine()), &preview);
    other.depth = 1;
    EXPECT_EQ(Camera::main(engine()), &preview) << "equal depth: the first one";
    preview.sceneObject().setActive(false);
    EXPECT_EQ(Camera::main(engine()), &other);
    other.sceneObject().setActive(false);
    EXPECT_EQ(Camera::main(engine()), &menu);
}

}  // namespace

}  // namespace sky
