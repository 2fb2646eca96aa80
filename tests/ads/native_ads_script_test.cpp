/*
 * Runs the native ad panel against the simulated network and checks what ends up in its texts,
 * images and transparency. Opening the scene makes the panel ask twice, once on creation and once
 * on being shown, and each answer arrives after the configured delay. The tests therefore set
 * delay or preset before the request they mean to affect, then step time to either side of the
 * answer. One test builds its own smaller panel, and another hands an ad straight to the panel's
 * handler.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ads/NativeAdsScript.h"
#include "platform/ads/AdNetworks.h"
#include "platform/data/SceneManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

using ads::AdNetworks;

// Counting this line in the log tells how many ads reached a panel.
constexpr const char* kLoaded = "****************Native Ad  ----   loaded***********";
constexpr const char* kPanel = "Canvas/Menu/NativeAdPanel";

/// The native ad panel of the main menu, alone on a canvas (tests/fixtures/scenes/NativeAdPanel.json, written by
/// tools/scenegen/native_ad.py), with the simulated network answering native requests after `loadDelay`.
class NativeAdsTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The default for these tests; a test that needs a delay or a failure overrides it for
        // native ads before calling open().
        net = &engine().service<AdNetworks>();
        ASSERT_FALSE(net->set("all", "preset", "instant"));
        engine().service<SceneManager>().setSceneFolder(std::filesystem::path(SKYCUT_TEST_DIR) / "fixtures" / "scenes");
    }
    void setNative(const char* field, const char* value) { ASSERT_FALSE(net->set("native", field, value)); }
    // Opening already sends requests, so network settings must be in place first. The checks are
    // EXPECT because ASSERT returns without a value and does not compile in a function that
    // returns a reference.
    NativeAdsScript& open() {
        EXPECT_TRUE(engine().service<SceneManager>().open("NativeAdPanel"));
        NativeAdsScript* p = engine().findFirstActive<NativeAdsScript>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // Names are relative to the panel and may go deeper: "StorePill/Store" becomes
    // "Canvas/Menu/NativeAdPanel/StorePill/Store". The result is dereferenced at once, so the part
    // must exist.
    SceneObject& part(const std::string& name) { return *engine().findByPath(std::string(kPanel) + "/" + name); }
    std::string textOf(const std::string& name) { return part(name).getComponent<Text>()->text; }
    float alpha() { return engine().findByPath(kPanel)->getComponent<CanvasGroup>()->alpha; }
    std::size_t nativeRequests() const { return net->requestCount("primary", "native"); }

    AdNetworks* net = nullptr;
};

TEST_F(NativeAdsTest, TheFirstShowingAsksTwiceAndTheAdThatArrivesLastFillsThePanel) {
    setNative("loadDelay", "0.5");
    NativeAdsScript& panel = open();
    EXPECT_EQ(nativeRequests(), 2u) << "created, then shown";
    EXPECT_FALSE(part("Icon").activeSelf()) << "no icon before an ad";
    EXPECT_EQ(alpha(), 0.0f);

    // Both requests went out on opening with a delay of 0.5, so by 0.6 seconds both answers are
    // in.
    stepSeconds(0.6);
    EXPECT_EQ(loggedCount(kLoaded), 2u);
    // The network serves its test creatives in turn: the second answer is the second creative.
    EXPECT_EQ(textOf("Headline"), "Test Ad: Harbour Run");
    EXPECT_EQ(textOf("Advertiser"), "Sample Studio");
    EXPECT_EQ(textOf("StorePill/Store"), "Test Store");
    EXPECT_EQ(textOf("Body"), "This is a test ad. Race boats around the bay.");
    EXPECT_TRUE(part("Icon").activeSelf());
    ASSERT_NE(part("Icon").getComponent<RawImage>()->currentTexture(), nullptr);
    EXPECT_NE(part("AdChoices").getComponent<RawImage>()->currentTexture(), nullptr);
    EXPECT_EQ(alpha(), 1.0f);
    EXPECT_FALSE(panel.unifiedNativeAdLoaded) << "put on the panel at once";

    // The icon, the AdChoices logo, the headline and the body are the ad's registered parts, in that order.
    ASSERT_TRUE(panel.nativeAd);
    const auto& regs = panel.nativeAd->registrations();
    // ASSERT, because the four entries are indexed below. Comparing addresses shows that the
    // registered objects are the panel's own parts and not others of the same name.
    ASSERT_EQ(regs.size(), 4u);
    EXPECT_EQ(regs[0].part, "icon");
    EXPECT_EQ(regs[0].object.get(), &part("Icon"));
    EXPECT_EQ(regs[1].object.get(), &part("AdChoices"));
    EXPECT_EQ(regs[2].object.get(), &part("Headline"));
    EXPECT_EQ(regs[3].object.get(), &part("Body"));
}

// Opening uses up the first two test creatives at once, so the request made on showing the panel
// again brings the third.
TEST_F(NativeAdsTest, HidingAndShowingAgainAsksAnewWhileTheOldAdStaysUp) {
    NativeAdsScript& panel = open();
    step(2);
    const std::string first = textOf("Headline");
    ASSERT_FALSE(first.empty());

    // Changed only after the first ads are in, so it slows just the next request: at 0.5 seconds
    // the answer is still out, and at 1.1 it has come.
    setNative("loadDelay", "1");
    panel.sceneObject().setActive(false);
    EXPECT_EQ(nativeRequests(), 2u) << "hiding asks nothing";
    panel.sceneObject().setActive(true);
    EXPECT_EQ(nativeRequests(), 3u);
    stepSeconds(0.5);
    EXPECT_EQ(textOf("Headline"), first) << "the old ad stays until the new one arrives";
    EXPECT_EQ(alpha(), 1.0f);
    stepSeconds(0.6);
    EXPECT_EQ(textOf("Headline"), "Test Ad: Chai Corner");
}

// Covers both opening requests failing: two failure lines, no loaded line, and the panel still
// empty and transparent.
TEST_F(NativeAdsTest, AFailedLoadOnlyLogsAndLeavesThePanelAsTheDesignersMadeIt) {
    ASSERT_FALSE(net->set("native", "preset", "fail"));
    NativeAdsScript& panel = open();
    step(2);
    EXPECT_EQ(loggedCount(kLoaded), 0u);
    std::size_t failures = 0;
    // rfind with position 0 matches only at the start of the line, and the resulting bool adds 0
    // or 1. The reason that follows the prefix is left unchecked.
    for (const LogLine& l : Log::get().since(0)) failures += l.text.rfind("Native ad failed to load: ", 0) == 0;
    EXPECT_EQ(failures, 2u);
    EXPECT_EQ(textOf("Headline"), "");
    EXPECT_FALSE(part("Icon").activeSelf());
    EXPECT_EQ(alpha(), 0.0f);
    EXPECT_FALSE(panel.nativeAd);
    // Leaves ample time for a retry, so an unchanged count means that none was made.
    stepSeconds(3);
    EXPECT_EQ(nativeRequests(), 2u) << "no retry until the panel is shown again";
}

TEST_F(NativeAdsTest, AnAnswerThatComesAfterTheSceneIsGoneIsDropped) {
    setNative("loadDelay", "0.5");
    open();
    // The switch loads nothing, so after the frame no panel is left while both answers are still
    // on their way.
    engine().requestSceneSwitch([] {});  // another scene takes over at the end of this frame
    step();
    EXPECT_EQ(engine().findFirstActive<NativeAdsScript>(), nullptr);
    stepSeconds(1);
    // Without this check, the zero below could just mean that the answers had not come yet.
    EXPECT_EQ(net->pendingAnswers(), 0u) << "both answers came";
    EXPECT_EQ(loggedCount(kLoaded), 0u) << "and reached no panel";
}

TEST_F(NativeAdsTest, APanelWithPartsMissingSaysSoOnceAndShowsTheRest) {
    // The panel is built by hand as staged objects, and the heading is assigned before goLive, so
    // the script finds its one part in place when it starts.
    SceneObject& canvas = engine().createStagedObject("Canvas");
    canvas.addComponent<Canvas>();
    SceneObject& card = engine().createStagedObject("Card", &canvas);
    card.addComponent<RectTransform>();
    SceneObject& heading = engine().createStagedObject("Heading", &card);
    heading.addComponent<RectTransform>();
    auto& script = card.addComponent<NativeAdsScript>();
    script.nativeAdHeadingText = &heading.addComponent<Text>();
    engine().goLive(canvas);
    step(2);

    std::size_t said = 0;
    // Matches the start of the warning, up to the first two missing parts; the rest of the list is
    // not checked.
    for (const LogLine& l : Log::get().since(0))
        if (l.text.rfind("NativeAdsScript on Canvas/Card has no nativeAdCanvas, nativeAdIconImage", 0) == 0) ++said;
    EXPECT_EQ(said, 1u);
    EXPECT_TRUE(logged(kLoaded));
    EXPECT_FALSE(heading.getComponent<Text>()->text.empty());
    ASSERT_TRUE(script.nativeAd);
    EXPECT_EQ(script.nativeAd->registrations().size(), 1u) << "only the headline is there to register";
}

// Steps on after the first impression to show that the count stays at one while the same ad
// remains in view.
TEST_F(NativeAdsTest, TheNetworkCountsAnImpressionOnceSeenAndAClickOnARegisteredPart) {
    NativeAdsScript& panel = open();
    step(3);
    ASSERT_TRUE(panel.nativeAd);
    EXPECT_EQ(panel.nativeAd->impressions(), 1);
    step(10);
    EXPECT_EQ(panel.nativeAd->impressions(), 1) << "one impression for each ad";

    Ui& ui = engine().service<Ui>();
    // The tap goes through the UI at the centre of the part on screen, so it tests the click path
    // as a finger would use it. The second tap must leave the count at 1.
    ui.tap(part("Headline").getComponent<RectTransform>()->screenRect().center());
    EXPECT_EQ(panel.nativeAd->clicks(), 1);
    ui.tap(part("Advertiser").getComponent<RectTransform>()->screenRect().center());
    EXPECT_EQ(panel.nativeAd->clicks(), 1) << "the advertiser is not a registered part";
}

TEST_F(NativeAdsTest, AnAdOnAPanelNobodySeesEarnsNoImpression) {
    NativeAdsScript& panel = open();
    step(2);
    ASSERT_TRUE(panel.nativeAd);
    // Read now, because the handler below puts another ad in nativeAd, with a count of its own.
    const auto seen = panel.nativeAd->impressions();
    // A later ad arrives while the panel is hidden: it is put on the panel but not seen.
    panel.sceneObject().setActive(false);
    // Calls the handler directly, with no request to the network and no icon or logo. The zero
    // below also shows that the ad was replaced, since the first one already stood at 1.
    panel.HandleUnifiedNativeAdLoaded({}, std::make_shared<ads::NativeAd>("h", "a", "s", "b", nullptr, nullptr));
    step(3);
    EXPECT_EQ(panel.nativeAd->impressions(), 0);
    EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace sky
