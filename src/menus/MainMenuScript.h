#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace sky {

template <class T>
class Describe;
class AdsPluginScript;
class Slider;
class Text;

/// The main menu screen: Play (behind the loading panel), the two shops, the store links, and the quit
/// dialog that the Exit button and the device's back key (Escape) open.
class MainMenuScript : public Component {
public:
    /// Set by the first press of Play in a run, so that only later presses ask for an interstitial. Class-wide:
    /// it outlives the main menu scene. Tests set it back to false for a fresh run.
    static bool isfirsttimeplay;

    Ref<SceneObject> currentPanel;   ///< this screen's own panel
    Ref<SceneObject> currentScript;  ///< the object carrying this component
    Ref<SceneObject> nextPanel;      ///< the screen that Play leads to
    Ref<SceneObject> nextScript;
    Ref<SceneObject> Loading;  ///< the loading overlay
    Ref<Slider> loadingbar;    ///< range 0 to 100
    Ref<Text> loadingPercentageText;
    Ref<SceneObject> ExitDialogue;  ///< the quit dialog; its first child is the box that pops in
    Ref<SceneObject> reelSelectionPanel;
    Ref<SceneObject> reelSelectionScript;
    Ref<SceneObject> kiteSelectionPanel;
    Ref<SceneObject> kiteSelectionScript;

    /// How long Play shows the full loading bar before the next screen, in real seconds.
    static constexpr double kPlayWaitSeconds = 1;

    void PlayButton();
    void KiteSelectionButton();
    void ReelSelectionButton();
    void RateUsButton();
    void MoreAppsButton();
    void Exitbtn();
    void YesButton();
    void NoButton();

    static void describe(Describe<MainMenuScript>& d);

protected:
    void shown() override;
    void firstRun() override;
    void update() override;

private:
    /// The shared ad service, or none; its absence is logged the first time only.
    AdsPluginScript* adService();
    void clickSound();
    void swapTo(const Ref<SceneObject>& panel, const Ref<SceneObject>& script);

    bool toldNoAds_ = false;
};

}  // namespace sky
