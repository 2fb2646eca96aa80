#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/data/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Display.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/OnScreenKey.h"
#include "platform/ui/OnScreenStick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

/// The flight controls of the shipped scenes, on a 16:9 window and a 20:9 phone: each sits where its
/// anchors put it and answers a finger put where it is drawn.
class OnScreenControlsLayoutTest : public test::QuietSceneTest {
protected:
    void open(const std::string& scene, int width, int height) {
        Display& d = engine().service<Display>();
        d.width = d.windowWidth = width;
        d.height = d.windowHeight = height;
        engine().service<PreferenceStore>().setInt("Level", 2);
        ASSERT_TRUE(engine().service<SceneManager>().open(scene)) << scene;
        step();
        // In a level the controls come up once the objective is confirmed.
        if (engine().findByPath("Canvas/ObjectivePanel")) {
            stepSeconds(0.5);  // the card grows in
            const PressResult ok = engine().service<Ui>().pressButton("Canvas/ObjectivePanel/Box/Ok");
            ASSERT_TRUE(ok) << ok.reason;
        }
        step();
        engine().service<Ui>().refresh();
    }
    /// The screen point (drawable pixels, origin bottom-left) that a control's own anchors and offset
    /// name when every rectangle above it fills the canvas.
    glm::vec2 designedCentre(const Graphic& g) {
        const RectTransform& rt = *g.getComponent<RectTransform>();
        const Canvas* canvas = g.sceneObject().getComponentInParent<Canvas>();
        const float s = canvas->scaleFactor();
        const Rect area = canvas->rect();
        const glm::vec2 anchor = area.min() + area.size() * rt.anchorMin;
        const glm::vec2 ownCentre = rt.anchoredPosition + rt.sizeDelta * (glm::vec2(0.5f) - rt.pivot);
        return (anchor + ownCentre) * s;
    }
    /// A finger down at p for one frame and lifted again.
    void touch(glm::vec2 p, auto&& whileDown) {
        Input& in = engine().service<Input>();
        in.push(input::PointerDown{7, p});
        step();
        whileDown();
        in.push(input::PointerUp{7, p});
        step();
    }
};

TEST_F(OnScreenControlsLayoutTest, EachControlIsTouchedWhereItIsDrawn) {
    struct Size {
        int w, h;
    };
    for (const char* scene : {"combat_sandbox", "GamePlay"}) {
        for (const Size size : {Size{1280, 720}, Size{2400, 1080}}) {
            SCOPED_TRACE(std::string(scene) + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
            open(scene, size.w, size.h);
            const std::vector<OnScreenKey*> keys = engine().findAllActive<OnScreenKey>();
            const std::vector<OnScreenStick*> sticks = engine().findAllActive<OnScreenStick>();
            ASSERT_EQ(keys.size(), 2u);
            ASSERT_EQ(sticks.size(), 1u);
            std::vector<Graphic*> all(keys.begin(), keys.end());
            all.push_back(sticks[0]);
            for (Graphic* g : all) {
                SCOPED_TRACE(g->sceneObject().path());
                const Rect r = g->screenRect();
                EXPECT_GE(r.x, 0);
                EXPECT_GE(r.y, 0);
                EXPECT_LE(r.x + r.width, static_cast<float>(size.w));
                EXPECT_LE(r.y + r.height, static_cast<float>(size.h));
                const glm::vec2 designed = designedCentre(*g);
                EXPECT_NEAR(r.center().x, designed.x, 1.0f);
                EXPECT_NEAR(r.center().y, designed.y, 1.0f);
            }
            Input& in = engine().service<Input>();
            for (OnScreenKey* k : keys) {
                SCOPED_TRACE(k->sceneObject().path());
                // The middle of the face and a point near its rim, left of the middle, both hold the key.
                const Rect r = k->screenRect();
                for (const glm::vec2 p : {r.center(), r.center() - glm::vec2(0.4f * r.width, 0)})
                    touch(p, [&] { EXPECT_TRUE(in.key(k->key)); });
                EXPECT_FALSE(in.key(k->key));
            }
            const Rect stick = sticks[0]->screenRect();
            touch(stick.center() + glm::vec2(0.3f * stick.width, 0), [&] { EXPECT_GT(in.axis("Horizontal"), 0.5f); });
        }
    }
}

// The level's top bar (level number, life, rivals left) and the buttons under it stay apart on a 16:9 window, a
// 20:9 phone and a 4:3 tablet.
TEST_F(OnScreenControlsLayoutTest, TheTopBarsPiecesNeverOverlap) {
    struct Size {
        int w, h;
    };
    const char* pieces[] = {"Canvas/HUD/LevelBadge", "Canvas/HUD/HealthFrame", "Canvas/HUD/RivalsBadge",
                            "Canvas/PauseButton", "Canvas/HelpButton"};
    for (const Size size : {Size{1280, 720}, Size{2400, 1080}, Size{1024, 768}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        open("GamePlay", size.w, size.h);
        const auto rectOf = [this](const char* path) {
            return engine().findByPath(path)->getComponent<RectTransform>()->screenRect();
        };
        for (std::size_t a = 0; a < std::size(pieces); ++a)
            for (std::size_t b = a + 1; b < std::size(pieces); ++b)
                EXPECT_TRUE(rectOf(pieces[a]).intersect(rectOf(pieces[b])).empty())
                    << pieces[a] << " overlaps " << pieces[b];
    }
}

}  // namespace
}  // namespace sky
