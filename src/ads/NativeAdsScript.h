#pragma once
#include <memory>

#include "platform/ads/AdTypes.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;
class CanvasGroup;
class RawImage;
class Text;

/// A panel of a screen that fills itself with a native ad of the primary network: the icon, the AdChoices logo,
/// the headline, the advertiser, the store and the body, each on a part the designers laid out. It asks the
/// network itself (not through the ad service) every time it is shown, and registers its parts with the ad so
/// that the network counts impressions and clicks. What an ad put on the panel stays until the next one arrives.
class NativeAdsScript : public Component {
public:
    Ref<CanvasGroup> nativeAdCanvas;  ///< the panel as a whole; fully opaque once an ad is on it
    Ref<RawImage> nativeAdIconImage;  ///< shown (with the ad's icon) once an ad is on the panel
    Ref<RawImage> nativeAdChoicesAdImage;
    Ref<Text> nativeAdHeadingText;
    Ref<Text> nativeAdAdvertiserText;
    Ref<Text> nativeAdStoreText;
    Ref<Text> nativeAdBodyText;

    std::shared_ptr<ads::NativeAd> nativeAd;  ///< the last ad that arrived
    bool unifiedNativeAdLoaded = false;       ///< an ad arrived and is not on the panel yet

    /// Sends one native ad request through a loader of its own.
    void RequestNativeAd();
    /// Puts the waiting ad on the panel; does nothing when none is waiting.
    void ShowNativeAd();
    void HandleUnifiedNativeAdLoaded(const ads::AdSender& sender, const std::shared_ptr<ads::NativeAd>& ad);
    void HandleNativeAdFailedToLoad(const ads::AdSender& sender, const ads::AdFailedToLoadArgs& args);

    static void describe(Describe<NativeAdsScript>& d);

protected:
    void created() override;
    void shown() override;
};

}  // namespace sky
