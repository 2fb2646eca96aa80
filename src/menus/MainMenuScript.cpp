/*
 * Turns the menu's buttons into screen changes, store pages and the quit dialog. Play goes through
 * a loading routine that is handed the panels to swap, while the two shop buttons change screens
 * at once through swapTo. The back key, read in update, takes the same path as the Exit button,
 * and quitting waits for YesButton. Ads and sound are optional: both are looked up at the moment
 * of use and passed over when absent.
 */
#include "menus/MainMenuScript.h"

#include "ads/AdsPluginScript.h"
#include "core/AudioScript.h"
#include "core/LoadingTransition.h"
#include "core/StoreLinks.h"
#include "menus/PopIn.h"
#include "platform/data/Describe.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/input/Keys.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace sky {

bool MainMenuScript::isfirsttimeplay = false;

// Each string repeats the name of its member, so renaming a member calls for a look at whatever
// refers to it by that text.
void MainMenuScript::describe(Describe<MainMenuScript>& d) {
    d.field("currentPanel", &MainMenuScript::currentPanel)
        .field("currentScript", &MainMenuScript::currentScript)
        .field("nextPanel", &MainMenuScript::nextPanel)
        .field("nextScript", &MainMenuScript::nextScript)
        .field("Loading", &MainMenuScript::Loading)
        .field("loadingbar", &MainMenuScript::loadingbar)
        .field("loadingPercentageText", &MainMenuScript::loadingPercentageText)
        .field("ExitDialogue", &MainMenuScript::ExitDialogue)
        .field("reelSelectionPanel", &MainMenuScript::reelSelectionPanel)
        .field("reelSelectionScript", &MainMenuScript::reelSelectionScript)
        .field("kiteSelectionPanel", &MainMenuScript::kiteSelectionPanel)
        .field("kiteSelectionScript", &MainMenuScript::kiteSelectionScript)
        .op("PlayButton", &MainMenuScript::PlayButton)
        .op("KiteSelectionButton", &MainMenuScript::KiteSelectionButton)
        .op("ReelSelectionButton", &MainMenuScript::ReelSelectionButton)
        .op("RateUsButton", &MainMenuScript::RateUsButton)
        .op("MoreAppsButton", &MainMenuScript::MoreAppsButton)
        .op("Exitbtn", &MainMenuScript::Exitbtn)
        .op("YesButton", &MainMenuScript::YesButton)
        .op("NoButton", &MainMenuScript::NoButton);
}

AdsPluginScript* MainMenuScript::adService() {
    AdsPluginScript* service = AdsPluginScript::Instance();
    if (!service && !toldNoAds_) {
        // The flag belongs to the component, not the class, so a menu created anew logs the
        // absence once more.
        toldNoAds_ = true;
        logInfo("MainMenuScript: no ad service in this scene; the menu carries on without ads");
    }
    return service;
}

void MainMenuScript::clickSound() {
    if (AudioScript* audio = AudioScript::instance.get()) audio->PlayClickSound();
}

void MainMenuScript::shown() {
    // The shops' half-second waits run in game time, so the menu undoes any pause a level left behind.
    engine().setTimeScale(1);
}

void MainMenuScript::firstRun() {
    if (AdsPluginScript* service = adService()) service->RequestBanner(ads::AdPosition::TopRight);
}

void MainMenuScript::update() {
    // The device's back key asks before quitting; held, it keeps the dialog popping in.
    if (engine().service<Input>().key(keys::Escape)) Exitbtn();
}

void MainMenuScript::PlayButton() {
    // Read before it is set below; the other way round the very first press would ask for an
    // interstitial too.
    if (isfirsttimeplay)
        if (AdsPluginScript* service = adService()) service->ShowInterstitial();
    isfirsttimeplay = true;
    clickSound();
    if (Loading) Loading->setActive(true);
    startRoutine(
        loading::panelTransition(loadingbar, loadingPercentageText,
                                 loading::mainMenuPlay(nextPanel, nextScript, currentPanel, currentScript, Loading)));
}

// Hides this screen before showing the next, so an object that appears in both pairs ends up
// shown. Empty references are skipped one by one, so a screen may lack a panel or a script.
void MainMenuScript::swapTo(const Ref<SceneObject>& panel, const Ref<SceneObject>& script) {
    clickSound();
    if (currentPanel) currentPanel->setActive(false);
    if (currentScript) currentScript->setActive(false);
    if (panel) panel->setActive(true);
    if (script) script->setActive(true);
}

void MainMenuScript::KiteSelectionButton() {
    swapTo(kiteSelectionPanel, kiteSelectionScript);
}

void MainMenuScript::ReelSelectionButton() {
    swapTo(reelSelectionPanel, reelSelectionScript);
}

void MainMenuScript::RateUsButton() {
    clickSound();
    StoreLinks::openGamePage(engine());
}

void MainMenuScript::MoreAppsButton() {
    clickSound();
    StoreLinks::openPublisherPage(engine());
}

void MainMenuScript::Exitbtn() {
    clickSound();
    openPopIn(ExitDialogue);
}

void MainMenuScript::YesButton() {
    clickSound();
    engine().service<Device>().quit();
}

void MainMenuScript::NoButton() {
    clickSound();
    // Exitbtn never hid the menu under the dialog, so closing the dialog is enough to return to
    // it.
    if (ExitDialogue) ExitDialogue->setActive(false);
}

SKY_COMPONENT(MainMenuScript);

}  // namespace sky
