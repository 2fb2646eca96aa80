#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace sky {

/// Every identifier the primary ad network needs, in one place: the app, one ad unit per kind of ad and the
/// test device. The values are configuration (assets/config/ads_mediation.json), read the first time any of
/// them is used and kept for the rest of the run; they are handed to the SDK as they stand.
class MedaitionSetting {
public:
    MedaitionSetting() = delete;

    static const std::string& admobApId();              ///< the app on the primary network
    static const std::string& admobBannerAdId();        ///< the banner, and the medium rectangle too
    static const std::string& admobIntertetitalAdId();  ///< the interstitial
    static const std::string& admobRewardedAdId();      ///< the rewarded video
    static const std::string& admobNativeAdId();        ///< the native panel (another publisher account)
    static const std::string& testAdDeviceId();         ///< named as a test device in every request

    /// What was wrong with the configuration file, if anything (the values then stay empty, so every request
    /// fails at the network with a message instead of the game stopping).
    static const std::optional<std::string>& problem();

    struct Values {
        std::string admobApId, admobBannerAdId, admobIntertetitalAdId, admobRewardedAdId, admobNativeAdId,
            testAdDeviceId;
    };
    /// Reads the six values from a configuration document; `source` names it in the message when one is missing
    /// or not a text ("file: /admobApId: expected a text, got 12").
    static Values parse(const nlohmann::json& j, const std::string& source, std::optional<std::string>& problem);
};

}  // namespace sky
