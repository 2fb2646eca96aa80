/*
 * Drives the ad service against simulated networks and checks what it logs, requests and leaves on
 * the screen; one separate test covers reading the ad ids from JSON. A service scenario builds a
 * world with fresh(), adds the service, steps once for its first run, then calls it and steps on
 * so that answers can arrive. The evidence is the log, the request counts, the ads on screen and
 * the handler counts of the secondary network's events. Network settings have to be in place
 * before the request they are meant for, and an ad needs frames to load before it is shown or
 * tapped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "ads/AdsPluginScript.h"
#include "ads/MedaitionSetting.h"
#include "platform/ads/AdNetworks.h"
#include "platform/data/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

using ads::AdKind;
using ads::AdNetworks;
using ads::AdPosition;

// step and stepSeconds are made public because the lambdas in the table of rows reach them through
// an AdsServiceTest reference. Those lambdas sit in a test class derived from this one, where C++
// refuses protected access through a reference to the base.
class AdsServiceTest : public test::EngineTest {
public:
    using EngineTest::step;
    using EngineTest::stepSeconds;
    // Every test begins in a world whose networks answer at once. A test that wants other settings
    // calls fresh again, which throws this engine away.
    void SetUp() override { fresh(); }

    /// A new world with the simulated networks set up by `settings` ("kind.field=value" or "kind=preset").
    void fresh(std::initializer_list<std::pair<const char*, const char*>> settings = {}) {
        // The old engine goes first, so two engines never exist side by side and any line written
        // while it shuts down is wiped with the rest of the log.
        engine_.reset();
        Log::get().clear();
        engine_ = std::make_unique<Engine>(1234);
        net = &engine().service<AdNetworks>();
        // set returns an error text or nothing, so ASSERT_FALSE means the setting was accepted.
        // The instant preset comes before the given settings so that they can override it.
        ASSERT_FALSE(net->set("all", "preset", "instant"));
        for (auto [key, value] : settings) {
            std::string k = key;
            const auto dot = k.rfind('.');
            // The last dot splits kind from field: "banner.failureMessages" sets failureMessages
            // of banner. "secondary.interstitial" has just "secondary" before its last dot, so the
            // whole key is taken as a kind and gets a preset.
            const bool field = dot != std::string::npos && k.substr(0, dot) != "secondary";
            auto err = field ? net->set(k.substr(0, dot), k.substr(dot + 1), value) : net->set(k, "preset", value);
            // "secondary." is 10 characters long, so the search from 10 finds a second dot if
            // there is one. A key with one dot whose whole text is no known kind is tried again as
            // a field of the network itself: "secondary.clickError" sets clickError of
            // "secondary". The second answer replaces the first error.
            if (k.starts_with("secondary.") && k.find('.', 10) == std::string::npos && !net->settings().kind(k))
                err = net->set("secondary", k.substr(10), value);
            ASSERT_FALSE(err) << *err;
        }
    }
    AdsPluginScript& makeService(const char* name = "AdsService") {
        return engine().createObject(name).addComponent<AdsPluginScript>();
    }
    /// The service after its first run and the secondary network's own start-up.
    AdsPluginScript& started() {
        AdsPluginScript& s = makeService();
        // Right after the first run the secondary network still counts as not started, and a
        // RequestChartboost would cache nothing. Tests that need its ads depend on this wait.
        stepSeconds(1.1);
        return s;
    }
    std::vector<std::string> linesSince(std::size_t from) const {
        std::vector<std::string> out;
        for (const LogLine& l : Log::get().since(from)) out.push_back(l.text);
        return out;
    }
    /// Closes the full-screen ad once its close button shows.
    void closeAd() {
        // The interstitial's delay serves for every ad closed here, rewarded and secondary ones
        // included, and the extra 0.1 s carries the clock past the limit. A failed ASSERT leaves
        // just this helper; the calling test runs on.
        stepSeconds(net->settings().interstitial.closeButtonDelay + 0.1);
        std::string why;
        ASSERT_TRUE(net->closeFullScreenAd(&why)) << why;
        step(2);
    }
    // The order is part of the contract: a test below picks didCacheInterstitial by its position,
    // 5. An event added here also changes the expected length of 19 in the comparisons.
    std::vector<std::size_t> secondaryHandlerCounts() {
        auto& e = ads::SecondaryAds::events();
        return {e.didInitialize.handlerCount(),
                e.didFailToLoadInterstitial.handlerCount(),
                e.didDismissInterstitial.handlerCount(),
                e.didCloseInterstitial.handlerCount(),
                e.didClickInterstitial.handlerCount(),
                e.didCacheInterstitial.handlerCount(),
                e.shouldDisplayInterstitial.handlerCount(),
                e.didDisplayInterstitial.handlerCount(),
                e.didFailToRecordClick.handlerCount(),
                e.didFailToLoadRewardedVideo.handlerCount(),
                e.didDismissRewardedVideo.handlerCount(),
                e.didCloseRewardedVideo.handlerCount(),
                e.didClickRewardedVideo.handlerCount(),
                e.didCacheRewardedVideo.handlerCount(),
                e.shouldDisplayRewardedVideo.handlerCount(),
                e.didCompleteRewardedVideo.handlerCount(),
                e.didDisplayRewardedVideo.handlerCount(),
                e.didPauseClickForConfirmation.handlerCount(),
                e.willDisplayVideo.handlerCount()};
    }

    // Borrowed from the current engine. fresh() replaces that engine and sets this pointer again,
    // so a copy kept from before the call must not be used.
    AdNetworks* net = nullptr;
};

TEST(MedaitionSettingTest, ReadsSixTextsOfTheNetworksFormsAndNamesWhatIsWrong) {
    EXPECT_FALSE(MedaitionSetting::problem());
    // The separator's position also fixes the length of the prefix compared further down:
    // characters 0 to 27 stand before it, hence substr(0, 28).
    EXPECT_EQ(MedaitionSetting::admobApId().find('~'), 28u);
    for (const std::string* unit : {&MedaitionSetting::admobBannerAdId(), &MedaitionSetting::admobIntertetitalAdId(),
                                    &MedaitionSetting::admobRewardedAdId(), &MedaitionSetting::admobNativeAdId()})
        EXPECT_EQ(unit->find('/'), 28u) << *unit;
    // The service's units share the app's publisher number; the native unit is another account's.
    const std::string publisher = MedaitionSetting::admobApId().substr(0, 28);
    EXPECT_EQ(MedaitionSetting::admobRewardedAdId().substr(0, 28), publisher);
    EXPECT_NE(MedaitionSetting::admobNativeAdId().substr(0, 28), publisher);
    EXPECT_EQ(MedaitionSetting::testAdDeviceId().size(), 32u);

    std::optional<std::string> problem;
    // The other texts are missing here too, yet the message names just the wrong type of the first
    // one: a single problem is reported per call.
    MedaitionSetting::parse(nlohmann::json::parse(R"({"admobApId": 12})"), "ads_mediation.json", problem);
    EXPECT_EQ(problem, "ads_mediation.json: /admobApId: expected a text, got 12");
    problem.reset();
    // Values read before the problem are still returned, so "x" survives although the next text is
    // missing. The reset before the call keeps the earlier message from being mistaken for this
    // one.
    auto v = MedaitionSetting::parse(nlohmann::json::parse(R"({"admobApId": "x"})"), "m.json", problem);
    EXPECT_EQ(v.admobApId, "x");
    EXPECT_EQ(problem, "m.json: /admobBannerAdId: missing");
    // A deeply nested value is named by its kind, never printed whole.
    problem.reset();
    nlohmann::json deep = nlohmann::json::array();
    // Moving the value into each new one-element array avoids copying all earlier levels in every
    // round. At a million levels, code that recursed once per level to print the value could
    // exhaust the stack.
    for (int i = 0; i < 1000000; ++i) deep = nlohmann::json::array({std::move(deep)});
    MedaitionSetting::parse(nlohmann::json{{"admobApId", std::move(deep)}}, "m.json", problem);
    EXPECT_EQ(problem, "m.json: /admobApId: expected a text, got an array");
}

// Every line the service writes, driven through the simulated networks. Each row starts from a fresh world
// and lists, in order, lines that must appear exactly as written.
TEST_F(AdsServiceTest, EveryLogTextThroughTheNetworks) {
    struct Row {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> settings;
        std::function<void(AdsServiceTest&, AdsPluginScript&)> drive;
        // Other lines may stand between the wanted ones, so a row names just those it is about.
        std::vector<std::string> lines;
    };
    // Builds the driver for either banner shape. The inner lambda copies kind, because the outer
    // call has long returned when the row runs. The two steps before the tap give the banner time
    // to load; without a loaded one there is nothing to tap.
    const auto tapBanner = [](AdKind kind) {
        return [kind](AdsServiceTest& t, AdsPluginScript& s) {
            kind == AdKind::Banner ? s.RequestBanner(AdPosition::TopRight) : s.RequestRectangle(AdPosition::BottomLeft);
            t.step(2);
            ASSERT_TRUE(t.net->clickBanner(kind));
            t.step(2);
        };
    };
    const Row rows[] = {
        {"banner loads",
         {},
         [](auto& t, auto& s) {
             s.RequestBanner(AdPosition::TopRight);
             t.step(2);
         },
         {"**************Baner Loaded*************", "HandleAdLoaded event received"}},
        {"banner tapped",
         {},
         tapBanner(AdKind::Banner),
         {"HandleAdOpened event received", "HandleAdLeftApplication event received", "HandleAdClosed event received"}},
        {"banner fails",
         {{"banner", "fail"}, {"banner.failureMessages", R"(["No fill"])"}},
         [](auto& t, auto& s) {
             // The "Baner Loaded" line is expected before the failure, so it can't be read as
             // proof that a banner arrived; "HandleAdLoaded event received" is the line for that.
             s.RequestBanner(AdPosition::Top);
             t.step(2);
         },
         {"**************Baner Loaded*************", "HandleFailedToReceiveAd event received with message: No fill"}},
        {"rectangle tapped",
         {},
         tapBanner(AdKind::Rectangle),
         {"HandleAdLoaded event received", "HandleAdOpened event received", "HandleAdLeftApplication event received",
          "HandleAdClosed event received"}},
        {"rectangle fails",
         {{"rectangle", "fail"}, {"rectangle.failureMessages", R"(["Network error"])"}},
         [](auto& t, auto& s) {
             s.RequestRectangle(AdPosition::BottomLeft);
             t.step(2);
         },
         {"HandleFailedToReceiveAd event received with message: Network error"}},
        {"interstitial shown, tapped and closed",
         {},
         [](auto& t, auto& s) {
             s.RequestInterstitial();
             t.step(2);
             s.ShowInterstitial();
             t.step();
             ASSERT_TRUE(t.net->clickFullScreenAd());
             t.closeAd();
         },
         {"HandleInterstitialLoaded event received", "HandleInterstitialOpened event received",
          "HandleInterstitialLeftApplication event received", "HandleInterstitialClosed event received"}},
        {"interstitial fails",
         {{"interstitial", "fail"}, {"interstitial.failureMessages", R"(["Request timed out"])"}},
         [](auto& t, auto& s) {
             s.RequestInterstitial();
             t.step(2);
             s.ShowInterstitial();
         },
         {"HandleInterstitialFailedToLoad event received with message: Request timed out",
          "Interstitial is not ready yet"}},
        {"rewarded watched to the end",
         {{"rewarded.rewardAmount", "2.5"}, {"rewarded.rewardType", "gems"}},
         [](auto& t, auto& s) {
             // No request is made here because the service's first run has already asked for a
             // video. The steps only let it arrive.
             t.step(2);
             s.ShowRewardedAd();
             // The reward comes from playing past the video's full length, and the close is a
             // separate act after it. That is why the Rewarded line stands before the Closed line.
             t.stepSeconds(t.net->settings().rewarded.videoLength + 0.1);
             t.closeAd();
         },
         {"HandleRewardedAdLoaded event received", "HandleRewardedAdOpening event received",
          "HandleRewardedAdRewarded event received for 2.5 gems", "HandleRewardedAdClosed event received"}},
        {"rewarded fails and is asked for",
         {{"rewarded", "fail"}, {"rewarded.failureMessages", R"(["No fill"])"}},
         [](auto& t, auto& s) {
             t.step(2);
             s.ShowRewardedAd();
         },
         {"HandleRewardedAdFailedToLoad event received with message: No fill", "Rewarded ad is not ready yet"}},
        {"rewarded fails to show",
         {{"rewarded.showFailureRate", "1"}, {"rewarded.showFailureMessage", "\"Video expired\""}},
         [](auto& t, auto& s) {
             // The video loads normally; a failure rate of 1 makes the showing fail. This reaches
             // a different handler from the row above, where loading fails.
             t.step(2);
             s.ShowRewardedAd();
             t.step(2);
         },
         {"HandleRewardedAdFailedToShow event received with message: Video expired"}},
        {"secondary before and after its start",
         {},
         [](auto& t, auto& s) {
             // This request comes before the network has started, so it logs "Is Initialized:
             // False" and caches nothing. The second one, after the wait, provides the ad that
             // ShowChartBoost shows.
             s.RequestChartboost();
             t.stepSeconds(1.1);
             s.RequestChartboost();
             t.step(2);
             s.ShowChartBoost();
             t.step(2);
             t.closeAd();
         },
         {"Is Initialized: False", "didInitialize: True", "didCacheInterstitial: Default",
          "shouldDisplayInterstitial @Default : True", "didDisplayInterstitial: Default",
          "didCloseInterstitial: Default", "didDismissInterstitial: Default"}},
        {"secondary never starts",
         {},
         [](auto& t, auto&) {
             // Ends the start-up at once with a failure, in place of waiting for it to succeed.
             t.net->finishSecondaryStart(false);
             t.step();
         },
         {"didInitialize: False"}},
        {"secondary interstitial tapped, then a click not recorded",
         {},
         [](auto& t, auto& s) {
             t.stepSeconds(1.1);
             s.RequestChartboost();
             t.step(2);
             s.ShowChartBoost();
             t.step(2);
             // A tap dismisses this network's interstitial by itself, so no closeAd follows,
             // unlike the primary interstitial above. The three steps after it leave time for the
             // next ad to be cached for the second ShowChartBoost.
             ASSERT_TRUE(t.net->clickFullScreenAd());
             t.step(3);
             // Set only after the first tap, so that one is recorded as a click and the second one
             // is refused.
             ASSERT_FALSE(t.net->set("secondary", "clickError", "TooManyClicks"));
             s.ShowChartBoost();
             t.step(2);
             ASSERT_TRUE(t.net->clickFullScreenAd());
             t.step(2);
         },
         {"didClickInterstitial: Default", "didDismissInterstitial: Default",
          "didFailToRecordClick: TooManyClicks at location: Default"}},
        {"secondary interstitial fails",
         {{"secondary.interstitial", "fail"}, {"secondary.interstitial.failureMessages", R"(["NoAdFound"])"}},
         [](auto& t, auto& s) {
             t.stepSeconds(1.1);
             s.RequestChartboost();
             t.step();
         },
         {"didFailToLoadInterstitial: NoAdFound at location Default"}},
        // The game never asks this network for a video; the network may still raise its video events.
        {"secondary video watched, another tapped, a third fails",
         {},
         [](auto& t, auto&) {
             const auto loc = ads::Location::defaultLocation();
             t.stepSeconds(1.1);
             // Nothing was cached beforehand: the expected lines show the caching event first and
             // the display events after it, which is why three steps follow.
             ads::SecondaryAds::showRewardedVideo(loc);
             t.step(3);
             t.stepSeconds(t.net->settings().secondaryRewarded.videoLength + 0.1);
             t.closeAd();
             ads::SecondaryAds::showRewardedVideo(loc);
             t.step(3);
             ASSERT_TRUE(t.net->clickFullScreenAd());
             t.step(2);
             ASSERT_FALSE(t.net->set("secondary.rewarded", "preset", "fail"));
             ASSERT_FALSE(t.net->set("secondary.rewarded", "failureMessages", R"(["NoAdFound"])"));
             // A location other than the default proves that the logged place comes from the event
             // and is not fixed text.
             ads::SecondaryAds::cacheRewardedVideo(ads::Location{"Shop"});
             t.step(2);
         },
         {"didCacheRewardedVideo: Default", "shouldDisplayRewardedVideo @Default : True", "willDisplayVideo: Default",
          "didDisplayRewardedVideo: Default", "didCompleteRewardedVideo: reward 10 at location Default",
          "didCloseRewardedVideo: Default", "didDismissRewardedVideo: Default", "didClickRewardedVideo: Default",
          "didFailToLoadRewardedVideo: NoAdFound at location Shop"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh(row.settings);
        AdsPluginScript& s = makeService();
        step();  // first run
        row.drive(*this, s);
        const auto lines = linesSince(0);
        // The position only moves forward, which is what checks the order. With a log of A, X, B,
        // C and the wanted lines A, C, it stops at 0, goes on from 1 and stops at 3. Stepping past
        // each match also means that a line wanted twice must occur twice.
        std::size_t at = 0;
        for (const std::string& want : row.lines) {
            while (at < lines.size() && lines[at] != want) ++at;
            ASSERT_LT(at, lines.size()) << "missing or out of order: \"" << want << "\"";
            ++at;
        }
    }
    // The toast goes with "Rewarded ad is not ready yet".
    ASSERT_EQ(net->toasts().size(), 0u);
    // With "never" the video neither loads nor fails, so the press is sure to find it not ready.
    fresh({{"rewarded", "never"}});
    AdsPluginScript& s = makeService();
    step();
    s.ShowRewardedAd();
    EXPECT_EQ(net->toasts(), std::vector<std::string>{"Sorry! no Video is available Right Now Try again Later"});
    // The network's list holds the toast as soon as the press returns, while the device is asked
    // for it after one more frame.
    step();
    EXPECT_EQ(engine().service<Device>().currentToast(), "Sorry! no Video is available Right Now Try again Later");
}

TEST_F(AdsServiceTest, FixtureButtonsDriveTheServiceAndAFullScreenAdCoversThem) {
    SceneManager& scenes = engine().service<SceneManager>();
    scenes.setSceneFolder(std::filesystem::path(SKYCUT_TEST_DIR) / "fixtures" / "scenes");
    ASSERT_TRUE(scenes.open("AdsButtons"));
    Ui& ui = engine().service<Ui>();
    // Without this wait the Chartboost button would find the secondary network not started, and no
    // didCacheInterstitial line would follow.
    stepSeconds(1.1);
    EXPECT_TRUE(ui.pressButton("Canvas/Banner"));
    EXPECT_TRUE(ui.pressButton("Canvas/Interstitial"));
    EXPECT_TRUE(ui.pressButton("Canvas/Chartboost"));
    step(2);
    EXPECT_TRUE(logged("**************Baner Loaded*************"));
    EXPECT_TRUE(logged("HandleInterstitialLoaded event received"));
    EXPECT_TRUE(logged("didCacheInterstitial: Default"));
    ASSERT_EQ(net->bannersOnScreen().size(), 1u);
    EXPECT_EQ(net->bannersOnScreen()[0].position, AdPosition::TopRight);

    EXPECT_TRUE(ui.pressButton("Canvas/ShowInterstitial"));
    step();
    ASSERT_TRUE(net->fullScreenAd());
    // The result of a press converts to true or false and also carries the reason for a refusal,
    // so this checks that the ad's overlay blocked the button, not that the button was missing.
    EXPECT_EQ(ui.pressButton("Canvas/Video").reason, "Canvas/Video is covered by the \"interstitial\" overlay");
    closeAd();
    EXPECT_TRUE(ui.pressButton("Canvas/Video"));
    step();
    // One press is enough because the video asked for in the first run has loaded in the meantime.
    EXPECT_EQ(net->fullScreenAd()->kind, "rewarded");
}

TEST_F(AdsServiceTest, ServiceFromSceneDataLivesOnWhenItsSceneIsLoadedAgain) {
    SceneManager& scenes = engine().service<SceneManager>();
    scenes.setSceneFolder(std::filesystem::path(SKYCUT_TEST_DIR) / "fixtures" / "scenes");
    ASSERT_TRUE(scenes.open("AdsService"));
    step();
    AdsPluginScript* first = AdsPluginScript::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->sceneObject().survivesSceneLoads());
    EXPECT_EQ(net->requestCount("primary", "rewarded"), 1u);
    // Loading the same scene again creates a second service from its data beside the surviving
    // one. The steps let the load happen and the copy remove itself.
    ASSERT_TRUE(scenes.loadScene("AdsService"));
    step(3);
    EXPECT_EQ(AdsPluginScript::Instance(), first);
    EXPECT_EQ(engine().countActive<AdsPluginScript>(), 1u);
    EXPECT_EQ(net->requestCount("primary", "rewarded"), 1u);  // the copy never started anything
    // One handler per event means that the copy neither added its own nor took the first service's
    // handlers along when it went.
    EXPECT_EQ(secondaryHandlerCounts(), std::vector<std::size_t>(19, 1));
}

TEST_F(AdsServiceTest, SecondServiceRemovesItselfWhileTheFirstKeepsItsAdsAndListenersAcrossScenes) {
    AdsPluginScript& first = started();
    first.RequestBanner(AdPosition::TopRight);
    int paid = 0;
    first.onRewardedAdComplete.join([&] { ++paid; });
    step(2);
    const auto handlers = secondaryHandlerCounts();

    // The switch is only requested here and happens during the next step, which is when the copy
    // comes into being.
    engine().requestSceneSwitch([this] { makeService("AdsService (copy)"); });
    step();
    // A Ref turns false once its object is destroyed, so it can be asked after the next step
    // whether the copy is gone; a plain pointer could not.
    Ref<SceneObject> copy(engine().findActiveObject("AdsService (copy)"));
    EXPECT_EQ(secondaryHandlerCounts(), handlers);  // the copy joined nothing on its way out
    step();
    EXPECT_FALSE(copy);
    EXPECT_EQ(AdsPluginScript::Instance(), &first);
    EXPECT_TRUE(first.sceneObject().shown());
    EXPECT_TRUE(first.bannerView && first.bannerView->isOnScreen());
    EXPECT_EQ(first.onRewardedAdComplete.handlerCount(), 1u);
    EXPECT_EQ(secondaryHandlerCounts(), std::vector<std::size_t>(19, 1));
}

TEST_F(AdsServiceTest, AtMostOneBannerViewAndADestroyedRectangleStaysAway) {
    AdsPluginScript& s = started();
    // Each request must replace the view before it. If the old views were kept, the count after
    // three rounds would be 3.
    for (int i = 0; i < 3; ++i) {
        s.RequestBanner(AdPosition::TopRight);
        step(2);
    }
    EXPECT_EQ(net->bannerViewCount(AdKind::Banner), 1u);
    ASSERT_EQ(net->bannersOnScreen().size(), 1u);
    s.HideBanner();
    EXPECT_TRUE(net->bannersOnScreen().empty());
    // Hidden as a level starts while the next banner is still on its way: it arrives and stays off the screen.
    ASSERT_FALSE(net->set("banner", "preset", "slow"));
    s.RequestBanner(AdPosition::TopRight);
    // The hide comes while no banner has arrived yet, so the service must carry the wish over to
    // the load that finishes up to 8 seconds later.
    s.HideBanner();
    stepSeconds(8.1);
    EXPECT_TRUE(logged("HandleAdLoaded event received"));
    EXPECT_TRUE(net->bannersOnScreen().empty());
    s.RequestBanner(AdPosition::TopRight);  // the next main menu
    stepSeconds(8.1);
    EXPECT_EQ(net->bannersOnScreen().size(), 1u);
    s.HideBanner();

    EXPECT_FALSE(s.isRectangleLoaded);
    s.RequestRectangle(AdPosition::BottomLeft);
    step(2);
    EXPECT_TRUE(s.isRectangleLoaded);
    ASSERT_EQ(net->bannersOnScreen().size(), 1u);
    // Hiding a rectangle is final: ShowRectangleAd brings nothing back, and it takes a new request
    // to see one again. Since isRectangleLoaded stays true all the while, it can't tell whether a
    // rectangle is on the screen.
    s.HideRectangleAd();
    s.ShowRectangleAd();
    step(2);
    EXPECT_TRUE(net->bannersOnScreen().empty());
    EXPECT_TRUE(s.isRectangleLoaded);  // never cleared
    s.RequestRectangle(AdPosition::BottomLeft);
    step(2);
    EXPECT_EQ(net->bannersOnScreen().size(), 1u);
}

TEST_F(AdsServiceTest, InterstitialShownOnlyOnceLoadedAndTheNextRequestedBeforeTheClosedLine) {
    fresh({{"interstitial", "slow"}});
    AdsPluginScript& s = started();
    s.RequestInterstitial();
    s.ShowInterstitial();
    EXPECT_TRUE(logged("Interstitial is not ready yet"));
    EXPECT_EQ(net->requestCount("primary", "interstitial"), 1u);  // the press asked for nothing new
    stepSeconds(8.1);
    s.ShowInterstitial();
    ASSERT_TRUE(net->fullScreenAd());
    // Only the effective scale drops to 0. The ad's own clock keeps running, or closeAd could
    // never get past the close button's delay.
    EXPECT_EQ(engine().time().effectiveScale(), 0);  // the game waits behind the ad

    std::vector<std::size_t> requestedAtLine;
    // Notes how many lines the log holds at the moment of each request, which lets a request be
    // placed in time among the logged lines.
    net->requestObserver = [&](const AdNetworks::Request& r) {
        if (r.kind == "interstitial") requestedAtLine.push_back(Log::get().size());
    };
    closeAd();
    const auto lines = linesSince(0);
    const auto closed = std::find(lines.begin(), lines.end(), "HandleInterstitialClosed event received");
    ASSERT_NE(closed, lines.end());
    ASSERT_EQ(requestedAtLine.size(), 1u);
    // If the log holds 7 lines when the request is made, the Closed line lands at index 7 or later
    // and the check passes. Had the Closed line been written first, at index 7, the size noted
    // would be 8 and the check would fail.
    EXPECT_LE(requestedAtLine[0], static_cast<std::size_t>(closed - lines.begin()));
    EXPECT_EQ(engine().time().timeScale, 1);

    // A destroyed interstitial is not ready, and showing it only logs.
    stepSeconds(8.1);
    // The ad requested at the close has had its own 8.1 seconds to load under the slow preset.
    EXPECT_TRUE(s.isinterstitailaAvailable());
    s.DestroyInterstitial();
    EXPECT_FALSE(s.isinterstitailaAvailable());
    const std::size_t before = Log::get().count("Interstitial is not ready yet");
    s.ShowInterstitial();
    EXPECT_EQ(Log::get().count("Interstitial is not ready yet"), before + 1);
    EXPECT_FALSE(net->fullScreenAd());
}

TEST_F(AdsServiceTest, FailedFirstInterstitialMeansNoneForTheRun) {
    fresh({{"interstitial", "fail"}});
    AdsPluginScript& s = started();
    s.RequestInterstitial();
    step(2);
    ASSERT_FALSE(net->set("interstitial", "preset", "instant"));  // the network recovers; nobody asks again
    // Neither the failure nor a press on ShowInterstitial starts a new request, so the count stays
    // at 1 through 50 seconds on a working network. Another ad would need a new
    // RequestInterstitial.
    for (int press = 0; press < 5; ++press) {
        s.ShowInterstitial();
        stepSeconds(10);
    }
    EXPECT_FALSE(net->fullScreenAd());
    EXPECT_EQ(net->requestCount("primary", "interstitial"), 1u);
    EXPECT_EQ(loggedCount("Interstitial is not ready yet"), 5u);
}

TEST_F(AdsServiceTest, RewardRaisedOncePerFinishedVideoNeverForAnEarlyCloseAndEachPressAsksAgain) {
    fresh({{"rewarded", "never"}});
    AdsPluginScript& s = started();
    int paid = 0;
    s.onRewardedAdComplete.join([&] { ++paid; });
    EXPECT_EQ(net->requestCount("primary", "rewarded"), 1u);  // the first run's
    s.ShowRewardedAd();
    // Each press that finds no video replaces the ad object, so the id has to be copied before the
    // second press.
    const auto firstAsked = s.rewardedAd->sender().adId;
    s.ShowRewardedAd();
    EXPECT_EQ(net->requestCount("primary", "rewarded"), 3u);
    EXPECT_NE(s.rewardedAd->sender().adId, firstAsked);  // the second replaced the first
    EXPECT_EQ(net->toasts().size(), 2u);
    EXPECT_EQ(loggedCount("Rewarded ad is not ready yet"), 2u);

    ASSERT_FALSE(net->set("rewarded", "preset", "instant"));
    s.CreateAndLoadRewardedAd();
    step(2);
    const double video = net->settings().rewarded.videoLength;
    s.ShowRewardedAd();  // closed early
    stepSeconds(video / 2);
    closeAd();
    EXPECT_EQ(paid, 0);
    // The count adds up as 1 from the first run, 2 from the presses that found nothing, 1 from
    // CreateAndLoadRewardedAd and 1 from the close. The press that showed the video added none.
    EXPECT_EQ(net->requestCount("primary", "rewarded"), 5u);  // asked again on close

    s.ShowRewardedAd();  // watched to the end, while the service replaces its ad under it
    // Replaces the service's ad object while the old one is still playing. The reward and the
    // close of the old ad must still reach the service, as the counts below show.
    s.CreateAndLoadRewardedAd();
    stepSeconds(video + 0.1);
    closeAd();
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(loggedCount("HandleRewardedAdClosed event received"), 2u);

    // With nobody listening the reward goes unpaid; with the service gone its ad's events are let go.
    s.onRewardedAdComplete.clear();
    step(2);
    s.ShowRewardedAd();
    stepSeconds(video + 0.1);
    EXPECT_TRUE(net->fullScreenAd()->rewardEarned);
    // The service goes while its video is still open. Closing the ad afterwards must call nothing
    // in the destroyed service, so the Closed count stays at 2.
    engine().destroy(s.sceneObject());
    step();
    closeAd();
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(loggedCount("HandleRewardedAdClosed event received"), 2u);
}

TEST_F(AdsServiceTest, SecondaryHandlersJoinExactlyOnceAcrossHideAndShowAndLeaveOthersAlone) {
    AdsPluginScript& s = started();
    int outsider = 0;
    // A stranger's handler on an event shared by the whole program: hiding the service may remove
    // its own handlers, but not this one.
    ads::SecondaryAds::events().didCacheInterstitial.join([&](const ads::Location&) { ++outsider; });
    EXPECT_EQ(s.secondaryHandlersJoined(), 19u);
    s.sceneObject().setActive(false);
    auto counts = secondaryHandlerCounts();
    EXPECT_EQ(counts[5], 1u);  // only the outsider is left
    counts[5] = 0;
    EXPECT_EQ(counts, std::vector<std::size_t>(19, 0));
    s.sceneObject().setActive(true);
    counts = secondaryHandlerCounts();
    // The outsider plus the service, joined again once. A handler joined twice would give 3 here
    // and a second didCacheInterstitial line further down.
    EXPECT_EQ(counts[5], 2u);
    counts[5] = 1;
    EXPECT_EQ(counts, std::vector<std::size_t>(19, 1));
    s.RequestChartboost();
    step(2);
    EXPECT_EQ(loggedCount("didCacheInterstitial: Default"), 1u);
    EXPECT_EQ(outsider, 1);
}

TEST_F(AdsServiceTest, RequestChartboostSetsOptionsBeforeStartUpAndCachesAfter) {
    AdsPluginScript& s = makeService();
    step();
    s.RequestChartboost();
    EXPECT_TRUE(logged("Is Initialized: False"));
    EXPECT_TRUE(ads::SecondaryAds::autoCacheAds());
    EXPECT_EQ(ads::SecondaryAds::personalDataUseConsent(), ads::DataUseConsent::YesBehavioral);
    EXPECT_EQ(net->requestCount("secondary", "interstitial"), 0u);

    stepSeconds(1.1);
    const std::size_t lines = Log::get().size();
    s.RequestChartboost();
    EXPECT_EQ(Log::get().size(), lines);  // nothing logged on this path
    EXPECT_EQ(net->requestCount("secondary", "interstitial"), 1u);
    step(2);
    EXPECT_TRUE(ads::SecondaryAds::hasInterstitial(ads::Location::defaultLocation()));

    // Closing the shown interstitial asks for the next one before the close is logged.
    s.ShowChartBoost();
    step();
    std::vector<std::size_t> askedAtLine;
    net->requestObserver = [&](const AdNetworks::Request& r) {
        // Automatic caching is switched on, so the network makes requests of its own; leaving
        // those out keeps just the one the service makes on closing.
        if (r.network == "secondary" && !r.automatic) askedAtLine.push_back(Log::get().size());
    };
    closeAd();
    const auto all = linesSince(0);
    const auto closed = std::find(all.begin(), all.end(), "didCloseInterstitial: Default");
    ASSERT_NE(closed, all.end());
    ASSERT_EQ(askedAtLine.size(), 1u);
    EXPECT_LE(askedAtLine[0], static_cast<std::size_t>(closed - all.begin()));
}

TEST_F(AdsServiceTest, UnreachableNetworkGetsOneNewCacheRequestPerFailureWithoutHoldingAFrame) {
    fresh({{"rewarded", "never"},
           {"secondary.interstitial", "fail"},
           {"secondary.interstitial.failureMessages", R"(["InternetUnavailable"])"}});
    AdsPluginScript& s = started();
    s.RequestChartboost();
    // Every failure makes the service ask again at once. Were the answer given inside that
    // request, the two would call each other without end; one answer per frame gives 20 failures
    // in 20 steps, and 21 requests with the first.
    step(20);  // each failure is answered in its own frame: the frames keep coming
    const std::size_t failures = loggedCount("didFailToLoadInterstitial: InternetUnavailable at location Default");
    EXPECT_EQ(failures, 20u);
    EXPECT_EQ(net->requestCount("secondary", "interstitial"), failures + 1);
    // Waiting: the next cache request and the first run's video, which never answers.
    EXPECT_EQ(net->pendingAnswers() + net->queuedEvents(), 2u);

    // The game stays playable while the primary network never answers either.
    ASSERT_FALSE(net->set("all", "preset", "never"));
    s.RequestBanner(AdPosition::TopRight);
    s.RequestInterstitial();
    s.ShowInterstitial();
    s.ShowRewardedAd();
    // Several seconds' worth of frames with requests left unanswered: none of them may leave an
    // overlay that takes the input, or a stopped game clock.
    step(300);
    EXPECT_FALSE(net->takesInput());
    EXPECT_EQ(engine().time().timeScale, 1);
}

}  // namespace
}  // namespace sky
