#include "level/LevelManagerScript.h"

#include <algorithm>

#include "ads/AdsPluginScript.h"
#include "combat/EnemySpawnScript.h"
#include "core/LoadingTransition.h"
#include "core/SaveKeys.h"
#include "level/InLevel.h"
#include "platform/data/Describe.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace sky {

namespace {
/// The game held still behind the briefing and the pause panel.
constexpr float kStill = 0;
/// Normal speed: after the objective's OK and after a resume.
constexpr float kNormal = 1;
/// A touch faster, after the tutorial panel is closed.
constexpr float kBrisk = 1.1f;
/// Real seconds between the last rival leaving and the result screen.
constexpr double kWinPanelDelay = 1;

/// A saved choice among `count` (1 to count), or 1 when it is none of them.
int oneToCountOrFirst(int value, std::size_t count) {
    return value >= 1 && static_cast<std::size_t>(value) <= count ? value : 1;
}

/// Gives the string the reel's width at the kite's end and keeps the scene's taper towards the hands, so a
/// thicker reel reads thicker along the whole string. A width that is not above 0 leaves the string as it is.
void applyWidth(LineRenderer& line, float width) {
    if (!(width > 0)) {
        logInfo("A reel width that is not above 0 was skipped");
        return;
    }
    const float taper = line.startWidth > 0 ? line.endWidth / line.startWidth : 1;
    line.startWidth = width;
    line.endWidth = width * taper;
}
}  // namespace

PublishedInstance<LevelManagerScript> LevelManagerScript::instance;

void LevelManagerScript::describe(Describe<LevelManagerScript>& d) {
    d.field("levels", &LevelManagerScript::levels)
        .field("levelPrefs", &LevelManagerScript::levelPrefs)
        .field("pausePanel", &LevelManagerScript::pausePanel)
        .field("kitePrefs", &LevelManagerScript::kitePrefs)
        .field("reelPrefs", &LevelManagerScript::reelPrefs)
        .field("levelCompleteDialogue", &LevelManagerScript::levelCompleteDialogue)
        .field("levelFailedDialogue", &LevelManagerScript::levelFailedDialogue)
        .field("loadingbar", &LevelManagerScript::loadingbar)
        .field("loading", &LevelManagerScript::loading)
        .field("loadingPercentageText", &LevelManagerScript::loadingPercentageText)
        .field("gameOverScript", &LevelManagerScript::gameOverScript)
        .field("levelcomplete", &LevelManagerScript::levelcomplete)
        .field("reel", &LevelManagerScript::reel)
        .field("kites", &LevelManagerScript::kites)
        .field("reelMaterials", &LevelManagerScript::reelMaterials)
        .field("reelWidths", &LevelManagerScript::reelWidths)
        .field("scorePoints", &LevelManagerScript::scorePoints)
        .field("objectivePanel", &LevelManagerScript::objectivePanel)
        .field("gameOverPanelTime", &LevelManagerScript::gameOverPanelTime)
        .field("isGameStart", &LevelManagerScript::isGameStart)
        .field("playerControls", &LevelManagerScript::playerControls)
        .field("backgroundSound", &LevelManagerScript::backgroundSound)
        .field("tutorialPanel", &LevelManagerScript::tutorialPanel)
        .field("objectiveText", &LevelManagerScript::objectiveText)
        .field("levelFailedSound", &LevelManagerScript::levelFailedSound)
        .field("handPointerImage", &LevelManagerScript::handPointerImage)
        .op("LevelFailed", &LevelManagerScript::LevelFailed)
        .op("LevelCompleted", &LevelManagerScript::LevelCompleted)
        .op("objectiveOkButton", &LevelManagerScript::objectiveOkButton)
        .op("HelpTutorialButton", &LevelManagerScript::HelpTutorialButton)
        .op("TutorialOkButton", &LevelManagerScript::TutorialOkButton)
        .op("PauseButton", &LevelManagerScript::PauseButton)
        .op("ResumeButton", &LevelManagerScript::ResumeButton)
        .op("RestartBtn", &LevelManagerScript::RestartBtn)
        .op("Menu", &LevelManagerScript::Menu)
        .op("Next", &LevelManagerScript::Next)
        .op("VibrateButton", &LevelManagerScript::VibrateButton);
}

std::string LevelManagerScript::objectiveFor(int rivals) {
    return "Cut " + std::to_string(rivals) + " Kites To Complete the Level";
}

void LevelManagerScript::created() {
    instance.publish(this);
}

bool LevelManagerScript::present(const Object* o, const char* field) {
    if (o) return true;
    if (std::find(missingLogged_.begin(), missingLogged_.end(), field) == missingLogged_.end()) {
        missingLogged_.emplace_back(field);
        logInfo("LevelManagerScript on " + sceneObject().path() + ": no " + field + ", skipped");
    }
    return false;
}

int LevelManagerScript::chosen(std::string_view key, int value, std::size_t count) const {
    if (oneToCountOrFirst(value, count) == value) return value;
    const std::string name(key);
    logInfo("\"" + name + "\" is " + std::to_string(value) + ", not one of 1 to " + std::to_string(count) +
            ": 1 is used");
    return 1;
}

void LevelManagerScript::setVolume(float volume) {
    inLevel::setGlobalVolume(engine(), volume);
}

void LevelManagerScript::readyAhead() {
    const PreferenceStore* prefs = engine().findService<PreferenceStore>();
    if (!prefs || levels.empty()) return;
    // The level firstRun() will choose, which says nothing yet of a saved level out of range.
    const int level = oneToCountOrFirst(prefs->getInt(SaveKeys::kLevel), levels.size());
    if (SceneObject* root = levels[static_cast<std::size_t>(level - 1)].level.get())
        MeshRenderer::buildAheadUnder(*root);
}

void LevelManagerScript::firstRun() {
    if (AdsPluginScript* ads = AdsPluginScript::Instance())
        ads->HideBanner();
    else
        logInfo("No AdsPluginScript running: no banner to hide");
    engine().setTimeScale(kStill);

    PreferenceStore& prefs = engine().service<PreferenceStore>();
    // A level started straight from its scene (a fresh install, the driver) still has level 1 open, as the
    // level selection would have it, so that winning it unlocks level 2.
    SaveKeys::openFirstLevel(prefs);
    const int savedLevel = prefs.getInt(SaveKeys::kLevel);
    const LevelsData* level = nullptr;
    if (present(levels.empty() ? nullptr : this, "levels")) {
        levelPrefs = chosen(SaveKeys::kLevel, savedLevel, levels.size());
        // The result screen and Next read "Level": they must see the level really played.
        if (levelPrefs != savedLevel) prefs.setInt(SaveKeys::kLevel, levelPrefs);
        level = &levels[static_cast<std::size_t>(levelPrefs - 1)];
        if (present(level->level.get(), "level root")) level->level->setActive(true);
    } else {
        levelPrefs = std::max(savedLevel, 1);
    }
    if (present(kites.empty() ? nullptr : this, "kites")) {
        kitePrefs = chosen(SaveKeys::kKite, prefs.getInt(SaveKeys::kKite), kites.size());
        if (present(kites[static_cast<std::size_t>(kitePrefs - 1)].get(), "kite model"))
            kites[static_cast<std::size_t>(kitePrefs - 1)]->setActive(true);
    }
    if (present(reelMaterials.empty() ? nullptr : this, "reelMaterials")) {
        reelPrefs = chosen(SaveKeys::kReel, prefs.getInt(SaveKeys::kReel), reelMaterials.size());
        LineRenderer* line = reel ? reel->getComponent<LineRenderer>() : nullptr;
        if (present(line, "reel line")) {
            const auto index = static_cast<std::size_t>(reelPrefs - 1);
            line->material = reelMaterials[index];
            if (index < reelWidths.size()) applyWidth(*line, reelWidths[index]);
        }
    }

    isGameStart = false;
    levelcomplete = false;
    engine().setTimeScale(kBrisk);

    const int rivals = level ? static_cast<int>(level->kites.size()) : 0;
    if (level) {
        if (EnemySpawnScript* counter = EnemySpawnScript::instance.get())
            counter->enemyCount = rivals;
        else
            present(nullptr, "rival counter");
        if (present(objectiveText.get(), "objectiveText")) objectiveText->text = objectiveFor(rivals);
    }

    if (present(pausePanel.get(), "pausePanel")) pausePanel->setActive(false);
    if (levelPrefs == 1) {
        if (present(tutorialPanel.get(), "tutorialPanel")) tutorialPanel->setActive(true);
    } else {
        if (tutorialPanel) tutorialPanel->setActive(false);
        if (objectivePanel) objectivePanel->setActive(true);
    }
    // Without an objective panel there is nothing to confirm: holding the game until an OK that cannot be
    // pressed would freeze the level for good.
    if (!present(objectivePanel.get(), "objectivePanel")) startPlay();
}

void LevelManagerScript::update() {
    if (EnemySpawnScript* counter = EnemySpawnScript::instance.get()) {
        if (counter->enemyCount <= 0 && !levelcomplete && outcome_ == Outcome::None) {
            levelcomplete = true;
            outcome_ = Outcome::Won;
            logInfo("Level " + std::to_string(levelPrefs) + " won");
            startRoutine(WaitLevelComplete());
        }
    } else if (!countMissingLogged_) {
        countMissingLogged_ = true;
        logInfo("No EnemySpawnScript in the scene: the level cannot be won by cutting kites");
    }
    if (!isGameStart) engine().setTimeScale(kStill);
}

void LevelManagerScript::startPlay() {
    isGameStart = true;
    engine().setTimeScale(kNormal);
    if (present(playerControls.get(), "playerControls")) playerControls->setActive(true);
}

// ---------------------------------------------------------------- the briefing

void LevelManagerScript::objectiveOkButton() {
    isGameStart = true;
    engine().setTimeScale(kNormal);
    inLevel::playClick();
    if (present(playerControls.get(), "playerControls")) playerControls->setActive(true);
    if (objectivePanel) objectivePanel->setActive(false);
}

void LevelManagerScript::HelpTutorialButton() {
    inLevel::playClick();
    engine().setTimeScale(kStill);
    if (present(tutorialPanel.get(), "tutorialPanel")) tutorialPanel->setActive(true);
}

void LevelManagerScript::TutorialOkButton() {
    inLevel::playClick();
    if (tutorialPanel) tutorialPanel->setActive(false);
    engine().setTimeScale(kBrisk);
    if (levelPrefs == 1 && objectivePanel) objectivePanel->setActive(true);
}

// ---------------------------------------------------------------- the end of a level

void LevelManagerScript::LevelCompleted() {
    if (outcome_ != Outcome::None) {
        logInfo("LevelCompleted: the level has ended already");
        return;
    }
    levelcomplete = true;
    outcome_ = Outcome::Won;
    logInfo("Level " + std::to_string(levelPrefs) + " won");
    startRoutine(WaitLevelComplete());
}

void LevelManagerScript::LevelFailed() {
    // A won level stays won: the rival that drained the kite in the last second changes nothing.
    if (outcome_ == Outcome::Won) return;
    if (levelFailedSound) levelFailedSound->setActive(true);
    if (backgroundSound) backgroundSound->setActive(false);
    if (outcome_ == Outcome::Lost) return;  // the spent kite keeps calling; its level is lost once
    outcome_ = Outcome::Lost;
    logInfo("Level " + std::to_string(levelPrefs) + " lost");
    startRoutine(WaitLevelFailed());
}

void LevelManagerScript::showResult() {
    // The result screen takes over from the pause panel: nothing is left to resume.
    if (pausePanel) pausePanel->setActive(false);
    resultShown_ = true;
    if (present(gameOverScript.get(), "gameOverScript")) gameOverScript->setActive(true);
}

Routine LevelManagerScript::WaitLevelComplete() {
    co_await realSeconds(kWinPanelDelay);
    // Both keys before the result screen exists, so it can never see one without the other.
    SaveKeys::recordLevelEnd(engine().service<PreferenceStore>(), true);
    if (present(levelCompleteDialogue.get(), "levelCompleteDialogue")) levelCompleteDialogue->setActive(true);
    if (backgroundSound) backgroundSound->setActive(false);
    showResult();
}

Routine LevelManagerScript::WaitLevelFailed() {
    co_await realSeconds(gameOverPanelTime);
    SaveKeys::recordLevelEnd(engine().service<PreferenceStore>(), false);
    if (present(levelFailedDialogue.get(), "levelFailedDialogue")) levelFailedDialogue->setActive(true);
    showResult();
    engine().setTimeScale(kStill);
}

// ---------------------------------------------------------------- the buttons inside a level

void LevelManagerScript::PauseButton() {
    if (levelcomplete || resultShown_) return;
    setVolume(0);
    inLevel::playClick();
    engine().setTimeScale(kStill);
    if (present(pausePanel.get(), "pausePanel")) pausePanel->setActive(true);
}

void LevelManagerScript::ResumeButton() {
    setVolume(1);
    inLevel::playClick();
    if (pausePanel) pausePanel->setActive(false);
    engine().setTimeScale(kNormal);
}

void LevelManagerScript::RestartBtn() {
    setVolume(1);
    inLevel::showInterstitial();
    inLevel::playClick();
    engine().setTimeScale(kNormal);
    if (present(loading.get(), "loading")) loading->setActive(true);
    startRoutine(loading::sceneTransition(loading, loadingbar, loadingPercentageText, loading::kLevelRestart));
    if (pausePanel) pausePanel->setActive(false);
}

void LevelManagerScript::Menu() {
    setVolume(1);
    inLevel::showInterstitial();
    inLevel::playClick();
    if (pausePanel) pausePanel->setActive(false);
    if (present(loading.get(), "loading")) loading->setActive(true);
    startRoutine(loading::sceneTransition(loading, loadingbar, loadingPercentageText, loading::kLevelMainMenu));
}

void LevelManagerScript::Next() {
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    const int level = prefs.getInt(SaveKeys::kLevel);
    // Only a won level leads on, and only to a level that is open: no overlay is left over a level that
    // has nowhere to go (level 30).
    if (outcome_ != Outcome::Won || level >= SaveKeys::kLevelCount ||
        level + 1 > prefs.getInt(SaveKeys::kUnlockedLevel)) {
        logInfo("Next: no next level to open after level " + std::to_string(level));
        return;
    }
    setVolume(1);
    engine().setTimeScale(kNormal);
    if (present(loading.get(), "loading")) loading->setActive(true);
    inLevel::playClick();
    SaveKeys::advance(prefs);
    startRoutine(loading::sceneTransition(loading, loadingbar, loadingPercentageText, loading::kLevelNext));
}

void LevelManagerScript::VibrateButton() {
    engine().service<Device>().vibrate();
    logInfo("Vibrate");
}

SKY_COMPONENT(LevelManagerScript);

}  // namespace sky
