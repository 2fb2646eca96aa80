#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sky::ads {

/// The kinds of ad the primary network serves. The medium rectangle is a banner view of another size, but the
/// simulated network tunes it on its own.
enum class AdKind { Banner, Rectangle, Interstitial, Rewarded, Native };
std::string_view kindName(AdKind kind);

/// Where a banner view sits on the screen.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
std::string_view positionName(AdPosition position);

/// A banner view's size in density-independent pixels (scaled for the display when drawn).
struct AdSize {
    int width = 320;
    int height = 50;
    bool operator==(const AdSize&) const = default;
};
inline constexpr AdSize kBannerSize{320, 50};
inline constexpr AdSize kMediumRectangleSize{300, 250};

/// One ad request. It carries the devices that must be served test ads and nothing else.
class AdRequest {
public:
    class Builder {
    public:
        Builder& addTestDevice(std::string deviceId) {
            testDevices_.push_back(std::move(deviceId));
            return *this;
        }
        AdRequest build() const { return AdRequest(testDevices_); }

    private:
        std::vector<std::string> testDevices_;
    };
    AdRequest() = default;
    const std::vector<std::string>& testDevices() const { return testDevices_; }

private:
    explicit AdRequest(std::vector<std::string> devices) : testDevices_(std::move(devices)) {}
    std::vector<std::string> testDevices_;
};

/// Who raised an ad event: the kind, the ad object's number (unique in a run) and its ad unit. An event of an
/// object that has since been dropped still names it.
struct AdSender {
    AdKind kind = AdKind::Banner;
    std::uint64_t adId = 0;
    std::string adUnitId;
};

/// Arguments of events that carry nothing.
struct AdEventArgs {};
/// A failed load: the network's message.
struct AdFailedToLoadArgs {
    std::string message;
};
/// A rewarded ad that could not be shown: the network's message.
struct AdErrorArgs {
    std::string message;
};
/// What a finished rewarded video earns, as the network reports it.
struct Reward {
    std::string type;
    double amount = 0;
};
/// The default text form of a reward amount: the shortest decimal that reads back as the same number ("10",
/// "2.5", "1e+21").
std::string amountText(double amount);

}  // namespace sky::ads
