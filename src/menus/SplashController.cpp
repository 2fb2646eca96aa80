/*
 * Prepares ads and the device in firstRun, then leaves the scene through a timed call to
 * LoadSplash, which describe also publishes as an operation.
 */
#include "menus/SplashController.h"

#include "ads/AdsPluginScript.h"
#include "platform/data/Describe.h"
#include "platform/data/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky {

void SplashController::describe(Describe<SplashController>& d) {
    d.op("LoadSplash", &SplashController::LoadSplash);
}

void SplashController::firstRun() {
    if (AdsPluginScript* ads = AdsPluginScript::Instance()) {
        ads->CreateAndLoadRewardedAd();
        ads->RequestInterstitial();
    } else {
        // A missing service costs only the two requests: the wake setting and the timer below run
        // on either branch.
        logInfo("SplashController: no ad service in this scene; the game starts without ads");
    }
    engine().service<Device>().keepScreenAwake(true);
    callAfter(kSplashSeconds, [this] { LoadSplash(); });
}

void SplashController::LoadSplash() {
    engine().service<SceneManager>().loadScene("MainMenu");
}

SKY_COMPONENT(SplashController);

}  // namespace sky
