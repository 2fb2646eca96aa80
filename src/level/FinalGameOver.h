#pragma once
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace sky {

template <class T>
class Describe;
class Slider;
class Text;

/// The result screen that closes every level. When it first runs it pays the level's reward into the
/// cash, shows the won or the lost presentation, opens the next level after a win and, once in the
/// game, asks for a rating after a won third level. Its buttons leave the level for the next one, the
/// same one again or the main menu, each behind the loading panel and an interstitial.
class FinalGameOver : public Component {
public:
    Ref<SceneObject> LevelFailed;         ///< the lost-level presentation
    Ref<SceneObject> loading;             ///< loading panel: the overlay
    Ref<Slider> loadingbar;               ///< loading panel: bar, 0 to 100
    Ref<Text> loadingPercentageText;      ///< loading panel: the percentage
    Ref<SceneObject> earningTxt;          ///< carries the text of the level's reward
    Ref<SceneObject> earningBar;          ///< the reward row, shown for both outcomes
    Ref<SceneObject> rateUsdialog;        ///< the rating request
    Ref<SceneObject> ScoreBar;            ///< the score row of a won level
    Ref<SceneObject> scoreText;           ///< carries the score's text
    Ref<SceneObject> objectsCounterBar;   ///< the kites-cut row of a won level
    Ref<SceneObject> objectsCounterText;  ///< carries the number of kites cut
    Ref<SceneObject> nextButton;          ///< shown only after a won level below the last

    void Restart();      ///< the same level again
    void mainMenu();     ///< back to the main menu
    void Next();         ///< the next level, after a won level below the last
    void Rateusnow();    ///< opens the game's store page; never asked again
    void Rateuslater();  ///< closes the request

    /// The " $ 500" of the reward row.
    static std::string rewardText(int earning);

    static void describe(Describe<FinalGameOver>& d);

protected:
    void firstRun() override;

private:
    void showWon(int earning, int level);
    /// Steps shared by the three ways out: volume back, interstitial, click, time scale 1, overlay.
    void leave();
    void setText(const Ref<SceneObject>& holder, const char* field, const std::string& text);
    bool present(const Object* o, const char* field);

    bool won_ = false;
    std::vector<std::string> missingLogged_;
};

}  // namespace sky
