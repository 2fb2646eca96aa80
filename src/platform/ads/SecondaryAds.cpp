#include "platform/ads/SecondaryAds.h"

#include "platform/ads/AdNetworks.h"

namespace sky::ads {

bool SecondaryAds::isInitialized() {
    return AdNetworks::current().secondaryStarted_;
}

void SecondaryAds::setAutoCacheAds(bool on) {
    AdNetworks::current().autoCache_ = on;
}
bool SecondaryAds::autoCacheAds() {
    return AdNetworks::current().autoCache_;
}

void SecondaryAds::setPersonalDataUseConsent(DataUseConsent consent) {
    AdNetworks::current().consent_ = consent;
}
DataUseConsent SecondaryAds::personalDataUseConsent() {
    return AdNetworks::current().consent_;
}

void SecondaryAds::cacheInterstitial(const Location& location) {
    AdNetworks::current().secondaryCache(false, location, false);
}
void SecondaryAds::showInterstitial(const Location& location) {
    AdNetworks::current().secondaryShow(false, location);
}
bool SecondaryAds::hasInterstitial(const Location& location) {
    auto& m = AdNetworks::current().secondaryInterstitials_;
    auto it = m.find(location.name);
    return it != m.end() && it->second.cached;
}

void SecondaryAds::cacheRewardedVideo(const Location& location) {
    AdNetworks::current().secondaryCache(true, location, false);
}
void SecondaryAds::showRewardedVideo(const Location& location) {
    AdNetworks::current().secondaryShow(true, location);
}
bool SecondaryAds::hasRewardedVideo(const Location& location) {
    auto& m = AdNetworks::current().secondaryRewarded_;
    auto it = m.find(location.name);
    return it != m.end() && it->second.cached;
}

SecondaryEvents& SecondaryAds::events() {
    return AdNetworks::current().secondaryEvents_;
}

}  // namespace sky::ads
