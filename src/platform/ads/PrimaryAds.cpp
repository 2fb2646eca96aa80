/*
 * Implements the handles the game holds for ads of the primary network. Each handle shares a
 * PrimaryAdCore with the network, which does the loading and showing, while the handle forwards
 * calls and reads the core's state. The public event members are references into that core, so
 * core_ has to be initialized before them and must not be null. Ad objects can be made and dropped
 * without a running engine; their cores then start out destroyed. Banner views and interstitials
 * destroy their core with the handle, rewarded ads and native loaders let it live on.
 */
#include "platform/ads/PrimaryAds.h"

#include <string_view>

#include "platform/ads/AdNetworks.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace sky::ads {

namespace {

// The loop accepts an empty string, hence the extra test at the end.
bool digitsOnly(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

/// The network's application-identifier form: its prefix, 16 digits, "~", 10 digits.
bool appIdForm(std::string_view id) {
    constexpr std::string_view kPrefix = "sim-app-pub-";
    if (id.substr(0, kPrefix.size()) != kPrefix) return false;
    id.remove_prefix(kPrefix.size());
    // 16 digits, the "~" and 10 digits make 27 characters. The length is tested first, so that
    // index 16 and the substring from 17 are within the string.
    return id.size() == 27 && digitsOnly(id.substr(0, 16)) && id[16] == '~' && digitsOnly(id.substr(17));
}

/// The running engine's networks, or none when the engine or its networks are gone.
AdNetworks* runningNetworks() {
    // Looks the service up with findService, which may give null, so callers have to test the
    // result.
    return Engine::hasCurrent() ? Engine::current().findService<AdNetworks>() : nullptr;
}

/// Ad objects may outlive the engine they were made in (a test that keeps one); then they only mark themselves.
void destroyCore(const std::shared_ptr<detail::PrimaryAdCore>& core) {
    if (AdNetworks* n = runningNetworks())
        n->destroyPrimary(core);
    else
        core->state = detail::PrimaryAdCore::State::Destroyed;
}

// A core for an ad made with no engine. Being destroyed from the start, it makes isLoaded() and
// isOnScreen() false and turns a banner view's calls into no-ops, yet its events exist for
// handlers to join.
std::shared_ptr<detail::PrimaryAdCore> orphanCore(AdKind kind, std::string unit) {
    auto core = std::make_shared<detail::PrimaryAdCore>();
    core->kind = kind;
    core->adUnitId = std::move(unit);
    core->state = detail::PrimaryAdCore::State::Destroyed;
    return core;
}

// Only BannerView passes a size and position; it asks for the Rectangle kind at exactly 300 × 250
// and for Banner at any other size. The other handles leave the defaults.
std::shared_ptr<detail::PrimaryAdCore> newCore(AdKind kind, std::string unit, AdSize size = {},
                                               AdPosition position = AdPosition::Top) {
    if (Engine::hasCurrent())
        return Engine::current().service<AdNetworks>().makeCore(kind, std::move(unit), size, position);
    return orphanCore(kind, std::move(unit));
}

void loadCore(const std::shared_ptr<detail::PrimaryAdCore>& core, const AdRequest& request) {
    // With no engine the request is dropped silently: neither a loaded nor a failed event follows.
    if (!Engine::hasCurrent()) return;
    Engine::current().service<AdNetworks>().load(core, request);
}

}  // namespace

// ---------------------------------------------------------------- start-up

void MobileAds::setPauseAppWhileFullScreen(bool pause) {
    // Unlike the ad objects, the two start-up calls do not ask hasCurrent() first, so an engine
    // must be current.
    Engine::current().service<AdNetworks>().pauseWhileFullScreen_ = pause;
}

void MobileAds::initialize(const std::string& appId) {
    AdNetworks& n = Engine::current().service<AdNetworks>();
    // A malformed identifier is only logged; the network is marked as initialized and the
    // identifier kept in either case.
    if (!appIdForm(appId))
        logError("Primary ad network: the app identifier \"" + appId +
                 "\" is not of the form sim-app-pub-<16 digits>~<10 digits>; only test ads are served");
    n.primaryInitialized_ = true;
    n.primaryAppId_ = appId;
}

// ---------------------------------------------------------------- banner view

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : core_(newCore(size == kMediumRectangleSize ? AdKind::Rectangle : AdKind::Banner, std::move(adUnitId), size,
                    position)),
      onAdLoaded(core_->loaded),
      onAdFailedToLoad(core_->failedToLoad),
      onAdOpening(core_->opening),
      onAdClosed(core_->closed),
      onAdLeavingApplication(core_->leftApplication) {}

// Also runs after an explicit destroy(), so destroyPrimary gets to see cores that are already
// destroyed.
BannerView::~BannerView() {
    destroyCore(core_);
}

void BannerView::loadAd(const AdRequest& request) {
    if (core_->destroyed()) return;
    // A view that already shows an ad takes the next one in its place.
    if (core_->state == detail::PrimaryAdCore::State::Loaded) core_->state = detail::PrimaryAdCore::State::Idle;
    // hasAd is not touched here, and isOnScreen() goes by it rather than by the state, so going
    // back to Idle does not by itself take the old ad off the view.
    loadCore(core_, request);
}

void BannerView::show() {
    if (!core_->destroyed()) core_->hidden = false;
}

// Only sets a flag, so it works before an ad has arrived too: the view then stays off the screen
// until show() clears it.
void BannerView::hide() {
    if (!core_->destroyed()) core_->hidden = true;
}

void BannerView::destroy() {
    destroyCore(core_);
}

bool BannerView::isOnScreen() const {
    return !core_->destroyed() && core_->hasAd && !core_->hidden;
}

// ---------------------------------------------------------------- interstitial

InterstitialAd::InterstitialAd(std::string adUnitId)
    : core_(newCore(AdKind::Interstitial, std::move(adUnitId))),
      onAdLoaded(core_->loaded),
      onAdFailedToLoad(core_->failedToLoad),
      onAdOpening(core_->opening),
      onAdClosed(core_->closed),
      onAdLeavingApplication(core_->leftApplication) {}

InterstitialAd::~InterstitialAd() {
    destroyCore(core_);
}

void InterstitialAd::loadAd(const AdRequest& request) {
    loadCore(core_, request);
}

bool InterstitialAd::isLoaded() const {
    // True in the Loaded state alone, so an ad that is loading, showing, used or destroyed gives
    // false.
    return core_->state == detail::PrimaryAdCore::State::Loaded;
}

void InterstitialAd::show() {
    // The state is not checked here; whether the ad can be shown is left to showPrimary.
    if (Engine::hasCurrent()) Engine::current().service<AdNetworks>().showPrimary(core_);
}

void InterstitialAd::destroy() {
    destroyCore(core_);
}

// ---------------------------------------------------------------- rewarded

RewardedAd::RewardedAd(std::string adUnitId)
    : core_(newCore(AdKind::Rewarded, std::move(adUnitId))),
      onAdLoaded(core_->loaded),
      onAdFailedToLoad(core_->failedToLoad),
      onAdOpening(core_->opening),
      onAdFailedToShow(core_->failedToShow),
      onUserEarnedReward(core_->earnedReward),
      onAdClosed(core_->closed) {}

// The ad lives on without its handle: a load under way or a video on the screen still reports.
RewardedAd::~RewardedAd() = default;

void RewardedAd::loadAd(const AdRequest& request) {
    loadCore(core_, request);
}

bool RewardedAd::isLoaded() const {
    return core_->state == detail::PrimaryAdCore::State::Loaded;
}

void RewardedAd::show() {
    // A refusal is reported through onAdFailedToShow by the network, so with no engine the call
    // ends without any event.
    if (Engine::hasCurrent()) Engine::current().service<AdNetworks>().showPrimary(core_);
}

// ---------------------------------------------------------------- native

NativeAd::NativeAd(std::string headline, std::string advertiser, std::string store, std::string body,
                   std::shared_ptr<const Bitmap> icon, std::shared_ptr<const Bitmap> adChoicesLogo)
    : headline_(std::move(headline)),
      advertiser_(std::move(advertiser)),
      store_(std::move(store)),
      body_(std::move(body)),
      icon_(std::move(icon)),
      adChoices_(std::move(adChoicesLogo)) {}

// The object is held by a Ref next to the name of its part. Registering the same object twice
// makes two entries, as duplicates are not looked for.
bool NativeAd::registerPart(const char* part, SceneObject& object) {
    if (!object.alive()) return false;
    registrations_.push_back({part, Ref<SceneObject>(object)});
    // The ad is handed over for tracking once, with its first part. It goes as a weak pointer, so
    // the handover does not keep the ad alive; weak_from_this() needs the ad to be owned by a
    // shared_ptr and is empty otherwise.
    if (registrations_.size() == 1)
        if (AdNetworks* net = runningNetworks()) net->trackNative(weak_from_this());
    return true;
}

bool NativeAd::registerIconImageObject(SceneObject& object) {
    return registerPart("icon", object);
}
bool NativeAd::registerAdChoicesLogoObject(SceneObject& object) {
    return registerPart("adChoices", object);
}
bool NativeAd::registerHeadlineTextObject(SceneObject& object) {
    return registerPart("headline", object);
}
bool NativeAd::registerBodyTextObject(SceneObject& object) {
    return registerPart("body", object);
}

std::unique_ptr<AdLoader> AdLoader::Builder::build() const {
    // The loader's constructor is private, which make_unique could not reach, while the nested
    // Builder can. The builder keeps its values, so a second build() gives another loader with a
    // core of its own.
    return std::unique_ptr<AdLoader>(new AdLoader(adUnitId_, unified_));
}

AdLoader::AdLoader(std::string adUnitId, bool unified)
    : core_(newCore(AdKind::Native, std::move(adUnitId))),
      unified_(unified),
      onUnifiedNativeAdLoaded(core_->nativeLoaded),
      onAdFailedToLoad(core_->failedToLoad) {}

// Like a rewarded ad, a native request under way still answers after its loader is dropped.
AdLoader::~AdLoader() = default;

void AdLoader::loadAd(const AdRequest& request) {
    if (!unified_) {
        // Panels only take the unified format; a loader without it is answered with a failure.
        if (Engine::hasCurrent()) {
            // The posted function holds the core, not the loader, so the answer can still be
            // raised after the loader is gone.
            auto core = core_;
            Engine::current().service<AdNetworks>().post(
                [core] { core->failedToLoad.raise(core->sender(), AdFailedToLoadArgs{"No ad format was requested"}); });
        }
        return;
    }
    loadCore(core_, request);
}

}  // namespace sky::ads
