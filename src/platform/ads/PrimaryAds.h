#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdTypes.h"
#include "platform/ads/Event.h"
#include "platform/engine/Ref.h"
#include "platform/render/Bitmap.h"

namespace sky {
class SceneObject;
}

namespace sky::ads {

class NativeAd;

namespace detail {
/// What one ad object of the primary network is, shared between the game's handle, the network's answer on its
/// way and the screen while it shows. Its events keep reaching their handlers after the handle is dropped.
struct PrimaryAdCore {
    enum class State { Idle, Loading, Loaded, Showing, Used, Destroyed };

    std::uint64_t id = 0;
    AdKind kind = AdKind::Banner;
    std::string adUnitId;
    AdSize size;
    AdPosition position = AdPosition::Top;
    State state = State::Idle;
    bool hidden = false;  ///< banner views: hidden by the game; stays hidden when an ad arrives
    bool hasAd = false;   ///< banner views: an ad has arrived and is on the view

    Event<const AdSender&, const AdEventArgs&> loaded, opening, closed, leftApplication;
    Event<const AdSender&, const AdFailedToLoadArgs&> failedToLoad;
    Event<const AdSender&, const AdErrorArgs&> failedToShow;
    Event<const AdSender&, const Reward&> earnedReward;
    Event<const AdSender&, const std::shared_ptr<NativeAd>&> nativeLoaded;

    AdSender sender() const { return {kind, id, adUnitId}; }
    bool destroyed() const { return state == State::Destroyed; }
};
}  // namespace detail

/// Start-up of the primary network.
class MobileAds {
public:
    /// Pause the game while a full-screen ad covers it (time scale 0, given back on close). Off by default.
    static void setPauseAppWhileFullScreen(bool pause);
    /// Starts the network with the app's identifier (its form: prefix "sim-app-pub-", 16 digits, "~", 10 digits).
    /// A malformed identifier is reported in the log; ads still load, as test ads.
    static void initialize(const std::string& appId);
};

/// A banner view: an ad of a size at one of the anchor positions. It comes onto the screen by itself as soon as an
/// ad has loaded, unless it has been hidden.
class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    /// A dropped view leaves the screen and raises nothing more.
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void loadAd(const AdRequest& request);
    void show();
    void hide();
    /// Takes the view off the screen for good: nothing it was waiting for arrives, and it loads no more.
    void destroy();

    bool isDestroyed() const { return core_->destroyed(); }
    /// Loaded, not hidden and not destroyed.
    bool isOnScreen() const;
    AdSize size() const { return core_->size; }
    AdPosition position() const { return core_->position; }
    const AdSender sender() const { return core_->sender(); }

private:
    std::shared_ptr<detail::PrimaryAdCore> core_;

public:
    Event<const AdSender&, const AdEventArgs&>& onAdLoaded;
    Event<const AdSender&, const AdFailedToLoadArgs&>& onAdFailedToLoad;
    Event<const AdSender&, const AdEventArgs&>& onAdOpening;
    Event<const AdSender&, const AdEventArgs&>& onAdClosed;
    Event<const AdSender&, const AdEventArgs&>& onAdLeavingApplication;
};

/// A full-screen interstitial. Showing covers the screen until the player closes it; then it is used up.
class InterstitialAd {
public:
    explicit InterstitialAd(std::string adUnitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void loadAd(const AdRequest& request);
    /// Loaded and not yet shown; false once destroyed.
    bool isLoaded() const;
    void show();
    /// Nothing it was waiting for arrives; if on screen it leaves at once without a closed event.
    void destroy();
    bool isDestroyed() const { return core_->destroyed(); }
    const AdSender sender() const { return core_->sender(); }

private:
    std::shared_ptr<detail::PrimaryAdCore> core_;

public:
    Event<const AdSender&, const AdEventArgs&>& onAdLoaded;
    Event<const AdSender&, const AdFailedToLoadArgs&>& onAdFailedToLoad;
    Event<const AdSender&, const AdEventArgs&>& onAdOpening;
    Event<const AdSender&, const AdEventArgs&>& onAdClosed;
    Event<const AdSender&, const AdEventArgs&>& onAdLeavingApplication;
};

/// A rewarded video. The reward is earned only when the player has watched it to the end. Dropping the handle
/// does not stop it: a load under way or a video on screen still raises its events.
class RewardedAd {
public:
    explicit RewardedAd(std::string adUnitId);
    ~RewardedAd();
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    void loadAd(const AdRequest& request);
    bool isLoaded() const;
    /// Shows the video, or raises failed-to-show when it cannot (not loaded, already shown, another ad on screen).
    void show();
    const AdSender sender() const { return core_->sender(); }

private:
    std::shared_ptr<detail::PrimaryAdCore> core_;

public:
    Event<const AdSender&, const AdEventArgs&>& onAdLoaded;
    Event<const AdSender&, const AdFailedToLoadArgs&>& onAdFailedToLoad;
    Event<const AdSender&, const AdEventArgs&>& onAdOpening;
    Event<const AdSender&, const AdErrorArgs&>& onAdFailedToShow;
    Event<const AdSender&, const Reward&>& onUserEarnedReward;
    Event<const AdSender&, const AdEventArgs&>& onAdClosed;
};

/// A native ad's content for a panel that lays it out itself. The network counts one impression when a part
/// registered with it is first on the screen, and a click for each tap on a registered part.
class NativeAd : public std::enable_shared_from_this<NativeAd> {
public:
    NativeAd(std::string headline, std::string advertiser, std::string store, std::string body,
             std::shared_ptr<const Bitmap> icon, std::shared_ptr<const Bitmap> adChoicesLogo);

    const std::string& headlineText() const { return headline_; }
    const std::string& advertiserText() const { return advertiser_; }
    const std::string& storeText() const { return store_; }
    const std::string& bodyText() const { return body_; }
    const std::shared_ptr<const Bitmap>& iconTexture() const { return icon_; }
    const std::shared_ptr<const Bitmap>& adChoicesLogoTexture() const { return adChoices_; }

    /// From now on the network counts impressions of and clicks on that object as the ad's part. False when the
    /// object is already destroyed.
    bool registerIconImageObject(SceneObject& object);
    bool registerAdChoicesLogoObject(SceneObject& object);
    bool registerHeadlineTextObject(SceneObject& object);
    bool registerBodyTextObject(SceneObject& object);

    /// What was registered so far, by part ("icon", "adChoices", "headline", "body"), for tests.
    struct Registration {
        std::string part;
        Ref<SceneObject> object;
    };
    const std::vector<Registration>& registrations() const { return registrations_; }

    int impressions() const { return impressions_; }
    int clicks() const { return clicks_; }

private:
    friend class AdNetworks;
    int impressions_ = 0;
    int clicks_ = 0;
    bool registerPart(const char* part, SceneObject& object);
    std::string headline_, advertiser_, store_, body_;
    std::shared_ptr<const Bitmap> icon_, adChoices_;
    std::vector<Registration> registrations_;
};

/// Loads native ads of one ad unit. Made by its builder; every load answers through the loader's events.
class AdLoader {
public:
    class Builder {
    public:
        explicit Builder(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}
        /// Limits the loader to the unified native format (the only one this network serves to panels).
        Builder& forUnifiedNativeAd() {
            unified_ = true;
            return *this;
        }
        std::unique_ptr<AdLoader> build() const;

    private:
        std::string adUnitId_;
        bool unified_ = false;
    };
    ~AdLoader();
    void loadAd(const AdRequest& request);
    const AdSender sender() const { return core_->sender(); }

private:
    AdLoader(std::string adUnitId, bool unified);
    std::shared_ptr<detail::PrimaryAdCore> core_;
    bool unified_;

public:
    Event<const AdSender&, const std::shared_ptr<NativeAd>&>& onUnifiedNativeAdLoaded;
    Event<const AdSender&, const AdFailedToLoadArgs&>& onAdFailedToLoad;
};

}  // namespace sky::ads
