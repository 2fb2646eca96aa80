/*
 * Requests a native ad when the panel is created or shown, and fills the panel when the answer
 * comes. RequestNativeAd() joins two handlers to a loader; a loaded ad passes through
 * HandleUnifiedNativeAdLoaded() to ShowNativeAd(), while a failure is just logged.
 * unifiedNativeAdLoaded is true from the arrival of an ad until ShowNativeAd() takes it up. A part
 * that is not set is skipped wherever it would be used.
 */
#include "ads/NativeAdsScript.h"

#include <string>
#include <vector>

#include "ads/MedaitionSetting.h"
#include "platform/data/Describe.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace sky {

using namespace ads;

void NativeAdsScript::created() {
    // A panel set up with a part missing still shows the rest of each ad; the designers hear of it once.
    std::vector<std::string> missing;
    if (!nativeAdCanvas) missing.push_back("nativeAdCanvas");
    if (!nativeAdIconImage) missing.push_back("nativeAdIconImage");
    if (!nativeAdChoicesAdImage) missing.push_back("nativeAdChoicesAdImage");
    if (!nativeAdHeadingText) missing.push_back("nativeAdHeadingText");
    if (!nativeAdAdvertiserText) missing.push_back("nativeAdAdvertiserText");
    if (!nativeAdStoreText) missing.push_back("nativeAdStoreText");
    if (!nativeAdBodyText) missing.push_back("nativeAdBodyText");
    // This group sits on the panel's own object and is looked up apart from nativeAdCanvas; the
    // load handler makes it opaque.
    if (!sceneObject().getComponent<CanvasGroup>()) missing.push_back("a CanvasGroup on its own object");
    if (!missing.empty()) {
        std::string list;
        // The separator is chosen while the list is still without the new name, so two missing
        // parts read "nativeAdCanvas, nativeAdBodyText".
        for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
        logInfo("NativeAdsScript on " + sceneObject().path() + " has no " + list +
                "; the native ad fills the rest of the panel");
    }
    RequestNativeAd();
}

// ShowNativeAd() clears the flag, so a panel whose last ad is already on display asks for a new
// one at each showing. The flag says nothing about a request still under way.
void NativeAdsScript::shown() {
    if (!unifiedNativeAdLoaded) RequestNativeAd();
}

void NativeAdsScript::RequestNativeAd() {
    std::unique_ptr<AdLoader> loader =
        AdLoader::Builder(MedaitionSetting::admobNativeAdId()).forUnifiedNativeAd().build();
    // The loader is let go at once and its answer still comes; it may come after this panel is gone (another
    // scene replaced it), and then it is dropped.
    const Ref<NativeAdsScript> self(this);
    // Both handlers are joined before loadAd(), so an answer finds them in place however soon it
    // comes.
    loader->onUnifiedNativeAdLoaded.join([self](const AdSender& sender, const std::shared_ptr<NativeAd>& ad) {
        if (NativeAdsScript* panel = self.get()) panel->HandleUnifiedNativeAdLoaded(sender, ad);
    });
    loader->onAdFailedToLoad.join([self](const AdSender& sender, const AdFailedToLoadArgs& args) {
        if (NativeAdsScript* panel = self.get()) panel->HandleNativeAdFailedToLoad(sender, args);
    });
    loader->loadAd(AdRequest::Builder().addTestDevice(MedaitionSetting::testAdDeviceId()).build());
}

// The ad and the flag must be set before ShowNativeAd(), which returns at once without the flag.
void NativeAdsScript::HandleUnifiedNativeAdLoaded(const AdSender&, const std::shared_ptr<NativeAd>& ad) {
    logInfo("****************Native Ad  ----   loaded***********");
    nativeAd = ad;
    unifiedNativeAdLoaded = true;
    ShowNativeAd();
    if (CanvasGroup* group = sceneObject().getComponent<CanvasGroup>()) group->alpha = 1;
}

void NativeAdsScript::ShowNativeAd() {
    if (!unifiedNativeAdLoaded) return;
    // Cleared before the ad is checked, so a null ad is used up too. A second call without a new
    // arrival stops above and does not register the parts again.
    unifiedNativeAdLoaded = false;
    if (!nativeAd) return;
    // Nothing here deactivates the icon again, so it stays active between ads.
    if (nativeAdIconImage) nativeAdIconImage->sceneObject().setActive(true);
    // The ad's parts are set as they come, an empty one too.
    if (nativeAdHeadingText) nativeAdHeadingText->text = nativeAd->headlineText();
    if (nativeAdAdvertiserText) nativeAdAdvertiserText->text = nativeAd->advertiserText();
    if (nativeAdStoreText) nativeAdStoreText->text = nativeAd->storeText();
    if (nativeAdBodyText) nativeAdBodyText->text = nativeAd->bodyText();
    if (nativeAdIconImage) nativeAdIconImage->setTexture(nativeAd->iconTexture());
    if (nativeAdCanvas) nativeAdCanvas->alpha = 1;
    if (nativeAdChoicesAdImage) nativeAdChoicesAdImage->setTexture(nativeAd->adChoicesLogoTexture());
    // From here on the network counts impressions of and clicks on these parts; the advertiser and the store
    // are not among them.
    if (nativeAdIconImage) nativeAd->registerIconImageObject(nativeAdIconImage->sceneObject());
    if (nativeAdChoicesAdImage) nativeAd->registerAdChoicesLogoObject(nativeAdChoicesAdImage->sceneObject());
    if (nativeAdHeadingText) nativeAd->registerHeadlineTextObject(nativeAdHeadingText->sceneObject());
    if (nativeAdBodyText) nativeAd->registerBodyTextObject(nativeAdBodyText->sceneObject());
}

// Leaves nativeAd and the flag alone, so an earlier ad stays on the panel. There is no retry here;
// the next request comes from shown().
void NativeAdsScript::HandleNativeAdFailedToLoad(const AdSender&, const AdFailedToLoadArgs& args) {
    logInfo("Native ad failed to load: " + args.message);
}

// Ties each field to a name in text; renaming a member need not change its string. nativeAd is
// left out, as it exists only while the game runs.
void NativeAdsScript::describe(Describe<NativeAdsScript>& d) {
    d.field("nativeAdCanvas", &NativeAdsScript::nativeAdCanvas)
        .field("nativeAdIconImage", &NativeAdsScript::nativeAdIconImage)
        .field("nativeAdChoicesAdImage", &NativeAdsScript::nativeAdChoicesAdImage)
        .field("nativeAdHeadingText", &NativeAdsScript::nativeAdHeadingText)
        .field("nativeAdAdvertiserText", &NativeAdsScript::nativeAdAdvertiserText)
        .field("nativeAdStoreText", &NativeAdsScript::nativeAdStoreText)
        .field("nativeAdBodyText", &NativeAdsScript::nativeAdBodyText)
        .field("unifiedNativeAdLoaded", &NativeAdsScript::unifiedNativeAdLoaded);
}

SKY_COMPONENT(NativeAdsScript);

}  // namespace sky
