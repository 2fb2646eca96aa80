#include "ads/DemoScene.h"

#include "ads/AdsPluginScript.h"
#include "platform/data/Describe.h"
#include "platform/engine/Log.h"
#include "platform/ui/Gui.h"

namespace sky {

namespace {

// The screen in fractions of its width and height: two columns of buttons 0.35 wide with 0.10 between them, and
// rows 0.15 high every 0.175, so each leaves 0.025 to the next.
constexpr double kButtonWidth = 0.35;
constexpr double kButtonHeight = 0.15;
constexpr double kLeftColumn = 0.10;
constexpr double kRightColumn = 0.55;
constexpr double kFirstRow = 0.05;
constexpr double kRowPitch = 0.175;
constexpr int kLeftRows = 5;
/// The labels' font size, as a fraction of the screen's width.
constexpr double kFontShare = 0.035;

}  // namespace

const std::array<std::string, DemoScene::kButtons>& DemoScene::labels() {
    static const std::array<std::string, kButtons> names{
        "Request\nBanner",    "Hide\nBanner",          "Request\nInterstitial",
        "Show\nInterstitial", "Destroy\nInterstitial", "Request\nRewarded Ad",
        "Show\nRewarded Ad",  "Request\nChartboost",   "Show\nChartBoost"};
    return names;
}

DemoScene::Layout DemoScene::layoutFor(glm::vec2 screen) {
    const double w = screen.x, h = screen.y;
    Layout out;
    // Worked out in double and cut toward zero once, so 1920 wide gives 67 and not a rounding's 68 or 66.
    out.fontSize = static_cast<int>(w * kFontShare);
    for (int i = 0; i < kButtons; ++i) {
        const bool left = i < kLeftRows;
        const int row = left ? i : i - kLeftRows;
        const double x = (left ? kLeftColumn : kRightColumn) * w;
        const double y = (kFirstRow + kRowPitch * row) * h;
        out.buttons[i] = Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(kButtonWidth * w),
                              static_cast<float>(kButtonHeight * h));
    }
    return out;
}

void DemoScene::onGui(Gui& gui) {
    const Layout layout = layoutFor(gui.screenSize());
    gui.fontSize = layout.fontSize;
    for (int i = 0; i < kButtons; ++i) {
        if (!gui.button(layout.buttons[i], labels()[i])) continue;
        if (AdsPluginScript* service = AdsPluginScript::Instance())
            press(i, *service);
        else
            logInfo("DemoScene: no ad service is running; \"" + labels()[i] + "\" does nothing");
    }
}

void DemoScene::press(int button, AdsPluginScript& service) {
    switch (button) {
        case 0:
            // The bottom-right corner is the one the buttons leave free at any size: the right column is a row
            // shorter than the left, and the scene's rectangle button sits above where a banner comes up.
            service.RequestBanner(ads::AdPosition::BottomRight);
            break;
        case 1:
            service.HideBanner();
            break;
        case 2:
            service.RequestInterstitial();
            break;
        case 3:
            service.ShowInterstitial();
            break;
        case 4:
            service.DestroyInterstitial();
            break;
        case 5:
            service.CreateAndLoadRewardedAd();
            break;
        case 6:
            service.ShowRewardedAd();
            break;
        case 7:
            service.RequestChartboost();
            break;
        case 8:
            service.ShowChartBoost();
            break;
        default:
            break;
    }
}

void DemoScene::ShowRectangleAd() {
    if (AdsPluginScript* service = AdsPluginScript::Instance())
        service->RequestRectangle(ads::AdPosition::BottomLeft);
    else
        logInfo("DemoScene: no ad service is running; no medium rectangle");
}

void DemoScene::HideRectangleAd() {
    if (AdsPluginScript* service = AdsPluginScript::Instance())
        service->HideRectangleAd();
    else
        logInfo("DemoScene: no ad service is running; no medium rectangle to hide");
}

void DemoScene::describe(Describe<DemoScene>& d) {
    d.op("ShowRectangleAd", &DemoScene::ShowRectangleAd).op("HideRectangleAd", &DemoScene::HideRectangleAd);
}

SKY_COMPONENT(DemoScene);

}  // namespace sky
