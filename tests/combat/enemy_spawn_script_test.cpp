#include <gtest/gtest.h>

#include "combat/CombatFixture.h"

namespace sky {
namespace {

using test::CombatTest;
using EnemySpawnScriptTest = CombatTest;

TEST_F(EnemySpawnScriptTest, CountsOnlyShownMarkersEveryFrame) {
    EXPECT_EQ(EnemySpawnScript::instance.get(), spawn);
    frames();
    EXPECT_EQ(spawn->enemyCount, 0);  // a level without markers counts 0 in its first frame
    EXPECT_EQ(countText->text, "0");

    SceneObject& level1 = engine().createStagedObject("Level1");
    SceneObject& level2 = engine().createStagedObject("Level2");
    level2.setActive(false);
    KiteAiScript& a = addRival("A", {30, 0, 0}, &level1);
    addRival("B", {30, 0, 0}, &level1);
    addRival("C", {30, 0, 0}, &level2);     // under a hidden level root
    a.sceneObject().addComponent<Enemy>();  // two markers on one rival count two
    engine().goLive(level1);
    engine().goLive(level2);
    frames();
    EXPECT_EQ(spawn->enemyCount, 3);
    EXPECT_EQ(countText->text, "3");
    EXPECT_EQ(spawn->enemies.size(), 3u);

    a.sceneObject().setActive(false);
    frames();
    EXPECT_EQ(spawn->enemyCount, 1);
    level2.setActive(true);
    frames();
    EXPECT_EQ(spawn->enemyCount, 2);
    // The level manager's own write is overwritten by the next count.
    spawn->enemyCount = 7;
    frames();
    EXPECT_EQ(spawn->enemyCount, 2);
}

TEST_F(EnemySpawnScriptTest, GameManagerOperationsOnlyWriteTheirLines) {
    gameManager->LevelComplete();
    gameManager->LevelFailed();
    EXPECT_TRUE(logged("Level Compltete"));
    EXPECT_TRUE(logged("Level Failed"));
}

}  // namespace
}  // namespace sky
