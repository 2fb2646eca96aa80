/*
 * Gives access to the scene's manager through a lookup made on demand, and describes its slider
 * and two operations by name. The level operations only log, so calling them changes no state
 * here.
 */
#include "combat/GameManager.h"

#include "platform/data/Describe.h"
#include "platform/engine/Log.h"
#include "platform/ui/Slider.h"

namespace sky {

FoundInstance<GameManager> GameManager::instance{"Cannot Find Game Object with Script Attached named GameManager"};

GameManager* GameManager::Instance() {
    return instance.get();
}

void GameManager::LevelComplete() {
    logInfo("Level Compltete");
}

void GameManager::LevelFailed() {
    logInfo("Level Failed");
}

void GameManager::describe(Describe<GameManager>& d) {
    d.field("kiteHealthSlider", &GameManager::kiteHealthSlider)
        .op("LevelComplete", &GameManager::LevelComplete)
        .op("LevelFailed", &GameManager::LevelFailed);
}

SKY_COMPONENT(GameManager);

}  // namespace sky
