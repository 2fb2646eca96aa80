#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdOverlay.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/NetworkSettings.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/ads/SecondaryAds.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"

namespace sky {
class Ui;
}

namespace sky::ads {

/// Both simulated ad networks of the running engine: the answers they give after their delays, the ads on the
/// screen, and the one queue through which every event of theirs reaches the game, drained on the main thread at
/// the frame's event step. An event raised while the queue is drained waits for the next frame, so a handler
/// that asks again at once (a failed load asking for the next) can never spin a frame.
///
/// An engine service and system: `engine.service<ads::AdNetworks>()`. The SDK layers' class-wide calls, which have
/// no engine at hand, reach the current engine's: `Engine::current().service<AdNetworks>()`.
class AdNetworks : public EngineSystem {
public:
    /// Reads assets/config/ads_networks.json and begins the secondary network's own start-up.
    AdNetworks();
    ~AdNetworks() override;

    // ---- settings (tests and the automation driver change them at run time) ----
    NetworkSettings& settings() { return settings_; }
    /// One setting by name (see NetworkSettings::set); the reason when it is not understood.
    std::optional<std::string> set(std::string_view kind, std::string_view field, std::string_view value);

    // ---- the queue ----
    /// Queues an event for the main thread. Safe from any thread.
    void post(std::function<void()> event);
    std::size_t queuedEvents() const;
    /// Requests that have not been answered yet (including ones that never will be).
    std::size_t pendingAnswers() const { return pending_.size(); }

    // ---- the screen ----
    /// What is on the screen in place of the game, if anything.
    struct FullScreenAd {
        std::string network;   ///< "primary" or "secondary"
        std::string kind;      ///< "interstitial" or "rewarded"
        std::string location;  ///< secondary: the location's name
        double secondsShown = 0;
        bool closeButtonShown = false;
        double videoSecondsLeft = 0;  ///< rewarded: how long until the reward is earned
        bool rewardEarned = false;
    };
    std::optional<FullScreenAd> fullScreenAd() const;
    /// A full-screen ad takes every press and key while it shows.
    bool takesInput() const { return full_.has_value(); }
    /// How long after opening the full-screen ad on the screen shows its close button (0 with none).
    double fullScreenCloseDelay() const { return full_ ? full_->closeAfter : 0; }
    /// Player's actions on the full-screen ad. Each returns false (and why) when it cannot be done now.
    bool watchToEnd(std::string* why = nullptr);
    bool closeFullScreenAd(std::string* why = nullptr);
    bool clickFullScreenAd(std::string* why = nullptr);
    /// Taps the banner view of that kind on the screen (Banner or Rectangle): it opens, the player leaves the app
    /// and comes back.
    bool clickBanner(AdKind kind, std::string* why = nullptr);

    struct BannerOnScreen {
        AdKind kind;
        AdSize size;
        AdPosition position;
        std::uint64_t adId;
    };
    /// Banner views whose ad is on the screen now, oldest first.
    std::vector<BannerOnScreen> bannersOnScreen() const;
    /// Banner views that exist (made and neither destroyed nor dropped), shown or not.
    std::size_t bannerViewCount(AdKind kind) const;

    /// The screen the creatives are laid out on, in drawable pixels (taken from the display every frame).
    void setScreenSize(int width, int height) { screenW_ = width, screenH_ = height; }
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }

    // ---- what the game asked for (tests read it) ----
    struct Request {
        std::string network;  ///< "primary" or "secondary"
        std::string kind;     ///< kindName() of the ad, or "interstitial"/"rewarded" on the secondary
        std::string target;   ///< the ad unit, or the secondary's location
        std::vector<std::string> testDevices;
        bool automatic = false;  ///< secondary: asked by its own auto-caching, not by the game
    };
    const std::vector<Request>& requests() const { return requests_; }
    /// Called as each request is sent (tests use it to see what came before what).
    std::function<void(const Request&)> requestObserver;
    std::size_t requestCount(std::string_view network, std::string_view kind, bool includeAutomatic = true) const;

    // ---- the primary network's start-up ----
    bool primaryInitialized() const { return primaryInitialized_; }
    bool pauseWhileFullScreen() const { return pauseWhileFullScreen_; }
    const std::string& primaryAppId() const { return primaryAppId_; }

    // ---- the secondary network ----
    SecondaryEvents& secondaryEvents() { return secondaryEvents_; }
    bool secondaryStarted() const { return secondaryStarted_; }
    /// Starts it now (as its own launch step would), with or without success.
    void finishSecondaryStart(bool success);

    // ---- the device's long toast (goes to the device service; kept for tests) ----
    void showLongToast(const std::string& text);
    const std::vector<std::string>& toasts() const { return toasts_; }

    // ---- native ads whose parts are registered: impressions and clicks ----
    void trackNative(std::weak_ptr<NativeAd> ad);
    /// Native ads with registered parts that are still held by someone.
    std::size_t trackedNativeAds() const;

    // ---- frame steps ----
    /// Follows the display's size, takes the ads' pointers and, while a full-screen ad shows, every key.
    void beginFrame(Engine& engine) override;
    void deliverEvents(Engine& engine) override;

    // ---- the primary SDK's ad objects reach the network through these ----
    std::shared_ptr<detail::PrimaryAdCore> makeCore(AdKind kind, std::string adUnitId, AdSize size = {},
                                                    AdPosition position = AdPosition::Top);
    void load(const std::shared_ptr<detail::PrimaryAdCore>& core, const AdRequest& request);
    void showPrimary(const std::shared_ptr<detail::PrimaryAdCore>& core);
    void destroyPrimary(const std::shared_ptr<detail::PrimaryAdCore>& core);

private:
    friend class sky::ads::MobileAds;
    friend class sky::ads::BannerView;
    friend class sky::ads::InterstitialAd;
    friend class sky::ads::RewardedAd;
    friend class sky::ads::AdLoader;
    friend class sky::ads::SecondaryAds;
    using Core = detail::PrimaryAdCore;
    AdKindSettings& settingsFor(AdKind kind);

    struct Cache {
        bool cached = false;
        bool loading = false;
        bool showWhenCached = false;
    };
    void secondaryCache(bool rewarded, const Location& location, bool automatic);
    void secondaryShow(bool rewarded, const Location& location);
    void secondaryDisplay(bool rewarded, const Location& location);

    /// Schedules an answer `delay` real seconds from now (never, when the kind never answers).
    void answerAfter(double delay, std::function<void()> answer);
    bool rollFill(const AdKindSettings& k);
    void record(Request request);
    std::string nextFailure(const AdKindSettings& k, std::size_t& turn);
    void pauseGame(bool primary);
    void resumeGame();
    double now() const;

    Engine* engine_;
    NetworkSettings settings_;
    Random random_;

    mutable std::mutex queueMutex_;
    std::deque<std::function<void()>> queue_;
    struct Pending {
        double due;
        std::uint64_t order;
        std::function<void()> answer;
    };
    std::vector<Pending> pending_;
    std::uint64_t pendingOrder_ = 0;

    std::uint64_t nextAdId_ = 1;
    std::vector<std::weak_ptr<Core>> bannerViews_;
    std::map<AdKind, std::size_t> failureTurn_;
    std::size_t secondaryFailureTurn_ = 0;
    std::size_t nativeTurn_ = 0;

    struct Full {
        bool primary = true;
        std::shared_ptr<Core> core;  // primary
        bool rewarded = false;
        Location location;  // secondary
        double shownAt = 0;
        double closeAfter = 0;
        double videoLength = 0;
        bool rewardEarned = false;
        Reward reward;
    };
    std::optional<Full> full_;
    bool paused_ = false;

    bool primaryInitialized_ = false;
    bool pauseWhileFullScreen_ = false;
    std::string primaryAppId_;

    SecondaryEvents secondaryEvents_;
    bool secondaryStarted_ = false;
    bool secondaryStartAnswered_ = false;
    bool autoCache_ = false;
    DataUseConsent consent_ = DataUseConsent::Unknown;
    std::map<std::string, Cache> secondaryInterstitials_, secondaryRewarded_;

    std::vector<Request> requests_;
    std::vector<std::string> toasts_;
    int screenW_ = 1280, screenH_ = 720;
    std::unique_ptr<AdPointerHandler> pointer_;  ///< without an interface service, pointers come straight from input
    /// With an interface service the creatives are its overlays: one that draws them all and takes every press
    /// while a full-screen ad shows, and one for each kind of banner view to take taps on it.
    Ui* ui_ = nullptr;
    int fullOverlay_ = 0, bannerOverlay_ = 0, rectangleOverlay_ = 0;
    void attachUi(Ui& ui);
    void syncOverlays();
    bool holdingKeys_ = false;
    std::vector<std::weak_ptr<NativeAd>> natives_;
    int tapObserver_ = 0;
    void countNativeImpressions();
    void countNativeClick(SceneObject& hit, glm::vec2 p);
    void holdKeys(Engine& engine, bool hold);
};

}  // namespace sky::ads
