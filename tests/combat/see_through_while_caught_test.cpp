#include <gtest/gtest.h>

#include "combat/CombatFixture.h"
#include "combat/SeeThroughWhileCaught.h"
#include "platform/render/MeshRenderer.h"

namespace sky {
namespace {

using SeeThroughWhileCaughtTest = test::CombatTest;

// The player's kite flies just beyond the rival it caught, on the same line of sight: the caught rival's body
// turns see-through so the player's kite shows through it; a rival the string has not found stays solid.
TEST_F(SeeThroughWhileCaughtTest, OnlyTheCaughtRivalLetsThePlayersKiteShowThrough) {
    KiteAiScript& caught = addRivalOnString("Caught");
    KiteAiScript& free = addRival("Free", {50, 50, 50});
    for (KiteAiScript* rival : {&caught, &free}) {
        SceneObject& body = rival->transform().child(0)->sceneObject();
        body.addComponent<MeshRenderer>().materials = {Material::plain({0.9f, 0.2f, 0.1f, 1}),
                                                       Material::plain({1, 1, 1, 1})};
        body.addComponent<SeeThroughWhileCaught>().alpha = 0.4f;
    }
    frames(3);
    ASSERT_TRUE(caught.isinPeecha);
    ASSERT_FALSE(free.isinPeecha);
    const auto materials = [](KiteAiScript& r) {
        return r.transform().child(0)->sceneObject().getComponent<MeshRenderer>()->materials;
    };
    for (const Material& m : materials(caught)) {
        EXPECT_TRUE(m.transparent);
        EXPECT_FLOAT_EQ(m.color.a, 0.4f);
    }
    EXPECT_FLOAT_EQ(materials(caught)[0].color.r, 0.9f) << "its colours stay its own";
    for (const Material& m : materials(free)) {
        EXPECT_FALSE(m.transparent);
        EXPECT_FLOAT_EQ(m.color.a, 1);
    }
    // It fades once, not a little more every frame of the fight.
    frames(30);
    EXPECT_FLOAT_EQ(materials(caught)[1].color.a, 0.4f);
}

}  // namespace
}  // namespace sky
