#include <gtest/gtest.h>

#include <algorithm>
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
#include "scenery/CityMeshes.h"
#include "scenery/Skyline.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class RivalStringTest : public test::QuietSceneTest {
protected:
    /// Opens the levels' scene, as a player reaching level 1 would.
    void openLevels() {
        engine().service<PreferenceStore>().setInt("Level", 1);
        ASSERT_TRUE(engine().service<SceneManager>().open("GamePlay"));
        step();
    }
    /// Level n's object in the levels' scene ("Levels/Level07").
    SceneObject* levelObject(int n) {
        char name[32];
        std::snprintf(name, sizeof name, "Levels/Level%02d", n);
        return engine().findByPath(name);
    }
};

/// How far the top of a flyer's building (its stair hut) may stand above the flyer's hand, and how far the
/// hand may be above that top, metres.
constexpr float kTallestRoofTop = 6.0f;
constexpr float kFlyersReach = 2.0f;

// A rival's string runs from its kite down to the hand of its flyer, who stands on a roof: on every level
// the string's low end lies over a building whose roof is at most a flyer's height below it.
TEST_F(RivalStringTest, EveryRivalsStringEndsAtAFlyerOnARoof) {
    openLevels();
    if (HasFatalFailure()) return;
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        SceneObject* level = levelObject(n);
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

/// What a city building may carry above its roof (a stair hut), metres: it must stay under a flyer's roof too.
constexpr float kStairHut = 2.5f;

// A flyer's roof is the tallest building where it stands: no city building around it rises into it, so the
// flyer stands in the open and not inside a taller house.
TEST_F(RivalStringTest, NoCityBuildingRisesIntoAFlyersRoof) {
    openLevels();
    if (HasFatalFailure()) return;
    int roofs = 0;
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        SceneObject* level = levelObject(n);
        ASSERT_NE(level, nullptr);
        level->setActive(true);  // a shown city has planned its roofs
        const std::vector<Skyline*> cities = level->getComponentsInChildren<Skyline>();
        ASSERT_EQ(cities.size(), 1u);
        const Skyline& city = *cities[0];
        const glm::mat4 toCity = city.transform().worldToLocal();
        for (MeshRenderer* m : level->getComponentsInChildren<MeshRenderer>()) {
            if (!m->mesh || m->mesh->name != "Rooftop" || m->sceneObject().name().rfind("Roof", 0) != 0) continue;
            SCOPED_TRACE(m->sceneObject().name());
            ++roofs;
            const Transform& t = m->transform();
            const float roof = t.position().y + RooftopStyle{}.height * t.lossyScale().y;
            const Bounds box = m->worldBounds();
            const glm::vec3 lo = toCity * glm::vec4(box.min, 1), hi = toCity * glm::vec4(box.max, 1);
            float tallest = 0;
            for (float x = lo.x; x <= hi.x; x += 0.25f)
                for (float z = lo.z; z <= hi.z; z += 0.25f) tallest = std::max(tallest, city.roofHeightAt({x, z}));
            EXPECT_LE(tallest + kStairHut, roof)
                << "a city roof at " << tallest << " m rises into the flyer's roof at " << roof << " m";
        }
        level->setActive(false);
    }
    EXPECT_GT(roofs, 30);
}

}  // namespace
}  // namespace sky
