/*
 * Runs the result screen from the stored outcome of the level just ended. firstRun pays the
 * reward, decides whether Next is offered and shows the lost or won presentation, which freezes
 * game time. Restart, mainMenu and Next go through leave(), which restores time and volume and
 * raises the overlay, and then start a scene transition. Scene references may be missing:
 * present() logs the gap and that part is skipped.
 */
#include "level/FinalGameOver.h"

#include <algorithm>

#include "core/AudioScript.h"
#include "core/LoadingTransition.h"
#include "core/SaveKeys.h"
#include "core/StoreLinks.h"
#include "level/InLevel.h"
#include "level/LevelManagerScript.h"
#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace sky {

namespace {
/// The rating request comes after a won level whose number is a multiple of this.
constexpr int kRatingEvery = 3;
}  // namespace

void FinalGameOver::describe(Describe<FinalGameOver>& d) {
    d.field("LevelFailed", &FinalGameOver::LevelFailed)
        .field("loading", &FinalGameOver::loading)
        .field("loadingbar", &FinalGameOver::loadingbar)
        .field("loadingPercentageText", &FinalGameOver::loadingPercentageText)
        .field("earningTxt", &FinalGameOver::earningTxt)
        .field("earningBar", &FinalGameOver::earningBar)
        .field("rateUsdialog", &FinalGameOver::rateUsdialog)
        .field("ScoreBar", &FinalGameOver::ScoreBar)
        .field("scoreText", &FinalGameOver::scoreText)
        .field("objectsCounterBar", &FinalGameOver::objectsCounterBar)
        .field("objectsCounterText", &FinalGameOver::objectsCounterText)
        .field("nextButton", &FinalGameOver::nextButton)
        .op("Restart", &FinalGameOver::Restart)
        .op("mainMenu", &FinalGameOver::mainMenu)
        .op("Next", &FinalGameOver::Next)
        .op("Rateusnow", &FinalGameOver::Rateusnow)
        .op("Rateuslater", &FinalGameOver::Rateuslater);
}

std::string FinalGameOver::rewardText(int earning) {
    return " $ " + std::to_string(earning);
}

// Returns whether o exists. A missing one is logged once per field name for this component, so
// repeated calls do not flood the log.
bool FinalGameOver::present(const Object* o, const char* field) {
    if (o) return true;
    if (std::find(missingLogged_.begin(), missingLogged_.end(), field) == missingLogged_.end()) {
        missingLogged_.emplace_back(field);
        logInfo("FinalGameOver on " + sceneObject().path() + ": no " + field + ", skipped");
    }
    return false;
}

void FinalGameOver::setText(const Ref<SceneObject>& holder, const char* field, const std::string& text) {
    // A missing holder and a holder without a Text below it are reported alike, under the field's
    // name.
    Text* t = holder ? holder->getComponentInChildren<Text>() : nullptr;
    if (present(t, field)) t->text = text;
}

void FinalGameOver::firstRun() {
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    // Kept for the reward row; the payout itself returns the new total, not the reward.
    const int earning = prefs.getInt(SaveKeys::kEarning);
    SaveKeys::payout(prefs);
    const int level = prefs.getInt(SaveKeys::kLevel);
    const std::string outcome = prefs.getString(SaveKeys::kGameOver);
    won_ = outcome == SaveKeys::kLevelComplete;
    // Next leads only out of a won level below the last: after a loss it would open a level still locked.
    if (!won_ || level >= SaveKeys::kLevelCount) {
        if (present(nextButton.get(), "nextButton")) nextButton->setActive(false);
    }
    // An outcome that is neither of the two known texts shows no presentation and leaves time
    // running, but Next is already hidden by then.
    if (outcome == SaveKeys::kLevelFailed) {
        if (present(earningBar.get(), "earningBar")) earningBar->setActive(true);
        engine().setTimeScale(0);
        if (present(LevelFailed.get(), "LevelFailed")) LevelFailed->setActive(true);
        return;
    }
    if (won_) showWon(earning, level);
}

void FinalGameOver::showWon(int earning, int level) {
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    if (present(earningBar.get(), "earningBar")) earningBar->setActive(true);
    // Game time stays frozen while the result is shown, until leave() sets the scale back to 1.
    engine().setTimeScale(0);
    if (present(ScoreBar.get(), "ScoreBar")) ScoreBar->setActive(true);
    if (AudioScript* audio = AudioScript::instance.get())
        audio->PlayLevelCompleteSound();
    else
        logInfo("No AudioScript in the scene: no level-complete sound");

    const LevelManagerScript* manager = LevelManagerScript::instance.get();
    if (present(manager, "LevelManagerScript")) {
        setText(scoreText, "scoreText", std::to_string(manager->scorePoints));
        if (present(objectsCounterBar.get(), "objectsCounterBar")) objectsCounterBar->setActive(true);
        const int played = manager->levelPrefs;
        // Levels count from 1 and the vector from 0, so level 3 reads levels[2]. Testing for at
        // least 1 first keeps a negative number from becoming a huge index in the cast.
        if (played >= 1 && static_cast<std::size_t>(played) <= manager->levels.size())
            setText(objectsCounterText, "objectsCounterText",
                    std::to_string(manager->levels[static_cast<std::size_t>(played - 1)].kites.size()));
        else
            present(nullptr, "levels entry of the level played");
    }
    setText(earningTxt, "earningTxt", rewardText(earning));

    // Next compares against "UnlockedLevel", so this has to run before the player can use that
    // button.
    SaveKeys::unlockNext(prefs);
    // Winning level 3 asks if "RateUs" is still 0. The flag is set as soon as the request comes
    // up, whatever the player answers, so winning level 6 later does not ask again.
    if (level % kRatingEvery == 0 && prefs.getInt(SaveKeys::kRateUs) == 0) {
        if (present(rateUsdialog.get(), "rateUsdialog")) rateUsdialog->setActive(true);
        prefs.setInt(SaveKeys::kRateUs, 1);
    }
}

void FinalGameOver::leave() {
    inLevel::setGlobalVolume(engine(), 1);
    inLevel::showInterstitial();
    inLevel::playClick();
    // The result forms do not reset the time scale themselves, and the main menu form waits a
    // second of game time, which would not pass at scale 0.
    engine().setTimeScale(1);
    if (present(loading.get(), "loading")) loading->setActive(true);
}

void FinalGameOver::Restart() {
    leave();
    // Before :: the compiler looks only for namespaces and types, so loading:: is the namespace
    // although a member has the same name. "Level" is not changed, which makes this the same level
    // again.
    startRoutine(loading::sceneTransition(loading, loadingbar, loadingPercentageText, loading::kResultPlay));
}

void FinalGameOver::mainMenu() {
    leave();
    startRoutine(loading::sceneTransition(loading, loadingbar, loadingPercentageText, loading::kResultMainMenu));
}

void FinalGameOver::Next() {
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    const int level = prefs.getInt(SaveKeys::kLevel);
    // Checked before leave(), so a refused press shows no interstitial or overlay. After winning
    // level 5 with 5 unlocked, 6 is open and the press passes; a second press then finds level 6,
    // needs 7 and is refused.
    if (!won_ || level >= SaveKeys::kLevelCount || level + 1 > prefs.getInt(SaveKeys::kUnlockedLevel)) {
        logInfo("Next: no next level to open after level " + std::to_string(level));
        return;
    }
    leave();
    // The new level number is stored before the load of "GamePlay" is requested; this is all that
    // sets Next apart from Restart.
    SaveKeys::advance(prefs);
    startRoutine(loading::sceneTransition(loading, loadingbar, loadingPercentageText, loading::kResultPlay));
}

void FinalGameOver::Rateuslater() {
    inLevel::playClick();
    // "RateUs" needs no write here, since showWon set it when it brought the request up.
    if (rateUsdialog) rateUsdialog->setActive(false);
}

void FinalGameOver::Rateusnow() {
    inLevel::playClick();
    StoreLinks::openGamePage(engine());
    // Written whether or not the store page opened, as the result of openGamePage is not looked
    // at.
    engine().service<PreferenceStore>().setInt(SaveKeys::kRateUs, 1);
    if (rateUsdialog) rateUsdialog->setActive(false);
}

SKY_COMPONENT(FinalGameOver);

}  // namespace sky
