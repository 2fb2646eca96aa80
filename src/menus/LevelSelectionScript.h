#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace sky {

template <class T>
class Describe;
class AdsPluginScript;
class Button;
class Slider;
class Text;

/// The level selection: one button per level with a lock mark (the button's first child) on the levels not
/// yet open. An open level is stored under "Level" and "GamePlay" loads behind the loading panel; a locked one
/// pops the lock panel up instead.
class LevelSelectionScript : public Component {
public:
    std::vector<Ref<Button>> levelButton;  ///< level 1 first; each button's first child is its lock mark
    Ref<SceneObject> loading;              ///< the loading overlay
    Ref<Slider> loadingbar;                ///< range 0 to 100
    Ref<Text> loadingPercentageText;
    std::int32_t levelNum = 1;        ///< the level last chosen here; 1 each time the screen is shown
    std::int32_t unlockLevelNum = 0;  ///< "UnlockedLevel" as read when the screen was shown (or unlocked since)
    Ref<SceneObject> lockLevelPanel;  ///< pops in for a locked level; its first child is the box
    Ref<SceneObject> currentPanel;
    Ref<SceneObject> currentScript;
    Ref<SceneObject> previousScript;  ///< the screen Back returns to
    Ref<SceneObject> previousPanel;

    /// A level button: `levelName` is the level's number in decimal, 1 up to the number of level buttons.
    /// Any other text is logged and changes nothing.
    void LoadLevel(const std::string& levelName);
    /// Starts the level held in levelNum.
    void Selectlevel();
    /// Starts levelNum when it is open, or pops the lock panel up.
    void NextButtonFunction();
    void OkButtonClick();
    void BackButton();
    /// A developer's button: opens one more level (no upper bound); the marks catch up the next time the screen
    /// is shown.
    void Unlocklevelbutton();

    static void describe(Describe<LevelSelectionScript>& d);

protected:
    void created() override;
    void shown() override;

private:
    AdsPluginScript* adService();
    void clickSound();

    bool toldNoAds_ = false;
};

}  // namespace sky
