#pragma once
#include <string>

#include "platform/ads/Event.h"

namespace sky::ads {

/// A named place in the game where the secondary network may show an ad. Its text form is its name.
struct Location {
    std::string name;
    /// The network's default location, "Default".
    static Location defaultLocation() { return {"Default"}; }
    bool operator==(const Location&) const = default;
};

/// The user's consent to the use of personal data.
enum class DataUseConsent { Unknown, NoBehavioral, YesBehavioral };

/// The secondary network's class-wide events, in the order the network documents them. Error kinds are texts
/// ("NoAdFound", "InternetUnavailable", ...).
struct SecondaryEvents {
    Event<bool> didInitialize;
    Event<const Location&, const std::string&> didFailToLoadInterstitial;
    Event<const Location&> didDismissInterstitial;
    Event<const Location&> didCloseInterstitial;
    Event<const Location&> didClickInterstitial;
    Event<const Location&> didCacheInterstitial;
    Question<const Location&> shouldDisplayInterstitial;
    Event<const Location&> didDisplayInterstitial;
    Event<const Location&, const std::string&> didFailToRecordClick;
    Event<const Location&, const std::string&> didFailToLoadRewardedVideo;
    Event<const Location&> didDismissRewardedVideo;
    Event<const Location&> didCloseRewardedVideo;
    Event<const Location&> didClickRewardedVideo;
    Event<const Location&> didCacheRewardedVideo;
    Question<const Location&> shouldDisplayRewardedVideo;
    Event<const Location&, int> didCompleteRewardedVideo;
    Event<const Location&> didDisplayRewardedVideo;
    Event<> didPauseClickForConfirmation;
    Event<const Location&> willDisplayVideo;
};

/// The secondary network, class-wide as its makers ship it. It starts by itself at launch with the account's
/// app identifier and signature from assets/config/ads_secondary_network.json; the game only asks whether it has.
class SecondaryAds {
public:
    static bool isInitialized();
    /// After an ad has been shown, cache a new one at the same location by itself.
    static void setAutoCacheAds(bool on);
    static bool autoCacheAds();
    static void setPersonalDataUseConsent(DataUseConsent consent);
    static DataUseConsent personalDataUseConsent();

    /// Asks for an interstitial to be cached at the location (nothing happens before start-up).
    static void cacheInterstitial(const Location& location);
    /// Shows the cached interstitial of the location; with none cached it loads one and shows it when it arrives.
    static void showInterstitial(const Location& location);
    static bool hasInterstitial(const Location& location);
    static void cacheRewardedVideo(const Location& location);
    static void showRewardedVideo(const Location& location);
    static bool hasRewardedVideo(const Location& location);

    static SecondaryEvents& events();
};

}  // namespace sky::ads
