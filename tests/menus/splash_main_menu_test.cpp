#include <gtest/gtest.h>

#include "menus/MainMenuScript.h"
#include "menus/MenuSceneTest.h"
#include "platform/anim/PopInTween.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/input/Keys.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace sky {
namespace {

using ads::AdPosition;

class SplashMainMenuTest : public test::MenuSceneTest {
protected:
    bool fullScreenAdShowing() { return net().fullScreenAd().has_value(); }
};

// The splash warms the ad service up, keeps the screen on and opens the menu after three seconds of game
// time, which asks for its banner at the top right; the service comes along.
TEST_F(SplashMainMenuTest, SplashOpensTheMenuAfterThreeSecondsAndTheMenuAsksForItsBanner) {
    ASSERT_TRUE(scenes().open("Splash"));
    stepSeconds(2.95);
    EXPECT_EQ(scenes().activeScene(), "Splash");
    EXPECT_EQ(net().requestCount("primary", "rewarded"), 2u);  // the service's own start-up asks for one too
    EXPECT_EQ(net().requestCount("primary", "interstitial"), 1u);
    EXPECT_TRUE(engine().service<Device>().screenKeptAwake());
    EXPECT_EQ(net().requestCount("primary", "banner"), 0u);

    stepSeconds(0.1);
    EXPECT_EQ(scenes().activeScene(), "MainMenu");
    EXPECT_NE(AdsPluginScript::Instance(), nullptr);
    EXPECT_FALSE(shown("Canvas/Loading"));
    EXPECT_TRUE(shown("Canvas/MainMenuPanel"));
    step(2);
    const auto banners = net().bannersOnScreen();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].position, AdPosition::TopRight);
}

// The first Play of a run goes straight on; every later one, also after coming back from a level, asks for an
// interstitial. Play holds the full bar for one second of real time, even with the game held still.
TEST_F(SplashMainMenuTest, FirstPlayOfARunShowsNoInterstitialAndLaterOnesDo) {
    AdsPluginScript& service = adService();
    openMenu();
    service.RequestInterstitial();
    step(2);
    ASSERT_TRUE(service.isinterstitailaAvailable());

    engine().setTimeScale(0);
    press("Canvas/MainMenuPanel/PlayButton");
    EXPECT_FALSE(fullScreenAdShowing());
    EXPECT_TRUE(MainMenuScript::isfirsttimeplay);
    auto* bar = object("Canvas/Loading/Bar")->getComponent<Slider>();
    auto* percent = object("Canvas/Loading/Percent")->getComponent<Text>();
    stepSeconds(0.98);
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(percent->text, "100%");
    EXPECT_TRUE(shown("Canvas/MainMenuPanel"));
    stepSeconds(0.05);
    EXPECT_FALSE(shown("Canvas/Loading"));
    EXPECT_FALSE(shown("Canvas/MainMenuPanel"));
    EXPECT_FALSE(shown("MainMenuScript"));
    EXPECT_TRUE(shown("Canvas/KiteShopPanel"));
    EXPECT_TRUE(shown("KiteShopScript"));

    // Back from a level: the menu scene again, in the same run.
    openMenu();
    EXPECT_EQ(engine().time().timeScale, 1);
    press("Canvas/MainMenuPanel/PlayButton");
    EXPECT_TRUE(fullScreenAdShowing());
}

TEST_F(SplashMainMenuTest, ExitDialogOpensFromItsButtonAndEveryFrameTheBackKeyIsHeld) {
    adService();
    openMenu();
    press("Canvas/MainMenuPanel/ExitButton");
    EXPECT_TRUE(shown("Canvas/ExitDialogue"));
    press("Canvas/ExitDialogue/Box/NoButton");
    EXPECT_FALSE(shown("Canvas/ExitDialogue"));

    Input& input = engine().service<Input>();
    auto* tween = object("Canvas/ExitDialogue/Box")->getComponent<PopInTween>();
    input.setKeyOverride(keys::Escape, true);
    step();
    EXPECT_TRUE(shown("Canvas/ExitDialogue"));
    const std::size_t before = clicks();
    step(5);
    EXPECT_EQ(clicks(), before + 5);  // one click and one fresh pop-in per frame held
    EXPECT_TRUE(tween->isPlaying());
    EXPECT_LT(tween->elapsed(), 0.02f);
    input.setKeyOverride(keys::Escape, false);
    step(3);
    EXPECT_EQ(clicks(), before + 5);
    EXPECT_GT(tween->elapsed(), 0.04f);

    EXPECT_FALSE(engine().service<Device>().quitRequested());
    press("Canvas/ExitDialogue/Box/YesButton");
    EXPECT_TRUE(engine().service<Device>().quitRequested());
}

// Kites and Reels open their shop at once; the store buttons open the configured pages.
TEST_F(SplashMainMenuTest, ShopButtonsSwapAtOnceAndStoreButtonsOpenTheirPages) {
    adService();
    openMenu();
    press("Canvas/MainMenuPanel/ReelsButton");
    EXPECT_TRUE(shown("Canvas/ReelShopPanel"));
    EXPECT_TRUE(shown("ReelShopScript"));
    EXPECT_FALSE(shown("Canvas/MainMenuPanel"));
    EXPECT_FALSE(shown("MainMenuScript"));
    EXPECT_FALSE(shown("Canvas/Loading"));

    openMenu();
    press("Canvas/MainMenuPanel/KitesButton");
    EXPECT_TRUE(shown("Canvas/KiteShopPanel"));
    EXPECT_FALSE(shown("Canvas/MainMenuPanel"));

    openMenu();
    press("Canvas/MainMenuPanel/RateUsButton");
    press("Canvas/MainMenuPanel/MoreAppsButton");
    const auto& opened = engine().service<Device>().openedUrls();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].starts_with("https://")) << opened[0];
    EXPECT_TRUE(opened[1].starts_with("https://")) << opened[1];
    EXPECT_NE(opened[0], opened[1]);
}

// The menu scene started on its own (no splash before it): one line says the ads are missing, and the menu
// still does all it should.
TEST_F(SplashMainMenuTest, WithoutAnAdServiceTheMenuSaysSoOnceAndWorks) {
    openMenu();
    const std::string line = "MainMenuScript: no ad service in this scene; the menu carries on without ads";
    EXPECT_EQ(loggedCount(line), 1u);  // the banner
    for (int run = 0; run < 2; ++run) {
        openMenu();
        press("Canvas/MainMenuPanel/PlayButton");  // the second asks for an interstitial
        stepSeconds(1.05);
        EXPECT_TRUE(shown("Canvas/KiteShopPanel"));
    }
    EXPECT_EQ(loggedCount(line), 3u);  // once for each menu that looked, never once per use
    EXPECT_EQ(loggedCount("Interstitial is not ready yet"), 0u);
}

}  // namespace
}  // namespace sky
