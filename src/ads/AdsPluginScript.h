#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/Event.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/ads/SecondaryAds.h"
#include "platform/engine/Component.h"
#include "platform/engine/SharedInstance.h"

namespace sky {

template <class T>
class Describe;

/// The game's one advertising service: every screen asks it for banners, interstitials and rewarded videos of
/// the primary network and for the secondary network's interstitial. It lives for the whole run (the first one
/// made survives scene loads; a later copy removes itself) and reports every ad event to the log.
class AdsPluginScript : public Component {
public:
    /// The shared instance; none until the first service is created, and none again once it is destroyed.
    static AdsPluginScript* Instance();
    static void setInstance(AdsPluginScript* service);

    /// Raised once each time the player has earned a rewarded video's reward. The shops join it while shown.
    ads::Event<> onRewardedAdComplete;

    std::unique_ptr<ads::BannerView> bannerView;
    std::unique_ptr<ads::InterstitialAd> interstitial;
    std::unique_ptr<ads::RewardedAd> rewardedAd;
    std::unique_ptr<ads::BannerView> rectangleAdBannerView;
    bool isRectangleLoaded = false;
    bool showInterstitial = true;   ///< the answer given to the secondary network before an interstitial
    bool showRewardedVideo = true;  ///< the answer given to the secondary network before a rewarded video

    // ---- the primary network ----
    void InitializeMobileAds();
    void RequestBanner(ads::AdPosition position);
    void ShowBanner();
    void HideBanner();
    void RequestRectangle(ads::AdPosition position);
    void ShowRectangleAd();
    /// Destroys the medium rectangle; only a new RequestRectangle brings one back.
    void HideRectangleAd();
    void RequestInterstitial();
    /// Whether the current interstitial has loaded (false once it is destroyed).
    bool isinterstitailaAvailable();
    void ShowInterstitial();
    void DestroyInterstitial();
    void CreateAndLoadRewardedAd();
    void ShowRewardedAd();
    void AddLog(const std::string& text);

    /// Positions by name ("Top", "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center") for
    /// buttons and the automation driver; another name is logged as an error and ignored.
    void RequestBannerAt(const std::string& position);
    void RequestRectangleAt(const std::string& position);

    // ---- the secondary network ----
    void RequestChartboost();
    void ShowChartBoost();
    void SetupDelegates();
    void DeactivateDelegates();

    // ---- the primary network's events ----
    void HandleAdLoaded(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleAdFailedToLoad(const ads::AdSender& sender, const ads::AdFailedToLoadArgs& args);
    void HandleAdOpened(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleAdClosed(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleAdLeftApplication(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleInterstitialLoaded(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleInterstitialFailedToLoad(const ads::AdSender& sender, const ads::AdFailedToLoadArgs& args);
    void HandleInterstitialOpened(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleInterstitialClosed(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleInterstitialLeftApplication(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleRewardedAdLoaded(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleRewardedAdFailedToLoad(const ads::AdSender& sender, const ads::AdFailedToLoadArgs& args);
    void HandleRewardedAdOpening(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleRewardedAdFailedToShow(const ads::AdSender& sender, const ads::AdErrorArgs& args);
    void HandleUserEarnedReward(const ads::AdSender& sender, const ads::Reward& args);
    void HandleRewardedAdClosed(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleRectangleAdLoaded(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleRectangleAdFailedToLoad(const ads::AdSender& sender, const ads::AdFailedToLoadArgs& args);
    void HandleRectangleAdOpened(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleRectangleAdClosed(const ads::AdSender& sender, const ads::AdEventArgs& args);
    void HandleRectangleAdLeftApplication(const ads::AdSender& sender, const ads::AdEventArgs& args);

    // ---- the secondary network's events ----
    void didInitialize(bool status);
    void didFailToLoadInterstitial(const ads::Location& location, const std::string& error);
    void didDismissInterstitial(const ads::Location& location);
    void didCloseInterstitial(const ads::Location& location);
    void didClickInterstitial(const ads::Location& location);
    void didCacheInterstitial(const ads::Location& location);
    bool shouldDisplayInterstitial(const ads::Location& location);
    void didDisplayInterstitial(const ads::Location& location);
    void didFailToRecordClick(const ads::Location& location, const std::string& error);
    void didFailToLoadRewardedVideo(const ads::Location& location, const std::string& error);
    void didDismissRewardedVideo(const ads::Location& location);
    void didCloseRewardedVideo(const ads::Location& location);
    void didClickRewardedVideo(const ads::Location& location);
    void didCacheRewardedVideo(const ads::Location& location);
    bool shouldDisplayRewardedVideo(const ads::Location& location);
    void didCompleteRewardedVideo(const ads::Location& location, int reward);
    void didDisplayRewardedVideo(const ads::Location& location);
    void didPauseClickForConfirmation();
    void willDisplayVideo(const ads::Location& location);

    /// The secondary handlers this service has joined (19 while shown, 0 while hidden).
    std::size_t secondaryHandlersJoined() const { return secondaryTokens_.size(); }

    static void describe(Describe<AdsPluginScript>& d);

protected:
    void created() override;
    void shown() override;
    void firstRun() override;
    void hidden() override;

private:
    ads::AdRequest CreateAdRequest() const;
    /// A handler that reaches this service only while it exists.
    template <class... Args>
    auto forward(void (AdsPluginScript::*handler)(Args...));

    static PublishedInstance<AdsPluginScript> instance;
    bool removing_ = false;  ///< a second copy on its way out: it takes no part in anything
    std::vector<std::function<void()>> secondaryTokens_;
};

}  // namespace sky
