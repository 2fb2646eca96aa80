/*
 * Builds the scenery meshes directly from their generator functions and checks their shape, then
 * looks pieces up by name in the shared mesh library. The shape tests need no engine or window,
 * since they read only bounds, winding and submesh ranges from the returned mesh.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/render/Meshes.h"
#include "scenery/CityMeshes.h"
#include "scenery/KiteMeshes.h"
#include "support/MeshChecks.h"

namespace sky {

namespace {

using test::wronglyWound;

TEST(SceneryMeshes, BoundsAndWindingOfEveryPiece) {
    struct Case {
        const char* name;
        std::function<Mesh()> make;
        glm::vec3 min, max;
        float tolerance;
    };
    // The rooftop's box follows from its arguments: half of width 8 plus 0.03 gives 4.03, half of
    // depth 6 plus 0.03 gives 3.03, and height 10 plus parapet 1 gives 11.
    const Case cases[] = {
        {"fighter kite",
         [] { return scenery::kite(KiteShape::Fighter); },
         {-0.52f, -0.66f, -0.03f},
         {0.52f, 0.56f, 0.07f},
         0.02f},
        {"wide kite",
         [] { return scenery::kite(KiteShape::Wide); },
         {-0.69f, -0.56f, -0.03f},
         {0.72f, 0.44f, 0.1f},
         0.03f},
        {"rooftop",
         [] { return scenery::rooftop({.width = 8, .depth = 6, .height = 10, .parapet = 1, .stairHut = false}); },
         {-4.03f, 0, -3.03f},
         {4.03f, 11, 3.03f},
         0.01f},
        {"water tank", [] { return scenery::waterTank(); }, {-0.64f, 0, -0.63f}, {0.64f, 1.74f, 0.63f}, 0.02f},
        {"minaret",
         [] { return scenery::minaret(26); },
         {-1.6f, 0, -1.6f},
         {1.6f, 26 * 0.88f + 0.8f + 2.3f, 1.6f},
         0.01f},
    };
    for (const Case& c : cases) test::expectSoundMesh(c.name, c.make(), c.min, c.max, c.tolerance);
}

TEST(SceneryMeshes, KitesHaveSailAccentAndSparsAndATailBelow) {
    for (KiteShape s :
         {KiteShape::Fighter, KiteShape::Ribbon, KiteShape::Wide, KiteShape::Quarters, KiteShape::Arrow}) {
        const Mesh m = scenery::kite(s);
        EXPECT_EQ(wronglyWound(m), 0) << m.name;
        // Stops the test here on a wrong count, because the loop below reads submeshes 0 to 2.
        ASSERT_EQ(m.submeshCount(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_GT(m.submesh(i).indexCount, 0u);
        EXPECT_LT(m.bounds().min.y, -0.5f);  // something hangs below the bottom tip
    }
    // The ribbon's tail is long.
    EXPECT_LT(scenery::kite(KiteShape::Ribbon).bounds().min.y, -2.0f);
}

TEST(SceneryMeshes, TheLibraryKnowsEveryPieceByTheNameScenesUse) {
    for (const char* name : {"Kite/Fighter", "Kite/Ribbon", "Kite/Wide", "Kite/Quarters", "Kite/Arrow", "Rooftop",
                             "WaterTank", "Minaret", "Tree"}) {
        MeshPtr m = MeshLibrary::find(name);
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(m->name, name);
        // Compares pointers, not contents: a second lookup must return the same shared mesh.
        EXPECT_EQ(MeshLibrary::find(name), m) << "made once";
    }
    // An unknown name must give null, even under the known "Kite/" prefix.
    EXPECT_EQ(MeshLibrary::find("Kite/Dragon"), nullptr);
}

}  // namespace

}  // namespace sky
