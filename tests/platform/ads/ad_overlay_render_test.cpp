/*
 * Renders simulated ads through a GL context in an offscreen window and judges them by sampling
 * single pixels of captured frames. Two banners are loaded and captured first, then a rewarded
 * video is shown while both are still up and a second capture is taken. Sample points come from
 * bannerRect and closeButtonRect with the display's real size, so they follow the layout instead
 * of fixed coordinates. Where no context can be opened the test skips itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ads/AdNetworks.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/render/Display.h"
#include "platform/render/Graphics.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"
#include "support/OffscreenWindow.h"

namespace sky::ads {
namespace {

constexpr const char* kUnit = "sim-app-pub-1234567890123456/2222222222";

TEST(AdOverlayRender, CreativesAreDrawnOverTheGameMarkedAsTestAds) {
    Log::get().clear();
    std::string why;
    auto window = test::openOffscreenWindow(why);
    if (!window) GTEST_SKIP() << "no GL context offscreen: " << why;
    Engine engine(7);
    installGraphics(engine, *window);
    engine.service<Ui>();
    AdNetworks& net = engine.service<AdNetworks>();
    ASSERT_FALSE(net.set("all", "preset", "instant"));
    const Display& d = *engine.findService<Display>();
    // Runs one more frame before capturing, so every call also moves ad time on by 1/60 s. The PNG
    // is there to look at; the checks use the returned bitmap.
    auto shot = [&](const std::string& name) {
        engine.frame(1.0 / 60);
        Bitmap b = engine.service<Renderer>().captureFrame(d);
        b.writePng(std::string(SKYCUT_BINARY_DIR) + "/" + name + ".png");
        return b;
    };
    BannerView banner(kUnit, kBannerSize, AdPosition::TopRight);
    BannerView rect(kUnit, kMediumRectangleSize, AdPosition::BottomLeft);
    banner.loadAd(AdRequest());
    rect.loadAd(AdRequest());
    engine.frame(1.0 / 60);
    const Bitmap banners = shot("ads_banners");
    const PixelRect br = bannerRect(kBannerSize, AdPosition::TopRight, d.width, d.height);
    // With a 720-pixel short side dp is 2, so the badge is sampled 8 pixels in from the banner's
    // corner.
    const float dp = std::min(d.width, d.height) / 360.0f;
    const glm::u8vec4 badge = banners.at(static_cast<int>(br.x + 4 * dp), static_cast<int>(br.y + 4 * dp));
    EXPECT_GT(badge.r, 200) << "the yellow test-ad badge";
    EXPECT_LT(badge.b, 80) << "the yellow test-ad badge";
    const PixelRect rr = bannerRect(kMediumRectangleSize, AdPosition::BottomLeft, d.width, d.height);
    const glm::u8vec4 body = banners.at(static_cast<int>(rr.x + rr.w / 2), static_cast<int>(rr.y + rr.h * 0.8f));
    EXPECT_GT(body.g, body.r) << "the green medium rectangle";

    RewardedAd video(kUnit);
    video.loadAd(AdRequest());
    engine.frame(1.0 / 60);
    video.show();
    // 150 frames are 2.5 s, enough for the close button, which is not there when the ad opens.
    for (int i = 0; i < 150; ++i) engine.frame(1.0 / 60);
    const Bitmap full = shot("ads_rewarded");
    const PixelRect close = closeButtonRect(d.width, d.height);
    // The channels add up as int, so the sum can reach 765; above 600 means nearly white.
    const glm::u8vec4 button = full.at(static_cast<int>(close.x + 3), static_cast<int>(close.y + 3));
    EXPECT_GT(button.r + button.g + button.b, 600) << "the close button is shown";
    // Uses the banner's rectangle from the first capture, since the banner was never hidden and
    // only the video can darken that spot.
    const glm::u8vec4 cover = full.at(static_cast<int>(br.x + br.w / 2), static_cast<int>(br.y + br.h / 2));
    EXPECT_LT(cover.r + cover.g + cover.b, 200) << "the video covers the banner";
}

}  // namespace
}  // namespace sky::ads
