/*
 * Checks the ad demo screen at two levels: the pure layout arithmetic of DemoScene, and the live
 * "AdsTest" scene driven by button presses. The fixture opens the scene with the simulated
 * networks on an instant preset, and a press travels as JSON through the driver, after which two
 * frames run. The tests then read the outcome from the network's own records (banners, full-screen
 * ad, request counts, toasts) or from the log. Request counts are compared with a reading taken
 * just before the press, so requests made during start-up do not matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "ads/AdsPluginScript.h"
#include "ads/DemoScene.h"
#include "app/Driver.h"
#include "platform/ads/AdNetworks.h"
#include "platform/ads/AdOverlay.h"
#include "platform/data/SceneManager.h"
#include "platform/render/Display.h"
#include "platform/ui/Button.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

using ads::AdKind;
using ads::AdNetworks;
using nlohmann::json;

// One screen size with the layout it must give. The two columns share the five row positions, so a
// single `rows` array serves both.
struct Expected {
    int width, height, fontSize;
    float buttonW, buttonH;
    float left, right;
    float rows[5];
};

// The figures fit fixed shares of the screen: at 1920x1080 a button is 35% of the width (672) and
// 15% of the height (162), and rows start at 5% (54) and step by 17.5% (189). The font fits 3.5%
// of the width with the fraction dropped: 1280 gives 44.8, expected as 44.
TEST(DemoSceneLayout, NineButtonsAndTheFontFollowTheScreen) {
    // Each figure worked out by hand from the screen's width and height.
    const Expected table[] = {
        {1920, 1080, 67, 672, 162, 192, 1056, {54, 243, 432, 621, 810}},
        {1280, 720, 44, 448, 108, 128, 704, {36, 162, 288, 414, 540}},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(std::to_string(e.width) + "x" + std::to_string(e.height));
        const DemoScene::Layout l = DemoScene::layoutFor({e.width, e.height});
        EXPECT_EQ(l.fontSize, e.fontSize);
        for (int i = 0; i < DemoScene::kButtons; ++i) {
            // Buttons 0 to 4 fill the left column and 5 to 8 the right, starting again from the
            // top row: button 5 is checked against rows[0], button 8 against rows[3].
            const bool left = i < 5;
            const Rect& r = l.buttons[i];
            EXPECT_NEAR(r.x, left ? e.left : e.right, 1e-3) << i;
            EXPECT_NEAR(r.y, e.rows[left ? i : i - 5], 1e-3) << i;
            EXPECT_NEAR(r.width, e.buttonW, 1e-3) << i;
            EXPECT_NEAR(r.height, e.buttonH, 1e-3) << i;
        }
    }
    EXPECT_EQ(DemoScene::labels()[0], "Request\nBanner");
    EXPECT_EQ(DemoScene::labels()[8], "Show\nChartBoost");
}

/// The shipped "AdsTest" scene, pressed through the automation driver as a tester's finger would.
class AdsTestScreen : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Log::get().setEcho(false);
        net = &engine().service<AdNetworks>();
        // Set before the scene opens, so that requests made while it starts already get the
        // instant preset.
        ASSERT_FALSE(net->set("all", "preset", "instant"));
        engine().service<Ui>();
        ASSERT_TRUE(engine().service<SceneManager>().open("AdsTest"));
        driver = std::make_unique<app::Driver>(engine());
        stepSeconds(1.1);  // the service's first run and the secondary network's start-up
    }
    void TearDown() override {
        // The driver was built on the engine, so it goes before the base fixture takes the engine
        // down.
        driver.reset();
        Log::get().setEcho(true);
        EngineTest::TearDown();
    }
    /// Presses a button of the screen by its label and lets the press take effect.
    void press(const std::string& label) {
        // The labels hold a real line break; building the command with json and dump() escapes it,
        // which keeps the command valid JSON.
        const json a = json::parse(driver->handle(json{{"cmd", "press"}, {"label", label}}.dump()));
        // A failed ASSERT leaves only this helper, not the calling test, so the checks after a
        // refused press still run.
        ASSERT_EQ(a["ok"], true) << a;
        step(2);
    }
    AdsPluginScript& service() { return *AdsPluginScript::Instance(); }

    AdNetworks* net = nullptr;
    std::unique_ptr<app::Driver> driver;
};

TEST_F(AdsTestScreen, DrawsTheNineButtonsLaidOutForTheScreen) {
    const auto& drawn = engine().service<Ui>().gui().buttons();
    // ASSERT, because the loop below indexes nine entries.
    ASSERT_EQ(drawn.size(), 9u);
    const DemoScene::Layout l = DemoScene::layoutFor(engine().service<Ui>().screenSize());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(drawn[i].label, DemoScene::labels()[i]);
        // Compared exactly, without the tolerance used above: the expected values come from the
        // same function for the same screen size, not from hand-worked figures.
        EXPECT_EQ(drawn[i].rect.x, l.buttons[i].x);
        EXPECT_EQ(drawn[i].rect.y, l.buttons[i].y);
        EXPECT_EQ(drawn[i].fontSize, l.fontSize);
    }
}

TEST_F(AdsTestScreen, ShowInterstitialBeforeOneHasLoadedOnlySaysItIsNotReady) {
    const std::size_t asked = net->requestCount("primary", "interstitial");
    press("Show\nInterstitial");
    EXPECT_TRUE(logged("Interstitial is not ready yet"));
    EXPECT_FALSE(net->fullScreenAd());
    EXPECT_EQ(net->requestCount("primary", "interstitial"), asked) << "no new request";
}

// One long run in which order matters: each full-screen ad is closed before the next button is
// pressed, and the interstitial is destroyed before Show is tried, so that Show has nothing loaded
// to use.
TEST_F(AdsTestScreen, EachButtonCallsItsOperation) {
    press("Request\nBanner");
    ASSERT_EQ(net->bannersOnScreen().size(), 1u);
    EXPECT_EQ(net->bannersOnScreen()[0].position, ads::AdPosition::BottomRight) << "the corner the buttons leave free";
    press("Hide\nBanner");
    EXPECT_TRUE(net->bannersOnScreen().empty());
    EXPECT_EQ(net->bannerViewCount(AdKind::Banner), 1u) << "hidden, still loaded";

    press("Request\nInterstitial");
    ASSERT_TRUE(service().isinterstitailaAvailable());
    press("Destroy\nInterstitial");
    EXPECT_FALSE(service().isinterstitailaAvailable());
    press("Show\nInterstitial");
    EXPECT_TRUE(logged("Interstitial is not ready yet")) << "the destroyed interstitial is not used";
    press("Request\nInterstitial");
    press("Show\nInterstitial");
    ASSERT_TRUE(net->fullScreenAd());
    EXPECT_EQ(net->fullScreenAd()->kind, "interstitial");
    // Waits just past the configured delay of the close button, so that the close below is
    // accepted.
    stepSeconds(net->settings().interstitial.closeButtonDelay + 0.1);
    ASSERT_TRUE(net->closeFullScreenAd());
    step(2);

    const std::size_t rewarded = net->requestCount("primary", "rewarded");
    press("Request\nRewarded Ad");
    EXPECT_EQ(net->requestCount("primary", "rewarded"), rewarded + 1);
    press("Show\nRewarded Ad");
    ASSERT_TRUE(net->fullScreenAd());
    EXPECT_EQ(net->fullScreenAd()->kind, "rewarded");
    // The rewarded ad is watched to its end before it is closed, where the interstitial only
    // waited for its close button.
    ASSERT_TRUE(net->watchToEnd());
    ASSERT_TRUE(net->closeFullScreenAd());
    step(2);

    const std::size_t secondary = net->requestCount("secondary", "interstitial", false);
    press("Request\nChartboost");
    EXPECT_EQ(net->requestCount("secondary", "interstitial", false), secondary + 1);
    press("Show\nChartBoost");
    ASSERT_TRUE(net->fullScreenAd());
    // The network is checked here rather than the kind, since that is what tells this ad from the
    // interstitial shown earlier.
    EXPECT_EQ(net->fullScreenAd()->network, "secondary");

    // The scene's own control for the medium rectangle: it comes up at the bottom left.
    stepSeconds(net->settings().interstitial.closeButtonDelay + 0.1);
    ASSERT_TRUE(net->closeFullScreenAd());
    step(2);
    // In the raw string the \n stays a backslash and an n, which the JSON parser turns into the
    // label's line break.
    const json a = json::parse(driver->handle(R"({"cmd":"press","label":"Request\nRectangle"})"));
    ASSERT_EQ(a["ok"], true) << a;
    step(2);
    // Reads the banner list afresh on each call, so the same check serves before and after hiding.
    // Kind and corner must match on the same banner, because another banner may be up as well.
    const auto rectangleShown = [this] {
        bool rectangle = false;
        for (const auto& b : net->bannersOnScreen())
            rectangle |= b.kind == AdKind::Rectangle && b.position == ads::AdPosition::BottomLeft;
        return rectangle;
    };
    EXPECT_TRUE(rectangleShown());
    // It covers most of the left column; the button beside it takes it away again.
    const json covered = json::parse(driver->handle(R"({"cmd":"press","label":"Show\nInterstitial"})"));
    // A refusal is the expected answer here, which is why the command goes to the driver directly:
    // press() would fail the test on it.
    EXPECT_EQ(covered["ok"], false) << covered;
    const json hide = json::parse(driver->handle(R"({"cmd":"press","label":"Hide\nRectangle"})"));
    ASSERT_EQ(hide["ok"], true) << hide;
    step(2);
    EXPECT_FALSE(rectangleShown());
    // The very command refused above now succeeds, so the rectangle was what stood in the way.
    const json reached = json::parse(driver->handle(R"({"cmd":"press","label":"Show\nInterstitial"})"));
    EXPECT_EQ(reached["ok"], true) << reached;
}

// The banner is requested once and then followed through three landscape sizes and a portrait one;
// it must move with the screen without being asked for again.
TEST_F(AdsTestScreen, TheBannerItAsksForCoversNoneOfItsButtonsAtAnySize) {
    press("Request\nBanner");
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{1280, 720}, Size{1920, 1080}, Size{2400, 1080}, Size{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Display& d = engine().service<Display>();
        // Window and drawing size change together, so pixels of one are pixels of the other, and
        // the two frames that follow let the screen be laid out anew.
        d.width = d.windowWidth = s.w;
        d.height = d.windowHeight = s.h;
        step(2);
        ASSERT_EQ(net->bannersOnScreen().size(), 1u);
        const ads::AdNetworks::BannerOnScreen shown = net->bannersOnScreen()[0];
        const ads::PixelRect b = ads::bannerRect(shown.size, shown.position, s.w, s.h);
        // Two rectangles are apart when one lies wholly to the right, left, below or above the
        // other. Touching edges count as clear: a button ending at x = 576 passes beside a banner
        // starting at 576.
        const auto clear = [&](const std::string& what, float x, float y, float w, float h) {
            EXPECT_TRUE(x >= b.x + b.w || x + w <= b.x || y >= b.y + b.h || y + h <= b.y)
                << what << " is under the banner";
        };
        const auto& drawn = engine().service<Ui>().gui().buttons();
        ASSERT_EQ(drawn.size(), 9u);
        for (const auto& button : drawn)
            clear(button.label, button.rect.x, button.rect.y, button.rect.width, button.rect.height);
        // The canvas measures from the bottom-left, the banner from the top-left.
        for (const char* path : {"Canvas/RectangleButton", "Canvas/HideRectangleButton"}) {
            // Flipping needs the height taken off as well, since r.y is the lower edge: on a 720
            // high screen, a button at y = 20 and 80 high has its top at 720 - 20 - 80 = 620.
            const Rect r = engine().findByPath(path)->getComponent<Button>()->pressArea();
            clear(path, r.x, static_cast<float>(s.h) - r.y - r.height, r.width, r.height);
        }
        // Geometry alone does not prove that a press gets through, so one is made at each size. It
        // is a Request, not a Show, so no full-screen ad is left over the next round.
        const json pressed = json::parse(driver->handle(R"({"cmd":"press","label":"Request\nRewarded Ad"})"));
        EXPECT_EQ(pressed["ok"], true) << pressed;
    }
}

TEST_F(AdsTestScreen, ShowRewardedAdWithNoneReadyToastsAndAsksAgain) {
    ASSERT_FALSE(net->set("rewarded", "preset", "never"));
    press("Request\nRewarded Ad");
    // Read after the Request press, so the one extra request expected below can only come from
    // Show.
    const std::size_t asked = net->requestCount("primary", "rewarded");
    press("Show\nRewarded Ad");
    // ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(net->toasts().empty());
    EXPECT_EQ(net->toasts().back(), "Sorry! no Video is available Right Now Try again Later");
    EXPECT_EQ(net->requestCount("primary", "rewarded"), asked + 1);
}

}  // namespace
}  // namespace sky
