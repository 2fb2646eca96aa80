/*
 * Checks the ad overlay without drawing it: layoutAds turns the state of AdNetworks into boxes and
 * texts for a 1280 x 720 screen, and taps are pushed into Input or Ui to see who receives them.
 * Events and input take effect as frames run, so the tests step the engine between acting and
 * checking. A probe handler registered behind the overlay counts the presses that get through to
 * the game.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ads/AdNetworks.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky::ads {
namespace {

constexpr const char* kUnit = "sim-app-pub-1234567890123456/2222222222";

/// A pointer behind the input layer, which also feeds on-screen buttons.
struct Probe : PointerHandler {
    // Presses that reached the game; it must stay 0 while an ad lies under the pointer.
    int downs = 0;
    // The comma operator counts the press first and then returns true.
    bool pointerDown(int, glm::vec2) override { return ++downs, true; }
};

// The probe is registered and the instant preset set before each test body, and one frame has
// already run by then. The tests rely on that preset when they expect a loaded ad after a single
// step.
class AdOverlayTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        input = &engine().service<Input>();
        input->addPointerHandler(&behind, 0);
        net = &engine().service<AdNetworks>();
        ASSERT_FALSE(net->set("all", "preset", "instant"));
        step();
    }
    // Computes a fresh layout on every call, so a change in the networks is visible without
    // running a frame.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const OverlayItem& i : layoutAds(*net, 1280, 720))
            if (i.kind == OverlayItem::Kind::Text) out.push_back(i.text);
        return out;
    }
    // Matches a whole text item, not a part of one, so the wording in the tests must be exact.
    bool shows(const std::string& words) const {
        const auto t = texts();
        return std::find(t.begin(), t.end(), words) != t.end();
    }
    /// A tap at a point counted from the top-left, as the layout measures.
    void tap(float x, float y) {
        // The layout measures y down from the top while input measures it up from the bottom,
        // hence the flip: a layout y of 40 is pushed as 680.
        const glm::vec2 p{x, 720 - y};
        input->push(input::PointerDown{1, p});
        input->push(input::PointerUp{1, p});
        step();
    }
    // Taps where the button belongs whether or not it is shown yet, which lets the tests press too
    // early on purpose.
    void tapClose() {
        const PixelRect c = closeButtonRect(1280, 720);
        tap(c.x + c.w / 2, c.y + c.h / 2);
    }
    AdRequest request() { return AdRequest::Builder().build(); }

    Input* input = nullptr;
    AdNetworks* net = nullptr;
    Probe behind;
};

TEST_F(AdOverlayTest, BannersAreMarkedTestAdsAtTheirAnchorsAndTapsOnThemClickTheAd) {
    BannerView banner(kUnit, kBannerSize, AdPosition::TopRight);
    BannerView rect(kUnit, kMediumRectangleSize, AdPosition::BottomLeft);
    int opened = 0;
    banner.onAdOpening.join([&](const AdSender&, const AdEventArgs&) { ++opened; });
    banner.loadAd(request());
    rect.loadAd(request());
    step();
    EXPECT_TRUE(shows("Test banner 320 x 50"));
    EXPECT_TRUE(shows("Test medium rectangle 300 x 250"));
    const auto words = texts();
    // One label for each of the two loaded banners.
    EXPECT_EQ(std::count(words.begin(), words.end(), "Test Ad"), 2);
    const auto items = layoutAds(*net, 1280, 720);
    const PixelRect br = bannerRect(kBannerSize, AdPosition::TopRight, 1280, 720);
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const OverlayItem& i) {
        return i.kind == OverlayItem::Kind::Box && i.rect.x == br.x && i.rect.w == br.w;
    }));

    // Five pixels inside the banner's top-left corner: the ad must open and the press must not
    // reach the probe.
    tap(br.x + 5, br.y + 5);
    step();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(behind.downs, 0);
    tap(640, 360);  // the game's own screen
    EXPECT_EQ(behind.downs, 1);

    // No step is needed before the check, because the layout is worked out anew from the networks'
    // state.
    banner.hide();
    EXPECT_FALSE(shows("Test banner 320 x 50"));
}

TEST_F(AdOverlayTest, FullScreenAdTakesEveryPointerAndKeyAndClosesFromItsButtonOnceShown) {
    RewardedAd ad(kUnit);
    int rewards = 0;
    ad.onUserEarnedReward.join([&](const AdSender&, const Reward&) { ++rewards; });
    ad.loadAd(request());
    step();
    // E goes down and is never released, so the false under the ad and the true after it come from
    // the overlay withholding and returning the key, not from a key event.
    input->push(input::Key{keys::E, true});
    step();
    ASSERT_TRUE(input->key(keys::E));
    ad.show();
    step();
    EXPECT_FALSE(input->key(keys::E));  // held, but the game does not see it under the ad
    EXPECT_TRUE(shows("Test rewarded video"));
    EXPECT_TRUE(shows("Reward in 5 s"));
    EXPECT_FALSE(shows("X"));

    tap(640, 360);
    tapClose();  // not yet: the button has not appeared
    EXPECT_EQ(behind.downs, 0);
    ASSERT_TRUE(net->fullScreenAd());
    // With the three frames already run since show(), about 2.05 s have passed, so 2.95 s remain
    // and the label reads 3.
    stepSeconds(2);
    EXPECT_TRUE(shows("X"));
    EXPECT_TRUE(shows("Reward in 3 s"));
    EXPECT_TRUE(shows("Closing now earns no reward"));
    // Now just over 5 s in total: the countdown gives way to the earned text and the warning about
    // closing early goes.
    stepSeconds(3);
    EXPECT_TRUE(shows("Reward earned"));
    EXPECT_FALSE(shows("Closing now earns no reward"));
    tapClose();
    step();
    EXPECT_FALSE(net->fullScreenAd());
    // Closing after the reward was earned must not pay it a second time.
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(input->key(keys::E));  // given back
    EXPECT_TRUE(texts().empty());
}

TEST_F(AdOverlayTest, WithTheInterfaceTheAdsAreItsTopOverlayAndCoverEveryPress) {
    Ui& ui = engine().service<Ui>();
    InterstitialAd ad(kUnit);
    ad.loadAd(request());
    step();
    ad.show();
    step();
    ASSERT_NE(ui.overlayAt({640, 360}), nullptr);
    EXPECT_EQ(ui.overlayAt({640, 360})->name, "interstitial");
    std::vector<std::string> drawn;
    for (const auto& t : ui.drawn(RenderPhase::Overlay).texts()) drawn.push_back(t.text);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Test Ad"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Test interstitial"), drawn.end());

    const PixelRect c = closeButtonRect(1280, 720);
    // Ui takes points with y from the bottom too, so the button's centre is flipped here as in
    // tap().
    const glm::vec2 close{c.x + c.w / 2, 720 - (c.y + c.h / 2)};
    ui.tap(close);
    EXPECT_TRUE(net->fullScreenAd());  // the button has not appeared yet
    // A little over the 2 s after which the button appears, so the second tap on the same point
    // closes the ad.
    stepSeconds(2.1);
    ui.tap(close);
    step();
    EXPECT_FALSE(net->fullScreenAd());
    // Once closed, the ad must leave no overlay behind that would go on catching presses.
    EXPECT_EQ(ui.overlayAt({640, 360}), nullptr);
    EXPECT_EQ(behind.downs, 0);
}

}  // namespace
}  // namespace sky::ads
