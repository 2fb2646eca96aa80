#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace sky {

class Slider;
class Text;

/// The loading panel's two moving parts: the cover over a change of screen. Each screen carries its
/// own overlay, bar (range 0 to 100) and percentage text; these pieces drive them.
namespace loading {

/// The bar's value for a load's progress: progress × 112, truncated toward zero (0.5 gives 56, 0.9
/// gives 100.8 and so 100; the bar itself cuts anything above its 100 back).
int barValueFor(float progress);

/// Sets the bar and writes its value, read back after the bar has limited it, followed by `suffix`.
void showValue(Slider* bar, Text* text, float value, const std::string& suffix);

/// One scene change behind the overlay (a screen's `Wait0`, `WaitPlay`, `WaitMainMenu` or `Wait`).
struct SceneForm {
    std::string target;           ///< the scene to load, "GamePlay" or "MainMenu"
    std::string suffix;           ///< after the number: " %" in a level and on the result screen, "%" elsewhere
    bool timeScaleToOne = false;  ///< first sets the global time scale back to 1
    double waitAfterDone = 0;     ///< game seconds still waited once the load is done (seldom reached)
};

/// The routine of a scene change, for its owner to start right after showing the overlay:
/// `startRoutine(loading::sceneTransition(loading, loadingbar, loadingPercentageText, loading::kLevelNext))`.
/// It asks the scene manager for the load at once; the bar and text move in that same step and then once a
/// frame until the load is done, and the new scene takes over at the end of that frame. The overlay stays up
/// for the new scene to replace, unless the load fails (the scene manager logs why): then the routine takes
/// the overlay down, so the player is back on the screen they left. A load replaced by a newer one ends
/// quietly and leaves the overlay to the newer one.
Routine sceneTransition(Ref<SceneObject> overlay, Ref<Slider> bar, Ref<Text> text, SceneForm form);

/// The scene changes of each screen.
extern const SceneForm kLevelNext;     ///< LevelManagerScript `Wait0` (Next): "GamePlay", " %", time scale 1
extern const SceneForm kLevelRestart;  ///< LevelManagerScript `WaitPlay` (RestartBtn): "GamePlay", " %"
extern const SceneForm
    kLevelMainMenu;  ///< LevelManagerScript `WaitMainMenu` (Menu): "MainMenu", " %", time scale 1, then 1 s
extern const SceneForm kResultPlay;          ///< FinalGameOver `Wait0` (Restart, Next): "GamePlay", " %"
extern const SceneForm kResultMainMenu;      ///< FinalGameOver `WaitMainMenu` (mainMenu): "MainMenu", " %", then 1 s
extern const SceneForm kLevelSelectionPlay;  ///< LevelSelectionScript `Wait` (the level buttons): "GamePlay", "%"

/// One step of a panel swap.
struct PanelStep {
    enum class Kind { Show, Hide, BarFull, Call };
    Kind kind;
    Ref<SceneObject> object;     ///< for Show and Hide
    std::function<void()> call;  ///< for Call: the owner's own step, such as saving the chosen item
};
inline PanelStep show(const Ref<SceneObject>& o) {
    return {PanelStep::Kind::Show, o, {}};
}
inline PanelStep hide(const Ref<SceneObject>& o) {
    return {PanelStep::Kind::Hide, o, {}};
}
/// Bar to 100 and the text to "100%".
inline PanelStep barFull() {
    return {PanelStep::Kind::BarFull, {}, {}};
}
inline PanelStep call(std::function<void()> fn) {
    return {PanelStep::Kind::Call, {}, std::move(fn)};
}

/// One change of panel within a scene: a wait behind the overlay, then the swap in its owner's order.
struct PanelForm {
    bool barFullFirst = false;  ///< the bar shows 100 for the whole wait
    Wait wait = gameSeconds(0);
    std::vector<PanelStep> swap;
};

/// The routine of a panel change, for its owner to start right after showing the overlay.
Routine panelTransition(Ref<Slider> bar, Ref<Text> text, PanelForm form);

/// The panel changes of each screen, with their waits and swap orders.
/// MainMenuScript `WaitForPlay` (PlayButton): bar 100 first, 1 s of real time, then next panel and script in, current
/// out, overlay off.
PanelForm mainMenuPlay(Ref<SceneObject> nextPanel, Ref<SceneObject> nextScript, Ref<SceneObject> currentPanel,
                       Ref<SceneObject> currentScript, Ref<SceneObject> overlay);
/// LevelSelectionScript `WaitforBack` (BackButton): the next frame, current out, previous in, overlay off, bar 100.
PanelForm levelSelectionBack(Ref<SceneObject> currentPanel, Ref<SceneObject> currentScript,
                             Ref<SceneObject> previousPanel, Ref<SceneObject> previousScript, Ref<SceneObject> overlay);
/// KiteSelection and ReelSelection `waitforNext` (NextBtnFun): 0.5 s of game time, overlay off, `saveChoice` (writes
/// the shown item), current script out, bar 100, next panel and script in. The shop has hidden its current panel
/// already.
PanelForm shopNext(Ref<SceneObject> overlay, std::function<void()> saveChoice, Ref<SceneObject> currentScript,
                   Ref<SceneObject> nextPanel, Ref<SceneObject> nextScript);
/// KiteSelection and ReelSelection `waitforback` (BackButtonFun): 0.5 s of game time, previous script and panel in, bar
/// 100, current out, overlay off.
PanelForm shopBack(Ref<SceneObject> previousScript, Ref<SceneObject> previousPanel, Ref<SceneObject> currentScript,
                   Ref<SceneObject> currentPanel, Ref<SceneObject> overlay);

}  // namespace loading
}  // namespace sky
