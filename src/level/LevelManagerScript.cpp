#include "level/LevelManagerScript.h"

#include "core/SaveKeys.h"
#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"

namespace sky {

PublishedInstance<LevelManagerScript> LevelManagerScript::instance;

void LevelManagerScript::describe(Describe<LevelManagerScript>& d) {
    d.field("levelPrefs", &LevelManagerScript::levelPrefs)
        .field("levelFailedDialogue", &LevelManagerScript::levelFailedDialogue)
        .field("gameOverScript", &LevelManagerScript::gameOverScript)
        .field("gameOverPanelTime", &LevelManagerScript::gameOverPanelTime)
        .field("backgroundSound", &LevelManagerScript::backgroundSound)
        .field("levelFailedSound", &LevelManagerScript::levelFailedSound)
        .field("handPointerImage", &LevelManagerScript::handPointerImage)
        .op("LevelFailed", &LevelManagerScript::LevelFailed);
}

void LevelManagerScript::created() {
    instance.publish(this);
}

void LevelManagerScript::LevelFailed() {
    if (levelFailedSound) levelFailedSound->setActive(true);
    if (backgroundSound) backgroundSound->setActive(false);
    startRoutine(WaitLevelFailed());
}

Routine LevelManagerScript::WaitLevelFailed() {
    co_await realSeconds(gameOverPanelTime);
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    prefs.setInt(SaveKeys::kEarning, 0);
    if (levelFailedDialogue) levelFailedDialogue->setActive(true);
    if (gameOverScript) gameOverScript->setActive(true);
    engine().setTimeScale(0);
    prefs.setString(SaveKeys::kGameOver, SaveKeys::kLevelFailed);
}

SKY_COMPONENT(LevelManagerScript);

}  // namespace sky
