#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sky::ads {

/// How the simulated network answers requests for one kind of ad. Times are seconds of real time, so ads load
/// while the game is paused.
struct AdKindSettings {
    float fillRate = 1;        ///< chance in [0, 1] that a request is filled; the rest fail
    double loadDelay = 1;      ///< from the request to its answer
    bool neverAnswer = false;  ///< requests stay unanswered for good (no fill, no failure)
    std::vector<std::string> failureMessages{
        "No fill"};               ///< drawn in turn for failed loads (error kinds on the secondary)
    double closeButtonDelay = 2;  ///< full-screen ads: how long until the close button appears
    double videoLength = 5;       ///< rewarded videos: how long the player must watch to earn the reward
    float showFailureRate = 0;    ///< rewarded ads: chance that a loaded ad fails to show
    std::string showFailureMessage = "The ad could not be shown";
    std::string rewardType = "coins";  ///< rewarded ads: what the network says the reward is
    double rewardAmount = 10;

    /// Named ways to set a kind up at once: "instant" (fills at once), "normal" (fills after a second), "slow"
    /// (fills after eight seconds), "fail" (always fails), "never" (never answers). False for another name.
    bool applyPreset(std::string_view preset);
};

/// Every tunable value of both simulated networks. Loaded from a JSON file and changed at run time by tests
/// and the automation driver.
struct NetworkSettings {
    AdKindSettings banner, rectangle, interstitial, rewarded, native;  ///< the primary network
    AdKindSettings secondaryInterstitial, secondaryRewarded;           ///< the secondary network
    double secondaryStartDelay = 1;       ///< the secondary network's own start-up, from launch
    bool secondaryNeverStarts = false;    ///< as when the device is offline at launch
    std::string secondaryClickError;      ///< when set, a click on the secondary's ad is not recorded (its error kind)
    bool secondaryConfirmClicks = false;  ///< clicks wait for a confirmation first
    unsigned seed = 7;                    ///< the networks' own random numbers (fill rolls)

    /// The kind by name: "banner", "rectangle", "interstitial", "rewarded", "native", "secondary.interstitial",
    /// "secondary.rewarded". Null for another name.
    AdKindSettings* kind(std::string_view name);
    static const std::vector<std::string>& kindNames();

    /// Reads a file like assets/config/ads_networks.json over the values already set. On a bad file, returns the
    /// message (file: /json/path: what is wrong) and changes nothing.
    std::optional<std::string> loadFile(const std::string& path);
    /// The same from JSON already read; `source` names it in messages.
    std::optional<std::string> loadJson(const nlohmann::json& j, const std::string& source);
    nlohmann::json toJson() const;

    /// One value by name at run time, e.g. set("rewarded", "loadDelay", "0.5"); "preset" takes a preset name and
    /// the kind "all" means every kind. Returns the reason when the name or value is not understood.
    std::optional<std::string> set(std::string_view kind, std::string_view field, std::string_view value);
};

}  // namespace sky::ads
