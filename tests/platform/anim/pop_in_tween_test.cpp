#include <gtest/gtest.h>

#include "platform/anim/PopInTween.h"
#include "platform/engine/Transform.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class PopInTweenTest : public test::EngineTest {
protected:
    /// A dialog whose first child is the box with the tween, hidden as scenes keep them.
    PopInTween& dialog() {
        dialog_ = &engine().createObject("Dialog");
        SceneObject& box = engine().createObject("Box", dialog_);
        box.transform().setLocalScale({2, 2, 1});
        PopInTween& t = box.addComponent<PopInTween>();
        dialog_->setActive(false);
        return t;
    }
    float scaleX(PopInTween& t) { return t.transform().localScale().x; }
    SceneObject* dialog_ = nullptr;
};

TEST_F(PopInTweenTest, GrowsFromNothingWithASmallOvershootInRealTime) {
    PopInTween& t = dialog();
    engine().setTimeScale(0);  // the game held still behind the dialog
    dialog_->setActive(true);
    EXPECT_EQ(scaleX(t), 0.0f);
    float peak = 0;
    for (int i = 0; i < 17; ++i) {
        step();
        peak = std::max(peak, scaleX(t));
    }
    EXPECT_GT(peak, 2.0f) << "it swings past full size";
    EXPECT_LT(peak, 2.0f * 1.15f) << "but only a little";
    step(2);
    EXPECT_FALSE(t.isPlaying());
    EXPECT_EQ(t.transform().localScale(), glm::vec3(2, 2, 1));
}

TEST_F(PopInTweenTest, RestartStartsFromTheBeginningWhateverItWasDoing) {
    PopInTween& t = dialog();
    dialog_->setActive(true);
    step(9);  // half way: more than half grown
    ASSERT_GT(scaleX(t), 1.0f);
    t.Restart();  // as a second press of the same button does
    EXPECT_EQ(scaleX(t), 0.0f);
    EXPECT_EQ(t.elapsed(), 0.0f);
    EXPECT_EQ(t.targetScale(), glm::vec3(2, 2, 1)) << "it still grows to the box's own size";
    step(30);
    t.Restart();  // after it has finished
    EXPECT_TRUE(t.isPlaying());
    EXPECT_EQ(scaleX(t), 0.0f);
    // Showing the dialog again also starts it over.
    step(30);
    dialog_->setActive(false);
    dialog_->setActive(true);
    EXPECT_EQ(scaleX(t), 0.0f);
    step(30);
    EXPECT_EQ(scaleX(t), 2.0f);
}

TEST_F(PopInTweenTest, OddSettingsStillEndAtFullSize) {
    for (float duration : {0.0f, -1.0f, NAN}) {
        PopInTween& t = dialog();
        t.duration = duration;
        dialog_->setActive(true);
        step();
        EXPECT_EQ(scaleX(t), 2.0f) << duration;
        EXPECT_FALSE(t.isPlaying());
    }
}

}  // namespace
}  // namespace sky
