#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "combat/KiteAiScript.h"
#include "platform/audio/Audio.h"
#include "platform/data/SceneManager.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class RivalStringTest : public test::QuietSceneTest {
protected:
};

/// How far the top of a flyer's building (its stair hut) may stand above the flyer's hand, and how far the
/// hand may be above that top, metres.
constexpr float kTallestRoofTop = 6.0f;
constexpr float kFlyersReach = 2.0f;

// A rival's string runs from its kite down to the hand of its flyer, who stands on a roof: on every level
// the string's low end lies over a building whose roof is at most a flyer's height below it.
TEST_F(RivalStringTest, EveryRivalsStringEndsAtAFlyerOnARoof) {
    engine().service<PreferenceStore>().setInt("Level", 1);
    ASSERT_TRUE(engine().service<SceneManager>().open("GamePlay"));
    step();
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        char name[32];
        std::snprintf(name, sizeof name, "Levels/Level%02d", n);
        SceneObject* level = engine().findByPath(name);
        ASSERT_NE(level, nullptr);
        const std::vector<KiteAiScript*> rivals = level->getComponentsInChildren<KiteAiScript>(true);
        const std::vector<MeshRenderer*> meshes = level->getComponentsInChildren<MeshRenderer>(true);
        ASSERT_FALSE(rivals.empty());
        for (KiteAiScript* rival : rivals) {
            SCOPED_TRACE(rival->sceneObject().name());
            const LineRenderer* string = rival->getComponent<LineRenderer>();
            ASSERT_NE(string, nullptr);
            const glm::vec3 a = string->worldPosition(0), b = string->worldPosition(1);
            const glm::vec3 hand = a.y < b.y ? a : b;
            bool onRoof = false;
            for (MeshRenderer* m : meshes) {
                if (!m->mesh || m->mesh->name != "Rooftop") continue;
                const Bounds box = m->worldBounds();
                onRoof =
                    onRoof || (hand.x > box.min.x && hand.x < box.max.x && hand.z > box.min.z && hand.z < box.max.z &&
                               hand.y >= box.max.y - kTallestRoofTop && hand.y <= box.max.y + kFlyersReach);
            }
            EXPECT_TRUE(onRoof) << "the string ends at " << hand.x << ", " << hand.y << ", " << hand.z;
        }
    }
}

}  // namespace
}  // namespace sky
