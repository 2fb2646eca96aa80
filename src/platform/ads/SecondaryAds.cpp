/*
 * Forwards the secondary network's class-wide calls to the AdNetworks service of the current
 * engine. Settings, consent, cached ads and events live in that service, so nothing is stored here
 * and each call looks the service up afresh.
 */
#include "platform/ads/SecondaryAds.h"

#include "platform/ads/AdNetworks.h"

namespace sky::ads {

bool SecondaryAds::isInitialized() {
    return Engine::current().service<AdNetworks>().secondaryStarted_;
}

void SecondaryAds::setAutoCacheAds(bool on) {
    Engine::current().service<AdNetworks>().autoCache_ = on;
}
bool SecondaryAds::autoCacheAds() {
    return Engine::current().service<AdNetworks>().autoCache_;
}

void SecondaryAds::setPersonalDataUseConsent(DataUseConsent consent) {
    Engine::current().service<AdNetworks>().consent_ = consent;
}
DataUseConsent SecondaryAds::personalDataUseConsent() {
    return Engine::current().service<AdNetworks>().consent_;
}

// The first argument picks the ad kind: false for interstitials, true for rewarded videos. The
// show calls below use the same flag.
void SecondaryAds::cacheInterstitial(const Location& location) {
    Engine::current().service<AdNetworks>().secondaryCache(false, location, false);
}
void SecondaryAds::showInterstitial(const Location& location) {
    Engine::current().service<AdNetworks>().secondaryShow(false, location);
}
// Looks up with find rather than operator[], so asking about an unknown location answers false
// without adding an entry to the map.
bool SecondaryAds::hasInterstitial(const Location& location) {
    auto& m = Engine::current().service<AdNetworks>().secondaryInterstitials_;
    auto it = m.find(location.name);
    return it != m.end() && it->second.cached;
}

void SecondaryAds::cacheRewardedVideo(const Location& location) {
    Engine::current().service<AdNetworks>().secondaryCache(true, location, false);
}
void SecondaryAds::showRewardedVideo(const Location& location) {
    Engine::current().service<AdNetworks>().secondaryShow(true, location);
}
bool SecondaryAds::hasRewardedVideo(const Location& location) {
    auto& m = Engine::current().service<AdNetworks>().secondaryRewarded_;
    auto it = m.find(location.name);
    return it != m.end() && it->second.cached;
}

// Hands out the service's own object, so handlers attached through it are shared by all callers.
SecondaryEvents& SecondaryAds::events() {
    return Engine::current().service<AdNetworks>().secondaryEvents_;
}

}  // namespace sky::ads
