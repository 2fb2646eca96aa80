#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "menus/MenuSceneTest.h"
#include "platform/ads/AdOverlay.h"
#include "platform/render/Display.h"
#include "platform/ui/RectTransform.h"

namespace sky {
namespace {

struct Screen {
    int width, height;
};
void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}

/// The front end's screens at the shapes the game supports, from a 4:3 tablet to a 20:9 phone, with the main
/// menu's banner up: every level can be pressed, no screen's title lies under the banner and the native ad
/// leaves the menu's buttons clear.
class FrontEndLayoutTest : public test::MenuSceneTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        MenuSceneTest::SetUp();
        Display& d = engine().service<Display>();
        d.width = d.windowWidth = GetParam().width;
        d.height = d.windowHeight = GetParam().height;
    }
    /// Shows one screen of the menu scene (its panel and script) in place of the main menu.
    void showOnly(const std::string& panel, const std::string& script) {
        object("Canvas/MainMenuPanel")->setActive(false);
        object("MainMenuScript")->setActive(false);
        object(panel)->setActive(true);
        object(script)->setActive(true);
        step();
        step();
        engine().service<Ui>().refresh();
    }
    /// The banner's box on screen, from the top-left corner as the ads draw it.
    ads::PixelRect banner() {
        const std::vector<ads::OverlayItem> items = ads::layoutAds(net(), GetParam().width, GetParam().height);
        EXPECT_FALSE(items.empty()) << "no banner on the screen";
        return items.empty() ? ads::PixelRect{} : items.front().rect;
    }
    /// Fails when the object's rectangle on screen meets the banner.
    void expectClearOfBanner(const std::string& path) {
        const ads::PixelRect b = banner();
        const Rect r = object(path)->getComponent<RectTransform>()->screenRect();
        const float top = static_cast<float>(GetParam().height) - (r.y + r.height);  // from the top edge
        const bool meets = r.x < b.x + b.w && b.x < r.x + r.width && top < b.y + b.h && b.y < top + r.height;
        EXPECT_FALSE(meets) << path << " lies under the banner";
    }
};

TEST_P(FrontEndLayoutTest, EveryLevelCanBePressedAndNoTitleLiesUnderTheBanner) {
    adService();
    openMenu();
    for (int i = 0; i < 10; ++i) step();  // the banner the menu asks for comes up

    // The native ad panel beside the menu's buttons lies over none of them.
    engine().service<Ui>().refresh();
    const Rect ad = object("Canvas/MainMenuPanel/NativeAdPanel")->getComponent<RectTransform>()->screenRect();
    for (const char* name : {"PlayButton", "KitesButton", "ReelsButton"}) {
        const Rect b = object(std::string("Canvas/MainMenuPanel/") + name)->getComponent<RectTransform>()->screenRect();
        const bool meets =
            ad.x < b.x + b.width && b.x < ad.x + ad.width && ad.y < b.y + b.height && b.y < ad.y + ad.height;
        EXPECT_FALSE(meets) << "the native ad panel lies over " << name;
    }

    showOnly("Canvas/KiteShopPanel", "KiteShopScript");
    expectClearOfBanner("Canvas/KiteShopPanel/Title");
    object("Canvas/KiteShopPanel")->setActive(false);
    object("KiteShopScript")->setActive(false);

    showOnly("Canvas/ReelShopPanel", "ReelShopScript");
    expectClearOfBanner("Canvas/ReelShopPanel/Title");
    object("Canvas/ReelShopPanel")->setActive(false);
    object("ReelShopScript")->setActive(false);

    showOnly("Canvas/LevelSelectionPanel", "LevelSelectionScript");
    expectClearOfBanner("Canvas/LevelSelectionPanel/Title");
    const glm::vec2 screen = engine().service<Ui>().screenSize();
    for (int level = 1; level <= 30; ++level) {
        const std::string path =
            "Canvas/LevelSelectionPanel/Levels/Level" + std::string(level < 10 ? "0" : "") + std::to_string(level);
        const Rect r = object(path)->getComponent<Button>()->pressArea();
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= screen.x && r.y + r.height <= screen.y)
            << path << " runs off the screen";
        // About 7 mm on a phone held sideways: a thumb's tip.
        EXPECT_GE(std::min(r.width, r.height), 0.09f * screen.y) << path;
    }
    // The first level opens, pressed as a finger presses it.
    press("Canvas/LevelSelectionPanel/Levels/Level01");
    EXPECT_EQ(prefs().getInt("Level"), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, FrontEndLayoutTest,
                         ::testing::Values(Screen{1024, 768}, Screen{1280, 720}, Screen{1200, 540}, Screen{2400, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
}  // namespace sky
