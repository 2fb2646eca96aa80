/*
 * Runs the game's ads on two networks behind one shared component. Its first run starts the
 * primary network and loads a rewarded video, while the banner, medium rectangle and interstitial
 * wait for a request. A request builds the ad object, joins its events to the handlers below
 * through forward, and only then starts the load. Closing an interstitial or rewarded ad loads its
 * successor, and an earned reward goes out through onRewardedAdComplete. The secondary network has
 * one common set of events instead of ad objects, so its handlers join when the component is shown
 * and leave when it is hidden.
 */
#include "ads/AdsPluginScript.h"

#include "ads/MedaitionSetting.h"
#include "platform/ads/AdNetworks.h"
#include "platform/data/Describe.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace sky {

using namespace ads;

// Filled by created(), which also compares against it to decide which copy of the service stays.
PublishedInstance<AdsPluginScript> AdsPluginScript::instance;

namespace {

const char* trueFalse(bool b) {
    return b ? "True" : "False";
}

// Finds a position by comparing the text with positionName of each candidate in turn, so the names
// are spelled in one place only. The match is exact: "TopLeft" is found, "topleft" and an empty
// text are not. A position added to the enum must be added to this list too, or it cannot be
// reached by name.
std::optional<AdPosition> positionNamed(const std::string& name) {
    for (AdPosition p : {AdPosition::Top, AdPosition::Bottom, AdPosition::TopLeft, AdPosition::TopRight,
                         AdPosition::BottomLeft, AdPosition::BottomRight, AdPosition::Center})
        if (positionName(p) == name) return p;
    return std::nullopt;
}

}  // namespace

AdsPluginScript* AdsPluginScript::Instance() {
    return instance.get();
}
// Publishes whatever it is given, without the check for an earlier copy that created() makes.
void AdsPluginScript::setInstance(AdsPluginScript* service) {
    instance.publish(service);
}

// Args is deduced from the handler's own signature, so a handler taking const references gets the
// event's arguments without a copy. The return type is deduced as well, so this definition has to
// stand above its first use.
template <class... Args>
auto AdsPluginScript::forward(void (AdsPluginScript::*handler)(Args...)) {
    // Ad objects may report after this service is gone (a dropped rewarded ad finishing its video); then the
    // event is let go.
    return [self = Ref<AdsPluginScript>(this), handler](Args... args) {
        // The reference is looked up at every event, not once at joining, because the service may
        // be destroyed between the two.
        if (AdsPluginScript* s = self.get()) (s->*handler)(args...);
    };
}

// ---------------------------------------------------------------- life as a component

void AdsPluginScript::created() {
    // A second copy, for instance from loading again a scene that holds one, finds the first
    // already published. It raises removing_ before asking for the destruction, so that shown,
    // hidden and firstRun do nothing if they still run. The whole scene object goes, with any
    // other component on it.
    if (AdsPluginScript* first = instance.get(); first && first != this) {
        removing_ = true;
        engine().destroy(sceneObject());
        return;
    }
    instance.publish(this);
    sceneObject().setSurvivesSceneLoads(true);
}

// Without the check a copy on its way out would join its own set of handlers beside the first
// service's, since the guard in SetupDelegates sees only the tokens of its own instance.
void AdsPluginScript::shown() {
    if (!removing_) SetupDelegates();
}

void AdsPluginScript::hidden() {
    if (!removing_) DeactivateDelegates();
}

// The start-up belongs to the surviving service alone; a second copy would initialize the network
// again and load a rewarded ad of its own.
void AdsPluginScript::firstRun() {
    if (!removing_) InitializeMobileAds();
}

// ---------------------------------------------------------------- the primary network

AdRequest AdsPluginScript::CreateAdRequest() const {
    // The banner, rectangle, interstitial and rewarded loads all take their request from here, so
    // the test device is named in each of them.
    return AdRequest::Builder().addTestDevice(MedaitionSetting::testAdDeviceId()).build();
}

void AdsPluginScript::InitializeMobileAds() {
    // Set ahead of initialize and of the first load, so it already holds when a full-screen ad can
    // first appear.
    MobileAds::setPauseAppWhileFullScreen(true);
    MobileAds::initialize(MedaitionSetting::admobApId());
    // Loaded ahead of need, because ShowRewardedAd can only play an ad that has finished loading.
    CreateAndLoadRewardedAd();
}

void AdsPluginScript::RequestBanner(AdPosition position) {
    // The old view is destroyed explicitly before its owner is replaced, so two banners are never
    // held at once. On the first request there is none and the step is skipped.
    if (bannerView) bannerView->destroy();
    bannerView = std::make_unique<BannerView>(MedaitionSetting::admobBannerAdId(), kBannerSize, position);
    // The handlers are joined before loadAd at the end; joined after it, they could miss a result
    // that is reported early.
    bannerView->onAdLoaded.join(forward(&AdsPluginScript::HandleAdLoaded));
    bannerView->onAdFailedToLoad.join(forward(&AdsPluginScript::HandleAdFailedToLoad));
    bannerView->onAdOpening.join(forward(&AdsPluginScript::HandleAdOpened));
    bannerView->onAdClosed.join(forward(&AdsPluginScript::HandleAdClosed));
    bannerView->onAdLeavingApplication.join(forward(&AdsPluginScript::HandleAdLeftApplication));
    AddLog("**************Baner Loaded*************");
    bannerView->loadAd(CreateAdRequest());
}

void AdsPluginScript::ShowBanner() {
    if (bannerView) bannerView->show();
}

// Unlike HideRectangleAd this keeps the view alive, so ShowBanner can bring the same banner back
// without a new request.
void AdsPluginScript::HideBanner() {
    if (bannerView) bannerView->hide();
}

void AdsPluginScript::RequestRectangle(AdPosition position) {
    if (rectangleAdBannerView) rectangleAdBannerView->destroy();
    // The rectangle is a banner view of another size: it uses the banner's ad unit id but has its
    // own slot, so it and the banner can be up together.
    rectangleAdBannerView =
        std::make_unique<BannerView>(MedaitionSetting::admobBannerAdId(), kMediumRectangleSize, position);
    auto& v = *rectangleAdBannerView;
    v.onAdLoaded.join(forward(&AdsPluginScript::HandleRectangleAdLoaded));
    v.onAdFailedToLoad.join(forward(&AdsPluginScript::HandleRectangleAdFailedToLoad));
    v.onAdOpening.join(forward(&AdsPluginScript::HandleRectangleAdOpened));
    v.onAdClosed.join(forward(&AdsPluginScript::HandleRectangleAdClosed));
    v.onAdLeavingApplication.join(forward(&AdsPluginScript::HandleRectangleAdLeftApplication));
    v.loadAd(CreateAdRequest());
}

void AdsPluginScript::ShowRectangleAd() {
    if (rectangleAdBannerView) rectangleAdBannerView->show();  // a destroyed view stays off the screen
}

void AdsPluginScript::HideRectangleAd() {
    // The pointer is kept after the destroy, so a following RequestRectangle calls destroy on the
    // same view a second time. DestroyInterstitial followed by RequestInterstitial does likewise.
    if (rectangleAdBannerView) rectangleAdBannerView->destroy();
}

void AdsPluginScript::RequestBannerAt(const std::string& position) {
    // An unknown name leaves the present banner as it is, since RequestBanner, which would destroy
    // it, is not reached.
    if (auto p = positionNamed(position))
        RequestBanner(*p);
    else
        logError("RequestBanner: unknown position \"" + position + "\"");
}

void AdsPluginScript::RequestRectangleAt(const std::string& position) {
    if (auto p = positionNamed(position))
        RequestRectangle(*p);
    else
        logError("RequestRectangle: unknown position \"" + position + "\"");
}

// Replaces the interstitial slot with a fresh ad and starts loading it. It does not show anything:
// ShowInterstitial has to follow once the load is done.
void AdsPluginScript::RequestInterstitial() {
    if (interstitial) interstitial->destroy();
    interstitial = std::make_unique<InterstitialAd>(MedaitionSetting::admobIntertetitalAdId());
    interstitial->onAdLoaded.join(forward(&AdsPluginScript::HandleInterstitialLoaded));
    interstitial->onAdFailedToLoad.join(forward(&AdsPluginScript::HandleInterstitialFailedToLoad));
    interstitial->onAdOpening.join(forward(&AdsPluginScript::HandleInterstitialOpened));
    interstitial->onAdClosed.join(forward(&AdsPluginScript::HandleInterstitialClosed));
    interstitial->onAdLeavingApplication.join(forward(&AdsPluginScript::HandleInterstitialLeftApplication));
    interstitial->loadAd(CreateAdRequest());
}

bool AdsPluginScript::isinterstitailaAvailable() {
    // The pointer is tested first, so the answer before any request is false and not a call
    // through null.
    return interstitial && interstitial->isLoaded();
}

// When nothing is ready this only logs. It starts no load, unlike ShowRewardedAd, so the caller
// has to have requested one earlier.
void AdsPluginScript::ShowInterstitial() {
    if (isinterstitailaAvailable())
        interstitial->show();
    else
        AddLog("Interstitial is not ready yet");
}

void AdsPluginScript::DestroyInterstitial() {
    if (interstitial) interstitial->destroy();
}

// A rewarded ad serves one showing, so this runs at start-up, after each close, after a failed
// showing and when ShowRewardedAd finds nothing ready.
void AdsPluginScript::CreateAndLoadRewardedAd() {
    // The previous ad is only dropped: whatever it still reports reaches the handlers below.
    rewardedAd = std::make_unique<RewardedAd>(MedaitionSetting::admobRewardedAdId());
    rewardedAd->onAdLoaded.join(forward(&AdsPluginScript::HandleRewardedAdLoaded));
    rewardedAd->onAdFailedToLoad.join(forward(&AdsPluginScript::HandleRewardedAdFailedToLoad));
    rewardedAd->onAdOpening.join(forward(&AdsPluginScript::HandleRewardedAdOpening));
    rewardedAd->onAdFailedToShow.join(forward(&AdsPluginScript::HandleRewardedAdFailedToShow));
    rewardedAd->onUserEarnedReward.join(forward(&AdsPluginScript::HandleUserEarnedReward));
    rewardedAd->onAdClosed.join(forward(&AdsPluginScript::HandleRewardedAdClosed));
    rewardedAd->loadAd(CreateAdRequest());
}

// Plays the loaded ad, or tells the player there is none and starts a new load. After a failed
// load, for example, the first press gives the toast and the reload, and a later press plays the
// video once it has arrived.
void AdsPluginScript::ShowRewardedAd() {
    if (rewardedAd && rewardedAd->isLoaded()) {
        rewardedAd->show();
        return;
    }
    engine().service<AdNetworks>().showLongToast("Sorry! no Video is available Right Now Try again Later");
    CreateAndLoadRewardedAd();
    AddLog("Rewarded ad is not ready yet");
}

void AdsPluginScript::AddLog(const std::string& text) {
    logInfo(text);
}

// ---------------------------------------------------------------- the primary network's events

void AdsPluginScript::HandleAdLoaded(const AdSender&, const AdEventArgs&) {
    AddLog("HandleAdLoaded event received");
}
void AdsPluginScript::HandleAdFailedToLoad(const AdSender&, const AdFailedToLoadArgs& args) {
    // Nothing is retried here: the banner stays missing until the next RequestBanner.
    AddLog("HandleFailedToReceiveAd event received with message: " + args.message);
}
void AdsPluginScript::HandleAdOpened(const AdSender&, const AdEventArgs&) {
    AddLog("HandleAdOpened event received");
}
void AdsPluginScript::HandleAdClosed(const AdSender&, const AdEventArgs&) {
    AddLog("HandleAdClosed event received");
}
void AdsPluginScript::HandleAdLeftApplication(const AdSender&, const AdEventArgs&) {
    AddLog("HandleAdLeftApplication event received");
}

void AdsPluginScript::HandleInterstitialLoaded(const AdSender&, const AdEventArgs&) {
    AddLog("HandleInterstitialLoaded event received");
}
void AdsPluginScript::HandleInterstitialFailedToLoad(const AdSender&, const AdFailedToLoadArgs& args) {
    // Only logged: a new request from here would repeat for as long as loading fails. The next
    // attempt comes with the next RequestInterstitial.
    AddLog("HandleInterstitialFailedToLoad event received with message: " + args.message);
}
void AdsPluginScript::HandleInterstitialOpened(const AdSender&, const AdEventArgs&) {
    AddLog("HandleInterstitialOpened event received");
}
void AdsPluginScript::HandleInterstitialClosed(const AdSender&, const AdEventArgs&) {
    // An interstitial can be shown once, so the next one starts loading as soon as this one is
    // closed.
    RequestInterstitial();
    AddLog("HandleInterstitialClosed event received");
}
void AdsPluginScript::HandleInterstitialLeftApplication(const AdSender&, const AdEventArgs&) {
    AddLog("HandleInterstitialLeftApplication event received");
}

void AdsPluginScript::HandleRewardedAdLoaded(const AdSender&, const AdEventArgs&) {
    AddLog("HandleRewardedAdLoaded event received");
}
void AdsPluginScript::HandleRewardedAdFailedToLoad(const AdSender&, const AdFailedToLoadArgs& args) {
    // No reload here either; the next ShowRewardedAd finds the ad not loaded and starts one.
    AddLog("HandleRewardedAdFailedToLoad event received with message: " + args.message);
}
void AdsPluginScript::HandleRewardedAdOpening(const AdSender&, const AdEventArgs&) {
    AddLog("HandleRewardedAdOpening event received");
}
void AdsPluginScript::HandleRewardedAdFailedToShow(const AdSender&, const AdErrorArgs& args) {
    // The ad that could not be shown is replaced at once, so a later press has a fresh one to
    // play.
    CreateAndLoadRewardedAd();
    AddLog("HandleRewardedAdFailedToShow event received with message: " + args.message);
}
void AdsPluginScript::HandleUserEarnedReward(const AdSender&, const Reward& args) {
    AddLog("HandleRewardedAdRewarded event received for " + amountText(args.amount) + " " + args.type);
    // The only place the reward is announced. Closing the video does not raise it, so a player who
    // leaves early without earning gets nothing from the listeners.
    onRewardedAdComplete.raise();
}
void AdsPluginScript::HandleRewardedAdClosed(const AdSender&, const AdEventArgs&) {
    // Runs whether or not the reward was earned, so the next video is loading in both cases.
    CreateAndLoadRewardedAd();
    AddLog("HandleRewardedAdClosed event received");
}

void AdsPluginScript::HandleRectangleAdLoaded(const AdSender&, const AdEventArgs&) {
    AddLog("HandleAdLoaded event received");
    isRectangleLoaded = true;
}
void AdsPluginScript::HandleRectangleAdFailedToLoad(const AdSender&, const AdFailedToLoadArgs& args) {
    AddLog("HandleFailedToReceiveAd event received with message: " + args.message);
}
void AdsPluginScript::HandleRectangleAdOpened(const AdSender&, const AdEventArgs&) {
    AddLog("HandleAdOpened event received");
}
void AdsPluginScript::HandleRectangleAdClosed(const AdSender&, const AdEventArgs&) {
    AddLog("HandleAdClosed event received");
}
void AdsPluginScript::HandleRectangleAdLeftApplication(const AdSender&, const AdEventArgs&) {
    AddLog("HandleAdLeftApplication event received");
}

// ---------------------------------------------------------------- the secondary network

void AdsPluginScript::RequestChartboost() {
    // Caching happens only once the network reports itself initialized. Before that a call makes
    // the two settings, logs the state and caches nothing, so it has to be made again later.
    if (SecondaryAds::isInitialized()) {
        SecondaryAds::cacheInterstitial(Location::defaultLocation());
        return;
    }
    SecondaryAds::setAutoCacheAds(true);
    SecondaryAds::setPersonalDataUseConsent(DataUseConsent::YesBehavioral);
    AddLog(std::string("Is Initialized: ") + trueFalse(SecondaryAds::isInitialized()));
}

// Nothing is checked here; the network puts its question to shouldDisplayInterstitial, whose
// answer can still stop the ad.
void AdsPluginScript::ShowChartBoost() {
    SecondaryAds::showInterstitial(Location::defaultLocation());
}

// Joins every secondary handler and keeps, for each, a small function that undoes the join.
// DeactivateDelegates needs nothing but that list.
void AdsPluginScript::SetupDelegates() {
    if (!secondaryTokens_.empty()) return;  // joined already: each handler joins once
    SecondaryEvents& e = SecondaryAds::events();
    auto join = [this](auto& event, auto handler) {
        const EventToken token = event.join(forward(handler));
        // The events have different argument types, so each leave call is wrapped as a plain
        // function to fit one list. The capture refers to the network's own event, not to this
        // helper's parameter, and stays valid after the helper returns for as long as that event
        // lives.
        secondaryTokens_.push_back([&event, token] { event.leave(token); });
    };
    // The joins add up to the 19 that secondaryHandlersJoined reports: 6 here, 1 question, 7 more,
    // the second question, then 4. Adding or removing one changes that number.
    join(e.didInitialize, &AdsPluginScript::didInitialize);
    join(e.didFailToLoadInterstitial, &AdsPluginScript::didFailToLoadInterstitial);
    join(e.didDismissInterstitial, &AdsPluginScript::didDismissInterstitial);
    join(e.didCloseInterstitial, &AdsPluginScript::didCloseInterstitial);
    join(e.didClickInterstitial, &AdsPluginScript::didClickInterstitial);
    join(e.didCacheInterstitial, &AdsPluginScript::didCacheInterstitial);
    // The two questions need the handler's answer, so they are joined with their own forwarders.
    {
        Ref<AdsPluginScript> self(this);
        // The function made by forward returns nothing and so cannot carry a bool. If the service
        // is gone, the answer is true and the network may show its ad.
        const EventToken t = e.shouldDisplayInterstitial.join(
            [self](const Location& l) { return self ? self->shouldDisplayInterstitial(l) : true; });
        secondaryTokens_.push_back([&q = e.shouldDisplayInterstitial, t] { q.leave(t); });
    }
    join(e.didDisplayInterstitial, &AdsPluginScript::didDisplayInterstitial);
    join(e.didFailToRecordClick, &AdsPluginScript::didFailToRecordClick);
    join(e.didFailToLoadRewardedVideo, &AdsPluginScript::didFailToLoadRewardedVideo);
    join(e.didDismissRewardedVideo, &AdsPluginScript::didDismissRewardedVideo);
    join(e.didCloseRewardedVideo, &AdsPluginScript::didCloseRewardedVideo);
    join(e.didClickRewardedVideo, &AdsPluginScript::didClickRewardedVideo);
    join(e.didCacheRewardedVideo, &AdsPluginScript::didCacheRewardedVideo);
    {
        Ref<AdsPluginScript> self(this);
        const EventToken t = e.shouldDisplayRewardedVideo.join(
            [self](const Location& l) { return self ? self->shouldDisplayRewardedVideo(l) : true; });
        secondaryTokens_.push_back([&q = e.shouldDisplayRewardedVideo, t] { q.leave(t); });
    }
    join(e.didCompleteRewardedVideo, &AdsPluginScript::didCompleteRewardedVideo);
    join(e.didDisplayRewardedVideo, &AdsPluginScript::didDisplayRewardedVideo);
    join(e.didPauseClickForConfirmation, &AdsPluginScript::didPauseClickForConfirmation);
    join(e.willDisplayVideo, &AdsPluginScript::willDisplayVideo);
}

void AdsPluginScript::DeactivateDelegates() {
    // Only this service's own handlers leave; anyone else's stay joined.
    for (auto& leave : secondaryTokens_) leave();
    // Emptying the list is what lets SetupDelegates join again at the next showing; otherwise its
    // guard would return early and the handlers would stay out. It also makes a second call here
    // harmless.
    secondaryTokens_.clear();
}

void AdsPluginScript::didInitialize(bool status) {
    AddLog(std::string("didInitialize: ") + trueFalse(status));
}
void AdsPluginScript::didFailToLoadInterstitial(const Location& location, const std::string& error) {
    // Asks again for the default location, whichever location failed, and caches only if the
    // network is initialized.
    RequestChartboost();
    AddLog("didFailToLoadInterstitial: " + error + " at location " + location.name);
}
void AdsPluginScript::didDismissInterstitial(const Location& location) {
    AddLog("didDismissInterstitial: " + location.name);
}
void AdsPluginScript::didCloseInterstitial(const Location& location) {
    // The refill hangs on the close event alone; didDismissInterstitial just logs, so an ad that
    // reports both is requested once.
    RequestChartboost();
    AddLog("didCloseInterstitial: " + location.name);
}
void AdsPluginScript::didClickInterstitial(const Location& location) {
    AddLog("didClickInterstitial: " + location.name);
}
void AdsPluginScript::didCacheInterstitial(const Location& location) {
    AddLog("didCacheInterstitial: " + location.name);
}
bool AdsPluginScript::shouldDisplayInterstitial(const Location& location) {
    AddLog("shouldDisplayInterstitial @" + location.name + " : " + trueFalse(showInterstitial));
    // Turning the field off blocks the secondary network's interstitials without leaving any
    // event.
    return showInterstitial;
}
void AdsPluginScript::didDisplayInterstitial(const Location& location) {
    AddLog("didDisplayInterstitial: " + location.name);
}
void AdsPluginScript::didFailToRecordClick(const Location& location, const std::string& error) {
    AddLog("didFailToRecordClick: " + error + " at location: " + location.name);
}
void AdsPluginScript::didFailToLoadRewardedVideo(const Location& location, const std::string& error) {
    // No new request, in contrast to the interstitial: this service never caches a rewarded video
    // on the secondary network.
    AddLog("didFailToLoadRewardedVideo: " + error + " at location " + location.name);
}
void AdsPluginScript::didDismissRewardedVideo(const Location& location) {
    AddLog("didDismissRewardedVideo: " + location.name);
}
void AdsPluginScript::didCloseRewardedVideo(const Location& location) {
    AddLog("didCloseRewardedVideo: " + location.name);
}
void AdsPluginScript::didClickRewardedVideo(const Location& location) {
    AddLog("didClickRewardedVideo: " + location.name);
}
void AdsPluginScript::didCacheRewardedVideo(const Location& location) {
    AddLog("didCacheRewardedVideo: " + location.name);
}
bool AdsPluginScript::shouldDisplayRewardedVideo(const Location& location) {
    AddLog("shouldDisplayRewardedVideo @" + location.name + " : " + trueFalse(showRewardedVideo));
    return showRewardedVideo;
}
void AdsPluginScript::didCompleteRewardedVideo(const Location& location, int reward) {
    // This network never pays the player.
    AddLog("didCompleteRewardedVideo: reward " + std::to_string(reward) + " at location " + location.name);
}
void AdsPluginScript::didDisplayRewardedVideo(const Location& location) {
    AddLog("didDisplayRewardedVideo: " + location.name);
}
// Does nothing, but is joined like the others and counts among the 19.
void AdsPluginScript::didPauseClickForConfirmation() {}
void AdsPluginScript::willDisplayVideo(const Location& location) {
    AddLog("willDisplayVideo: " + location.name);
}

// ---------------------------------------------------------------- description

void AdsPluginScript::describe(Describe<AdsPluginScript>& d) {
    // The strings are the names these members are reached by, apart from their C++ names.
    // "RequestBanner" and "RequestRectangle" lead to the At versions, which take the position as
    // text. Renaming a method leaves its string valid; changing a string breaks whatever looks it
    // up.
    d.field("isRectangleLoaded", &AdsPluginScript::isRectangleLoaded)
        .field("showInterstitial", &AdsPluginScript::showInterstitial)
        .field("showRewardedVideo", &AdsPluginScript::showRewardedVideo)
        .op("InitializeMobileAds", &AdsPluginScript::InitializeMobileAds)
        .op("RequestBanner", &AdsPluginScript::RequestBannerAt)
        .op("ShowBanner", &AdsPluginScript::ShowBanner)
        .op("HideBanner", &AdsPluginScript::HideBanner)
        .op("RequestRectangle", &AdsPluginScript::RequestRectangleAt)
        .op("ShowRectangleAd", &AdsPluginScript::ShowRectangleAd)
        .op("HideRectangleAd", &AdsPluginScript::HideRectangleAd)
        .op("RequestInterstitial", &AdsPluginScript::RequestInterstitial)
        .op("isinterstitailaAvailable", &AdsPluginScript::isinterstitailaAvailable)
        .op("ShowInterstitial", &AdsPluginScript::ShowInterstitial)
        .op("DestroyInterstitial", &AdsPluginScript::DestroyInterstitial)
        .op("CreateAndLoadRewardedAd", &AdsPluginScript::CreateAndLoadRewardedAd)
        .op("ShowRewardedAd", &AdsPluginScript::ShowRewardedAd)
        .op("AddLog", &AdsPluginScript::AddLog)
        .op("RequestChartboost", &AdsPluginScript::RequestChartboost)
        .op("ShowChartBoost", &AdsPluginScript::ShowChartBoost)
        .op("SetupDelegates", &AdsPluginScript::SetupDelegates)
        .op("DeactivateDelegates", &AdsPluginScript::DeactivateDelegates);
}

SKY_COMPONENT(AdsPluginScript);

}  // namespace sky
