#include <gtest/gtest.h>

#include "core/FloatingText.h"
#include "core/PoppingTextController.h"
#include "platform/anim/Animator.h"
#include "platform/data/Resources.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class FloatingTextTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneObject& cam = engine().createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 2, -10});
        camera = &cam.addComponent<Camera>();
        canvas = &engine().createObject("Canvas");
        target = &engine().createObject("Target");
    }
    std::vector<FloatingText*> popups() { return engine().findAllActive<FloatingText>(); }

    Camera* camera = nullptr;
    SceneObject* canvas = nullptr;
    SceneObject* target = nullptr;
};

// A copy of the template goes under the canvas at the camera's screen point of the location (depth
// dropped), shows the text, and goes when its animation's first clip has played.
TEST_F(FloatingTextTest, PopsUpAtTheProjectedPointAndGoesAfterItsClip) {
    PoppingTextController::Initialize();
    for (glm::vec3 at : {glm::vec3(3, 5, 12), glm::vec3(-1, 0, -20)}) {  // the second lies behind the camera
        target->transform().setPosition(at);
        PoppingTextController::Createfloatingtext("+25", target->transform());
        FloatingText* popup = popups().back();
        EXPECT_EQ(popup->sceneObject().parent(), canvas);
        const glm::vec3 screen = camera->worldToScreenPoint(at);
        const glm::vec3 placed = popup->transform().position();
        EXPECT_NEAR(placed.x, screen.x, 1e-3);
        EXPECT_NEAR(placed.y, screen.y, 1e-3);
        EXPECT_EQ(placed.z, 0);
        ASSERT_NE(popup->pointPopuptext.get(), nullptr);
        EXPECT_EQ(popup->pointPopuptext->text, "+25");
    }
    ASSERT_EQ(popups().size(), 2u);
    const float life = popups()[0]->animator->currentClipLength(0);
    ASSERT_GT(life, 0);
    const Ref<SceneObject> first = &popups()[0]->sceneObject();
    const int frames = static_cast<int>(std::ceil(life * 64));
    step(frames - 1, 1.0 / 64);
    EXPECT_TRUE(first);
    step(1, 1.0 / 64);
    EXPECT_FALSE(first);
    EXPECT_TRUE(popups().empty());
}

// Where the interface draws it: laid out under a scaled canvas, the popup is centred on the projected
// point, not on the canvas's centre, and it keeps that place over later layouts.
TEST_F(FloatingTextTest, TheLayoutKeepsThePopupOverItsScenePoint) {
    canvas->addComponent<Canvas>();  // 1920x1080 reference units on a 1280x720 screen
    PoppingTextController::Initialize();
    target->transform().setPosition({3, 5, 12});
    PoppingTextController::Createfloatingtext("+25", target->transform());
    ASSERT_EQ(popups().size(), 1u);
    const RectTransform* rect = popups()[0]->getComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    const glm::vec3 screen = camera->worldToScreenPoint(target->transform().position());
    ASSERT_GT(glm::distance(glm::vec2(screen), glm::vec2(640, 360)), 100) << "a point away from the centre";
    for (int layout = 0; layout < 3; ++layout) {
        engine().service<Ui>().refresh();
        EXPECT_NEAR(rect->screenRect().center().x, screen.x, 0.5f) << "layout " << layout;
        EXPECT_NEAR(rect->screenRect().center().y, screen.y, 0.5f) << "layout " << layout;
    }
}

// A second Initialize keeps the template it loaded first and looks the interface root up again.
TEST_F(FloatingTextTest, InitializeTwiceKeepsTheTemplateAndFindsTheNewCanvas) {
    PoppingTextController::Initialize();
    FloatingText* templ = engine().service<Resources>().load<FloatingText>("Prefab/PopUptextparent");
    ASSERT_NE(templ, nullptr);
    canvas->setActive(false);
    SceneObject& second = engine().createObject("Canvas");
    PoppingTextController::Initialize();
    EXPECT_EQ(engine().service<Resources>().load<FloatingText>("Prefab/PopUptextparent"), templ);
    PoppingTextController::Createfloatingtext("x2", target->transform());
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0]->sceneObject().parent(), &second);
    EXPECT_FALSE(templ->sceneObject().shown()) << "the template itself never runs";
}

TEST_F(FloatingTextTest, WithoutACanvasNothingPopsUpAndTheLogSaysWhy) {
    canvas->setActive(false);
    PoppingTextController::Initialize();
    PoppingTextController::Createfloatingtext("lost", target->transform());
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(
        logged("A popping text needs PoppingTextController.Initialize(), a shown \"Canvas\" and a main camera"));
}

}  // namespace
}  // namespace sky
