/*
 * Drives the simulated ad networks through the ad classes the game uses and checks when a load is
 * answered, what a full-screen ad does to time and input, and how settings are read. The usual
 * order is to change the settings, join handlers, call loadAd and then step the engine, because
 * answers and events arrive only while frames run. The fixture tests reach the engine's AdNetworks
 * service through net, both to configure it and to look at what is on screen or queued. Two plain
 * tests at the end need no fixture, since one builds its own engine on a broken configuration and
 * the other only computes sizes and texts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/ads/AdNetworks.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/ads/SecondaryAds.h"
#include "platform/data/AssetPath.h"
#include "support/EngineFixture.h"

namespace sky::ads {
namespace {

constexpr const char* kUnit = "sim-app-pub-1234567890123456/2222222222";

// net is borrowed from the engine, so tests never delete it. It is looked up again for every test,
// after the base set-up has run.
class AdNetworksTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        net = &engine().service<AdNetworks>();
    }
    // The device id comes back in the banner test, which reads it from the recorded request to
    // show that a request's test devices reach the network.
    AdRequest request() { return AdRequest::Builder().addTestDevice("0123456789ABCDEF0123456789ABCDEF").build(); }
    AdNetworks* net = nullptr;
};

TEST_F(AdNetworksTest, BannerAppearsByItselfOnceLoadedAndOnlyWhileNotHiddenOrDestroyed) {
    // set() returns an error text or nothing, so ASSERT_FALSE means the value was accepted. Values
    // are passed as text, even numbers.
    ASSERT_FALSE(net->set("banner", "loadDelay", "0.5"));
    BannerView view(kUnit, kBannerSize, AdPosition::TopRight);
    int loaded = 0;
    view.onAdLoaded.join([&](const AdSender&, const AdEventArgs&) { ++loaded; });
    view.loadAd(request());
    // Ten frames end before the half second is up, so there is neither an event nor a banner yet.
    // The stepSeconds below carries the load past its delay.
    step(10);
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(net->bannersOnScreen().empty());
    stepSeconds(0.5);
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(net->bannersOnScreen().size(), 1u);
    EXPECT_EQ(net->bannersOnScreen()[0].position, AdPosition::TopRight);
    ASSERT_EQ(net->requests().size(), 1u);
    EXPECT_EQ(net->requests()[0].testDevices, std::vector<std::string>{"0123456789ABCDEF0123456789ABCDEF"});

    view.hide();
    EXPECT_TRUE(net->bannersOnScreen().empty());
    view.show();
    EXPECT_TRUE(view.isOnScreen());
    // hide() only takes the banner off the screen, and show() can bring it back. destroy() also
    // removes the view from the network's count, hence the zero below.
    view.destroy();
    EXPECT_TRUE(net->bannersOnScreen().empty());
    EXPECT_EQ(net->bannerViewCount(AdKind::Banner), 0u);
}

// Covers two ways to abandon a load: the banner goes out of scope without a destroy() call, while
// the interstitial is destroyed but its object lives on. The counter is declared before both, so a
// late event would still have somewhere valid to land and would be seen.
TEST_F(AdNetworksTest, DestroyedOrDroppedViewHearsNothingOfItsLoadUnderWay) {
    int events = 0;
    {
        BannerView view(kUnit, kMediumRectangleSize, AdPosition::BottomLeft);
        view.onAdLoaded.join([&](const AdSender&, const AdEventArgs&) { ++events; });
        view.loadAd(request());
    }
    InterstitialAd inter(kUnit);
    inter.onAdLoaded.join([&](const AdSender&, const AdEventArgs&) { ++events; });
    inter.loadAd(request());
    inter.destroy();
    EXPECT_FALSE(inter.isLoaded());
    stepSeconds(10);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(net->bannerViewCount(AdKind::Rectangle), 0u);
}

// Each preset and a file's failure messages, driven through one interstitial per case.
TEST_F(AdNetworksTest, PresetsDecideWhetherAndWhenALoadIsAnswered) {
    // The waits bracket each delay: "normal" is unanswered at 0.9 s and loaded at 1.1 s, "slow"
    // unanswered at 7.5 s and loaded at 8.1 s. "never" must stay silent for ten minutes, with
    // neither a loaded nor a failed event.
    struct Case {
        const char* preset;
        double wait;
        int loaded, failed;
    } cases[] = {{"instant", 0.02, 1, 0}, {"normal", 0.9, 0, 0}, {"normal", 1.1, 1, 0}, {"slow", 7.5, 0, 0},
                 {"slow", 8.1, 1, 0},     {"fail", 8.1, 0, 1},   {"never", 600, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " after " + std::to_string(c.wait));
        // All cases share one service, so the preset of the case before is still in force until it
        // is replaced here.
        ASSERT_FALSE(net->set("interstitial", "preset", c.preset));
        InterstitialAd ad(kUnit);
        int loaded = 0, failed = 0;
        std::string message;
        ad.onAdLoaded.join([&](const AdSender&, const AdEventArgs&) { ++loaded; });
        ad.onAdFailedToLoad.join([&](const AdSender&, const AdFailedToLoadArgs& a) { ++failed, message = a.message; });
        ad.loadAd(request());
        stepSeconds(c.wait, 0.02);
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(ad.isLoaded(), c.loaded == 1);
        if (failed) {
            EXPECT_FALSE(message.empty());
        }
        ad.destroy();
    }
}

TEST_F(AdNetworksTest, FailureMessagesComeInTurnAndANeverAnsweringNetworkCostsNothing) {
    ASSERT_FALSE(net->set("banner", "preset", "fail"));
    // Set after the preset, because a preset decides the delay as well and would overwrite this
    // one. With a delay of 0, each load in the loop is answered within its single step.
    ASSERT_FALSE(net->set("banner", "loadDelay", "0"));
    ASSERT_FALSE(net->set("banner", "failureMessages", R"(["first", "second"])"));
    BannerView view(kUnit, kBannerSize, AdPosition::Top);
    std::vector<std::string> messages;
    view.onAdFailedToLoad.join([&](const AdSender&, const AdFailedToLoadArgs& a) { messages.push_back(a.message); });
    // Three failures against two messages show the list starting over: first, second, then first
    // again.
    for (int i = 0; i < 3; ++i) {
        view.loadAd(request());
        step();
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"first", "second", "first"}));

    ASSERT_FALSE(net->set("all", "preset", "never"));
    BannerView silent(kUnit, kBannerSize, AdPosition::Top);
    silent.loadAd(request());
    step(600);
    // The one pending answer belongs to the silent banner, as the three failed loads have been
    // answered. Six hundred frames of waiting must not pile up events.
    EXPECT_EQ(net->pendingAnswers(), 1u);
    EXPECT_EQ(net->queuedEvents(), 0u);
}

// Each row is refused for a different reason: unknown kind, unknown field, number below the range,
// text for a number, a preset outside the list, and a list for a number.
TEST_F(AdNetworksTest, SettingsRefuseUnknownNamesAndBadValuesWithoutChangingAnything) {
    const double before = net->settings().rewarded.loadDelay;
    struct Case {
        const char *kind, *field, *value, *needle;
    } cases[] = {{"video", "loadDelay", "1", "unknown kind of ad \"video\""},
                 {"rewarded", "speed", "1", "/rewarded/speed: unknown setting"},
                 {"rewarded", "loadDelay", "-1", "expected a number from 0"},
                 {"rewarded", "fillRate", "fast", "expected a number, got a text \"fast\""},
                 {"rewarded", "preset", "quick", "expected one of"},
                 {"all", "loadDelay", "[1]", "expected a number, got a list"}};
    for (const Case& c : cases) {
        auto err = net->set(c.kind, c.field, c.value);
        ASSERT_TRUE(err) << c.kind << "." << c.field;
        EXPECT_NE(err->find(c.needle), std::string::npos) << *err;
    }
    // The rows aim at "rewarded", at "all" or at a kind that does not exist, so the rewarded delay
    // would show it if a refused value had been stored.
    EXPECT_EQ(net->settings().rewarded.loadDelay, before);

    NetworkSettings s;
    auto err = s.loadJson(nlohmann::json::parse(R"({"primary": {"banner": {"fillRate": 2}}})"), "ads_networks.json");
    ASSERT_TRUE(err);
    // The message is the name handed to loadJson, then the path of the value inside the JSON, then
    // what was expected and found.
    EXPECT_EQ(*err, "ads_networks.json: /primary/banner/fillRate: expected a number from 0 to 1, got 2");
    EXPECT_TRUE(s.loadFile("/nonexistent/ads.json")->find("no such file") != std::string::npos);
    EXPECT_FALSE(s.loadFile(SKYCUT_ASSET_DIR "/config/ads_networks.json"));
}

TEST_F(AdNetworksTest, FullScreenAdPausesTheGameTakesInputAndClosesOnlyOnceItsButtonShows) {
    MobileAds::setPauseAppWhileFullScreen(true);
    ASSERT_FALSE(net->set("interstitial", "preset", "instant"));
    // A scale other than 1 is used so that code which simply reset the scale to 1 after the ad
    // would be caught.
    engine().setTimeScale(1.1f);
    InterstitialAd ad(kUnit);
    std::vector<std::string> seen;
    ad.onAdOpening.join([&](const AdSender&, const AdEventArgs&) { seen.push_back("opening"); });
    ad.onAdClosed.join([&](const AdSender&, const AdEventArgs&) { seen.push_back("closed"); });
    ad.loadAd(request());
    step();
    ASSERT_TRUE(ad.isLoaded());
    ad.show();
    EXPECT_FALSE(ad.isLoaded());
    EXPECT_TRUE(net->takesInput());
    EXPECT_EQ(engine().time().effectiveScale(), 0);
    EXPECT_FLOAT_EQ(engine().time().timeScale, 1.1f);  // the game's own scale is left to the game
    step();
    std::string why;
    // One frame after opening, the close button is not up yet, so closing is refused and the
    // reason is written to why.
    EXPECT_FALSE(net->closeFullScreenAd(&why));
    EXPECT_NE(why.find("close button"), std::string::npos);
    // The wait for the close button goes on while the game's effective scale is 0, so it cannot
    // depend on game time.
    stepSeconds(2);
    EXPECT_TRUE(net->fullScreenAd()->closeButtonShown);
    EXPECT_TRUE(net->closeFullScreenAd());
    step();
    EXPECT_FALSE(net->takesInput());
    EXPECT_FLOAT_EQ(engine().time().timeScale, 1.1f);
    EXPECT_EQ(seen, (std::vector<std::string>{"opening", "closed"}));
    ad.show();  // used up: a second show does nothing
    EXPECT_FALSE(net->fullScreenAd());
}

// The ad's pause and the game's own scale are two values: what the game sets while covered (its pause
// button's 0, or a restart's 1) is what it finds when the ad closes, and no game time passes under the ad.
TEST_F(AdNetworksTest, TheGamesOwnTimeScaleSurvivesAFullScreenAd) {
    MobileAds::setPauseAppWhileFullScreen(true);
    ASSERT_FALSE(net->set("interstitial", "preset", "instant"));
    struct Case {
        float before, setWhileCovered;
    };
    // In the second case the game stood still before the ad and is set to 1 under it. Putting back
    // the scale saved at opening would leave it at 0.
    for (const Case c : {Case{1.1f, 0}, Case{0, 1}, Case{1, 1.1f}}) {
        engine().setTimeScale(c.before);
        InterstitialAd ad(kUnit);
        ad.loadAd(request());
        step();
        ASSERT_TRUE(ad.isLoaded());
        ad.show();
        engine().setTimeScale(c.setWhileCovered);
        // Read after the game has set its scale. With a scale of 1 or 1.1, two seconds would move
        // this clock unless the ad's pause held it, so the exact comparison below catches a single
        // frame that slips through.
        const double gameTime = engine().time().time;
        stepSeconds(2);
        EXPECT_EQ(engine().time().time, gameTime) << "game time ran under the ad";
        ASSERT_TRUE(net->closeFullScreenAd());
        step();
        EXPECT_FLOAT_EQ(engine().time().timeScale, c.setWhileCovered) << c.before;
        EXPECT_EQ(engine().time().pauseFactor, 1);
    }
}

TEST_F(AdNetworksTest, RewardIsEarnedOnlyByWatchingToTheEndAndADroppedAdStillReports) {
    ASSERT_FALSE(net->set("rewarded", "preset", "instant"));
    ASSERT_FALSE(net->set("rewarded", "videoLength", "3"));
    int rewards = 0, closes = 0;
    // Returns with the video on screen. The ad is taken by reference so the handlers are joined to
    // the caller's object, and the counters they change outlive both ads.
    auto watch = [&](RewardedAd& ad) {
        ad.onUserEarnedReward.join([&](const AdSender&, const Reward& r) {
            ++rewards;
            EXPECT_EQ(r.type, "coins");
        });
        ad.onAdClosed.join([&](const AdSender&, const AdEventArgs&) { ++closes; });
        ad.loadAd(request());
        step();
        ASSERT_TRUE(ad.isLoaded());
        ad.show();
    };
    {
        RewardedAd early(kUnit);
        watch(early);
        // After 2.5 of 3 seconds the video still has time left, yet it may be closed. That gives a
        // closed event but no reward.
        stepSeconds(2.5);
        EXPECT_GT(net->fullScreenAd()->videoSecondsLeft, 0);
        EXPECT_TRUE(net->closeFullScreenAd());
        step(2);
        EXPECT_EQ(rewards, 0);
        EXPECT_EQ(closes, 1);
    }
    {
        auto full = std::make_unique<RewardedAd>(kUnit);
        watch(*full);
        full.reset();  // the game dropped its handle; the video on the screen goes on
        stepSeconds(3.1);
        EXPECT_TRUE(net->fullScreenAd()->rewardEarned);
        EXPECT_TRUE(net->closeFullScreenAd());
        step(2);
        EXPECT_EQ(rewards, 1);
        EXPECT_EQ(closes, 2);
    }
    // Showing an ad that never loaded is reported through onAdFailedToShow, and the test steps one
    // frame before looking for the message.
    RewardedAd notLoaded(kUnit);
    std::string message;
    notLoaded.onAdFailedToShow.join([&](const AdSender&, const AdErrorArgs& a) { message = a.message; });
    notLoaded.show();
    step();
    EXPECT_FALSE(message.empty());
}

TEST_F(AdNetworksTest, SecondaryCachesOnlyAfterItsStartAndAsksBeforeShowing) {
    auto& e = SecondaryAds::events();
    std::vector<std::string> seen;
    // The handlers write one shared list, so the final comparison checks the order of events
    // across all kinds as well as their number.
    e.didInitialize.join([&](bool ok) { seen.push_back(ok ? "init" : "init failed"); });
    e.didCacheInterstitial.join([&](const Location& l) { seen.push_back("cached " + l.name); });
    // The returned true lets the ad go ahead; "asked" must come before "displayed" in the list.
    e.shouldDisplayInterstitial.join([&](const Location&) {
        seen.push_back("asked");
        return true;
    });
    e.didDisplayInterstitial.join([&](const Location&) { seen.push_back("displayed"); });
    e.didCloseInterstitial.join([&](const Location&) { seen.push_back("closed"); });
    e.didDismissInterstitial.join([&](const Location&) { seen.push_back("dismissed"); });

    EXPECT_FALSE(SecondaryAds::isInitialized());
    // Asked for before the network has started, this request is not kept for later: once the start
    // is done there is still no interstitial, and it has to be requested again.
    SecondaryAds::cacheInterstitial(Location::defaultLocation());
    stepSeconds(1.02);
    EXPECT_TRUE(SecondaryAds::isInitialized());
    EXPECT_FALSE(SecondaryAds::hasInterstitial(Location::defaultLocation()));
    SecondaryAds::setAutoCacheAds(true);
    SecondaryAds::cacheInterstitial(Location::defaultLocation());
    stepSeconds(1.6);
    EXPECT_TRUE(SecondaryAds::hasInterstitial(Location::defaultLocation()));
    SecondaryAds::showInterstitial(Location::defaultLocation());
    step();
    EXPECT_TRUE(net->takesInput());
    stepSeconds(2);
    EXPECT_TRUE(net->closeFullScreenAd());
    // With automatic caching on, closing the ad leads to a new load without a call from the game,
    // which gives the second "cached Default".
    stepSeconds(1.6);
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "cached Default", "asked", "displayed", "closed", "dismissed",
                                              "cached Default"}));
    // The larger count includes the request made before the start. The other two are the explicit
    // one after it and the automatic refill.
    EXPECT_EQ(net->requestCount("secondary", "interstitial", false), 2u);
    EXPECT_EQ(net->requestCount("secondary", "interstitial"), 3u);
}

TEST_F(AdNetworksTest, EventsFromAnotherThreadReachTheGameOnlyAtTheEventStep) {
    int delivered = 0;
    std::thread worker([&] {
        // The worker only queues; the increments run inside step() on the test's own thread, so a
        // plain int is enough for the counter.
        for (int i = 0; i < 100; ++i) net->post([&] { ++delivered; });
    });
    worker.join();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(net->queuedEvents(), 100u);
    step();
    EXPECT_EQ(delivered, 100);
    // What an event queues waits for the next frame, so a chain cannot hold a frame up.
    std::function<void()> again = [&] {
        ++delivered;
        net->post(again);
    };
    // One post starts the chain and each frame runs one link, so three steps take the count from
    // 100 to 103. If new events ran in the same frame, step() would never return.
    net->post(again);
    step(3);
    EXPECT_EQ(delivered, 103);
}

TEST_F(AdNetworksTest, NativeLoaderDeliversTestContentAndRecordsRegisteredParts) {
    ASSERT_FALSE(net->set("native", "preset", "instant"));
    // Asking for unified native ads is what makes this loader deliver them. The plain loader at
    // the end leaves that out, and its load fails with a message.
    auto loader = AdLoader::Builder(kUnit).forUnifiedNativeAd().build();
    std::vector<std::shared_ptr<NativeAd>> ads;
    loader->onUnifiedNativeAdLoaded.join(
        [&](const AdSender&, const std::shared_ptr<NativeAd>& ad) { ads.push_back(ad); });
    loader->loadAd(request());
    loader->loadAd(request());
    loader.reset();  // requests under way still answer
    step();
    ASSERT_EQ(ads.size(), 2u);
    const NativeAd& ad = *ads[0];
    EXPECT_EQ(ad.headlineText().rfind("Test Ad", 0), 0u);
    EXPECT_FALSE(ad.advertiserText().empty());
    EXPECT_FALSE(ad.storeText().empty());
    EXPECT_FALSE(ad.bodyText().empty());
    ASSERT_TRUE(ad.iconTexture() && ad.adChoicesLogoTexture());
    EXPECT_GT(ad.iconTexture()->width(), 0);
    // Two loads from one loader must give two different ads, not the same content twice.
    EXPECT_NE(ads[0]->headlineText(), ads[1]->headlineText());

    SceneObject& icon = engine().createObject("Icon");
    EXPECT_TRUE(ads[0]->registerIconImageObject(icon));
    ASSERT_EQ(ads[0]->registrations().size(), 1u);
    EXPECT_EQ(ads[0]->registrations()[0].part, "icon");

    auto plain = AdLoader::Builder(kUnit).build();
    std::string message;
    plain->onAdFailedToLoad.join([&](const AdSender&, const AdFailedToLoadArgs& a) { message = a.message; });
    plain->loadAd(request());
    step();
    EXPECT_FALSE(message.empty());
}

TEST(AdNetworksFiles, BrokenConfigurationIsReportedAndTheGameGoesOnWithDefaults) {
    namespace fs = std::filesystem;
    const fs::path saved = assetRoot();
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("skycut-ads-config-test-" + std::to_string(::getpid()));
    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "ads_networks.json") << R"({"primary": {"banner": {"fillRate": "full"}}})";
    std::ofstream(root / "config" / "ads_secondary_network.json") << R"({"appId": 5})";
    // The asset root is shared by the whole process, so it must point here before the engine reads
    // its configuration and be put back for later tests.
    setAssetRoot(root);
    // The log outlives engines. Emptying it means the errors collected below come from this engine
    // alone.
    Log::get().clear();
    {
        Engine engine(3);
        AdNetworks& net = engine.service<AdNetworks>();
        // Starts as true, so the false expected later proves that the event arrived and reported a
        // failed start.
        bool started = true;
        net.secondaryEvents().didInitialize.join([&](bool ok) { started = ok; });
        // 120 frames of 1/60 s make two seconds, longer than the 1.02 s within which the secondary
        // network is up in the test above.
        for (int i = 0; i < 120; ++i) engine.frame(1.0 / 60);
        EXPECT_FALSE(started);
        EXPECT_FALSE(SecondaryAds::isInitialized());
        EXPECT_EQ(net.settings().banner.fillRate, 1);  // the default stands
        std::vector<std::string> errors;
        for (const LogLine& l : Log::get().since(0))
            if (l.error) errors.push_back(l.text);
        // Stops the test on a different count, because both entries are indexed right after.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("ads_networks.json: /primary/banner/fillRate: expected a number, got a text"),
                  std::string::npos)
            << errors[0];
        EXPECT_NE(errors[1].find("ads_secondary_network.json: /appId:"), std::string::npos) << errors[1];
    }
    setAssetRoot(saved);
    fs::remove_all(root);
}

TEST(AdSizes, BannersSitAtTheirAnchorsScaledForTheDisplay) {
    // On 1280x720 a banner covers 640x100, so Bottom gives x = (1280 - 640) / 2 = 320 and y = 720
    // - 100 = 620. The centred rectangle of 600x500 lands at (680 / 2, 220 / 2) = (340, 110).
    struct Case {
        AdSize size;
        AdPosition pos;
        PixelRect want;
    } cases[] = {{kBannerSize, AdPosition::TopRight, {1280 - 640, 0, 640, 100}},
                 {kBannerSize, AdPosition::Bottom, {320, 620, 640, 100}},
                 {kMediumRectangleSize, AdPosition::BottomLeft, {0, 220, 600, 500}},
                 {kMediumRectangleSize, AdPosition::Center, {340, 110, 600, 500}}};
    for (const Case& c : cases) {
        PixelRect r = bannerRect(c.size, c.pos, 1280, 720);
        EXPECT_FLOAT_EQ(r.x, c.want.x) << positionName(c.pos);
        EXPECT_FLOAT_EQ(r.y, c.want.y) << positionName(c.pos);
        EXPECT_FLOAT_EQ(r.w, c.want.w);
        EXPECT_FLOAT_EQ(r.h, c.want.h);
    }
    // Whole amounts are written without a decimal part, while 2.5 keeps its fraction.
    EXPECT_EQ(amountText(10), "10");
    EXPECT_EQ(amountText(2.5), "2.5");
}

}  // namespace
}  // namespace sky::ads
