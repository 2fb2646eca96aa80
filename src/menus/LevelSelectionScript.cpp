/*
 * Lets the player pick a level, refuses a locked one and otherwise starts the scene transition.
 * shown() reads the unlocked count into unlockLevelNum, and the later lock tests use that copy,
 * not the store. LoadLevel() and Selectlevel() both save the choice under kLevel and end in
 * NextButtonFunction(), which opens the lock panel or starts loading. BackButton() leaves by a
 * panel transition instead, and Unlocklevelbutton() raises the stored count and refreshes the
 * copy.
 */
#include "menus/LevelSelectionScript.h"

#include <charconv>
#include <limits>

#include "ads/AdsPluginScript.h"
#include "core/AudioScript.h"
#include "core/LoadingTransition.h"
#include "core/SaveKeys.h"
#include "menus/PopIn.h"
#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace sky {

void LevelSelectionScript::describe(Describe<LevelSelectionScript>& d) {
    d.field("levelButton", &LevelSelectionScript::levelButton)
        .field("loading", &LevelSelectionScript::loading)
        .field("loadingbar", &LevelSelectionScript::loadingbar)
        .field("loadingPercentageText", &LevelSelectionScript::loadingPercentageText)
        .field("levelNum", &LevelSelectionScript::levelNum)
        .field("unlockLevelNum", &LevelSelectionScript::unlockLevelNum)
        .field("lockLevelPanel", &LevelSelectionScript::lockLevelPanel)
        .field("currentPanel", &LevelSelectionScript::currentPanel)
        .field("currentScript", &LevelSelectionScript::currentScript)
        .field("previousScript", &LevelSelectionScript::previousScript)
        .field("previousPanel", &LevelSelectionScript::previousPanel)
        .op("LoadLevel", &LevelSelectionScript::LoadLevel)
        .op("Selectlevel", &LevelSelectionScript::Selectlevel)
        .op("NextButtonFunction", &LevelSelectionScript::NextButtonFunction)
        .op("OkButtonClick", &LevelSelectionScript::OkButtonClick)
        .op("BackButton", &LevelSelectionScript::BackButton)
        .op("Unlocklevelbutton", &LevelSelectionScript::Unlocklevelbutton);
}

// A missing service is logged once for this component, but null comes back each time, so the
// caller must test for it.
AdsPluginScript* LevelSelectionScript::adService() {
    AdsPluginScript* service = AdsPluginScript::Instance();
    if (!service && !toldNoAds_) {
        toldNoAds_ = true;
        logInfo("LevelSelectionScript: no ad service in this scene; the level selection carries on without ads");
    }
    return service;
}

void LevelSelectionScript::clickSound() {
    if (AudioScript* audio = AudioScript::instance.get()) audio->PlayClickSound();
}

void LevelSelectionScript::created() {
    // A short or broken list of buttons is the scene's fault: say so once, at load, and offer what is there.
    const std::string where = "LevelSelectionScript on " + sceneObject().path() + ": ";
    if (levelButton.size() < static_cast<std::size_t>(SaveKeys::kLevelCount))
        logError(where + "levelButton holds " + std::to_string(levelButton.size()) + " buttons for " +
                 std::to_string(SaveKeys::kLevelCount) + " levels; the levels past them cannot be chosen");
    // Entries reported here stay in the list: index i stands for level i + 1, so dropping one
    // would shift the levels after it. shown() passes over them one by one.
    for (std::size_t i = 0; i < levelButton.size(); ++i) {
        if (!levelButton[i])
            logError(where + "levelButton/" + std::to_string(i) + " names no button");
        else if (levelButton[i]->sceneObject().transform().childCount() == 0)
            logError(where + "levelButton/" + std::to_string(i) + " (" + levelButton[i]->sceneObject().path() +
                     ") has no lock mark as its first child");
    }
}

void LevelSelectionScript::shown() {
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    SaveKeys::openFirstLevel(prefs);
    unlockLevelNum = prefs.getInt(SaveKeys::kUnlockedLevel);
    // Selectlevel() uses this number as it stands, so without an earlier LoadLevel() it picks
    // level 1.
    levelNum = 1;
    // Marks of open levels come off; past the last button there is nothing more to open.
    const std::size_t open = unlockLevelNum > 0 ? static_cast<std::size_t>(unlockLevelNum) : 0;
    // Index i is level i + 1: with 5 unlocked, buttons 0 to 4 lose their mark. Marks are only
    // hidden here, not put back.
    for (std::size_t i = 0; i < levelButton.size() && i < open; ++i)
        if (levelButton[i])
            if (Transform* mark = levelButton[i]->sceneObject().transform().child(0))
                mark->sceneObject().setActive(false);
}

void LevelSelectionScript::LoadLevel(const std::string& levelName) {
    // Only the number of a level this screen has a button for may start anything: a 0, a negative number or a
    // word would otherwise pass the lock test and ask for a level that does not exist.
    std::int32_t number = 0;
    const char* first = levelName.data();
    const char* last = first + levelName.size();
    // from_chars skips no spaces and takes no plus sign, and end must reach last, so "7" passes
    // while "7a", "+7" and an empty name fail. A number too large for 32 bits sets err.
    const auto [end, err] = std::from_chars(first, last, number);
    if (err != std::errc() || end != last || number < 1 || static_cast<std::size_t>(number) > levelButton.size()) {
        logInfo("LoadLevel: \"" + levelName + "\" is not a level number from 1 to " +
                std::to_string(levelButton.size()) + "; nothing is loaded");
        return;
    }
    levelNum = number;
    logInfo(std::to_string(levelNum));
    engine().service<PreferenceStore>().setInt(SaveKeys::kLevel, levelNum);
    // With 5 unlocked, level 7 shows the panel and level 5 hides it; NextButtonFunction() then
    // repeats the same test.
    if (lockLevelPanel) lockLevelPanel->setActive(unlockLevelNum < levelNum);
    NextButtonFunction();
}

void LevelSelectionScript::Selectlevel() {
    engine().service<PreferenceStore>().setInt(SaveKeys::kLevel, levelNum);
    if (unlockLevelNum < levelNum) {
        logInfo(std::to_string(levelNum));
        if (lockLevelPanel) lockLevelPanel->setActive(true);
    } else if (lockLevelPanel) {
        lockLevelPanel->setActive(false);
    }
    NextButtonFunction();
}

void LevelSelectionScript::NextButtonFunction() {
    clickSound();
    // An equal count is open: with 5 unlocked, level 5 loads and level 6 stops here, before the
    // loading overlay is shown.
    if (unlockLevelNum < levelNum) {
        openPopIn(lockLevelPanel);
        return;
    }
    if (loading) loading->setActive(true);
    startRoutine(loading::sceneTransition(loading, loadingbar, loadingPercentageText, loading::kLevelSelectionPlay));
}

void LevelSelectionScript::OkButtonClick() {
    clickSound();
    if (lockLevelPanel) lockLevelPanel->setActive(false);
}

void LevelSelectionScript::BackButton() {
    if (AdsPluginScript* service = adService()) service->ShowInterstitial();
    logInfo("Back");
    clickSound();
    if (loading) loading->setActive(true);
    // Both pairs go along, this screen's panel and script and those of the screen before, since
    // the change-over belongs to the transition and not to this method.
    startRoutine(loading::panelTransition(
        loadingbar, loadingPercentageText,
        loading::levelSelectionBack(currentPanel, currentScript, previousPanel, previousScript, loading)));
}

void LevelSelectionScript::Unlocklevelbutton() {
    clickSound();
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    const std::int32_t unlocked = prefs.getInt(SaveKeys::kUnlockedLevel);
    // No upper bound but the integer's own: past it the count would wrap round and lock everything.
    if (unlocked < std::numeric_limits<std::int32_t>::max()) prefs.setInt(SaveKeys::kUnlockedLevel, unlocked + 1);
    // The copy must follow the store, or NextButtonFunction() would still refuse the level just
    // opened: when 5 becomes 6, level 6 now passes. Its lock mark is left to the next shown().
    unlockLevelNum = prefs.getInt(SaveKeys::kUnlockedLevel);
}

SKY_COMPONENT(LevelSelectionScript);

}  // namespace sky
