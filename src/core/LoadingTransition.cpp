/*
 * Drives a loading overlay's bar and text, either over a scene load or over a swap of panels
 * inside one scene. sceneTransition polls the load once a frame and turns its progress into bar
 * values, while panelTransition waits once and then runs a list of steps. The forms hold what
 * differs between screens, and the builders at the end fix the order of each swap.
 */
#include "core/LoadingTransition.h"

#include <cmath>
#include <string>

#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace sky {

namespace loading {

int barValueFor(float progress) {
    const float v = progress * 112.0f;
    // Converting NaN or infinity to int is undefined, so such a progress counts as 0. A progress
    // of 0.25 gives 28.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::trunc(v));
}

void showValue(Slider* bar, Text* text, float value, const std::string& suffix) {
    if (!bar) return;
    bar->setValue(value);
    // The number comes from the bar, not from value: on a bar that ends at 100, a value of 112 is
    // written as 100. Without a bar the text stays as it was.
    if (text) text->text = std::to_string(static_cast<long long>(std::trunc(bar->value()))) + suffix;
}

const SceneForm kLevelNext{"GamePlay", " %", true, 0};
const SceneForm kLevelRestart{"GamePlay", " %", false, 0};
const SceneForm kLevelMainMenu{"MainMenu", " %", true, 1};
const SceneForm kResultPlay{"GamePlay", " %", false, 0};
const SceneForm kResultMainMenu{"MainMenu", " %", false, 1};
const SceneForm kLevelSelectionPlay{"GamePlay", "%", false, 0};

Routine sceneTransition(Ref<SceneObject> overlay, Ref<Slider> bar, Ref<Text> text, SceneForm form) {
    Engine& engine = Engine::current();
    if (form.timeScaleToOne) engine.setTimeScale(1);
    SceneManager& scenes = engine.service<SceneManager>();
    const std::shared_ptr<const SceneLoad> load = scenes.loadSceneAsync(form.target);
    if (!load) co_return;
    // A load that is already done skips the loop, and the bar is then left untouched.
    while (!load->isDone()) {
        showValue(bar.get(), text.get(), static_cast<float>(barValueFor(load->progress())), form.suffix);
        co_await nextFrame();
    }
    if (load->failed()) {
        // No scene is coming to replace the overlay. A newer load under way owns the overlay now;
        // otherwise give the player their screen back rather than leave it covered for good.
        if (!scenes.loading() && overlay) overlay->setActive(false);
        co_return;
    }
    // This is game time, so it passes only while the time scale is above 0.
    if (form.waitAfterDone > 0) co_await gameSeconds(form.waitAfterDone);
}

Routine panelTransition(Ref<Slider> bar, Ref<Text> text, PanelForm form) {
    if (form.barFullFirst) showValue(bar.get(), text.get(), 100, "%");
    co_await form.wait;
    // Nothing is awaited between steps, so the whole swap runs in one go, in list order. Missing
    // objects and empty calls are skipped; calling an empty std::function would throw.
    for (const PanelStep& s : form.swap) {
        switch (s.kind) {
            case PanelStep::Kind::Show:
                if (s.object) s.object->setActive(true);
                break;
            case PanelStep::Kind::Hide:
                if (s.object) s.object->setActive(false);
                break;
            case PanelStep::Kind::BarFull:
                showValue(bar.get(), text.get(), 100, "%");
                break;
            case PanelStep::Kind::Call:
                if (s.call) s.call();
                break;
        }
    }
}

PanelForm mainMenuPlay(Ref<SceneObject> nextPanel, Ref<SceneObject> nextScript, Ref<SceneObject> currentPanel,
                       Ref<SceneObject> currentScript, Ref<SceneObject> overlay) {
    // The wait is in real time, so it ends after a second whatever the time scale is.
    return {true,
            realSeconds(1),
            {show(nextPanel), show(nextScript), hide(currentPanel), hide(currentScript), hide(overlay)}};
}

PanelForm levelSelectionBack(Ref<SceneObject> currentPanel, Ref<SceneObject> currentScript,
                             Ref<SceneObject> previousPanel, Ref<SceneObject> previousScript,
                             Ref<SceneObject> overlay) {
    return {
        false,
        gameSeconds(0),
        {hide(currentPanel), hide(currentScript), show(previousPanel), show(previousScript), hide(overlay), barFull()}};
}

PanelForm shopNext(Ref<SceneObject> overlay, std::function<void()> saveChoice, Ref<SceneObject> currentScript,
                   Ref<SceneObject> nextPanel, Ref<SceneObject> nextScript) {
    // The choice is saved before its script is hidden and before the next panel and script appear.
    return {false,
            gameSeconds(0.5),
            {hide(overlay), call(std::move(saveChoice)), hide(currentScript), barFull(), show(nextPanel),
             show(nextScript)}};
}

PanelForm shopBack(Ref<SceneObject> previousScript, Ref<SceneObject> previousPanel, Ref<SceneObject> currentScript,
                   Ref<SceneObject> currentPanel, Ref<SceneObject> overlay) {
    return {
        false,
        gameSeconds(0.5),
        {show(previousScript), show(previousPanel), barFull(), hide(currentScript), hide(currentPanel), hide(overlay)}};
}

}  // namespace loading
}  // namespace sky
