// The two shops as tools/scenegen/shops_ui.py writes them, played through their buttons.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/data/SceneManager.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Painter.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Ui.h"
#include "shop/ShopFixture.h"

namespace sky {
namespace {

class ShopSceneTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        KiteSelection::activeObjectIdx = ReelSelection::activeObjectIdx = 0;
        ASSERT_FALSE(engine().service<ads::AdNetworks>().set("all", "preset", "instant"));
        SceneManager& scenes = engine().service<SceneManager>();
        scenes.setSceneFolder(std::filesystem::path(SKYCUT_TEST_DIR) / "fixtures" / "shops");
        ASSERT_TRUE(scenes.open("Shops"));
        step();
    }
    void press(const std::string& path) {
        const PressResult r = engine().service<Ui>().pressButton(path);
        ASSERT_TRUE(r) << r.reason;
        step();
    }
    bool shown(const std::string& path) {
        SceneObject* o = engine().findByPath(path);
        return o && o->shown();
    }
    std::string cameraNow() {
        Camera* c = Camera::main(engine());
        return c ? c->sceneObject().path() : "";
    }
    PreferenceStore& prefs() { return engine().service<PreferenceStore>(); }
};

// The scene's values agree with each other (nothing logged at load), the preview camera shows the kite shop's
// stand, and a new player buys kite 2 with exactly its price, chooses it and goes on to the reel shop, whose
// own camera and reels take over; Back returns to the kite shop on the kite last looked at.
TEST_F(ShopSceneTest, ANewPlayerBuysKiteTwoAndGoesOnToTheReels) {
    for (const LogLine& l : Log::get().since(0)) EXPECT_FALSE(l.error) << l.text;
    EXPECT_EQ(cameraNow(), "KiteShopScript/Showroom/PreviewCamera");
    EXPECT_TRUE(shown("KiteShopScript/Showroom/Stand/Kite01"));
    EXPECT_EQ(engine().findByPath("Canvas/KiteShopPanel/PriceTag/Price")->getComponent<Text>()->text, "Unlocked");

    prefs().setInt("TotalEarning", 200);
    press("Canvas/KiteShopPanel/RightButton");
    EXPECT_TRUE(shown("KiteShopScript/Showroom/Stand/Kite02"));
    EXPECT_FALSE(shown("KiteShopScript/Showroom/Stand/Kite01"));
    EXPECT_TRUE(shown("Canvas/KiteShopPanel/Kite02"));
    EXPECT_TRUE(shown("KiteShopScript/Showroom/FireParticles"));
    EXPECT_TRUE(shown("Canvas/KiteShopPanel/PriceTag/Lock"));
    EXPECT_EQ(engine().findByPath("Canvas/KiteShopPanel/PriceTag/Price")->getComponent<Text>()->text, "200$");
    press("Canvas/KiteShopPanel/BuyButton");
    stepSeconds(0.4);  // the box pops in
    press("Canvas/KiteShopPanel/UnlockDialog/Box/YesButton");
    EXPECT_EQ(prefs().getInt("TotalEarning"), 0);
    EXPECT_EQ(prefs().getInt("Kite2"), 1);
    EXPECT_FALSE(shown("Canvas/KiteShopPanel/PriceTag/Lock"));
    EXPECT_FALSE(shown("Canvas/KiteShopPanel/BuyButton"));

    press("Canvas/KiteShopPanel/NextButton");
    EXPECT_TRUE(shown("Canvas/Loading"));
    stepSeconds(0.6);
    EXPECT_EQ(prefs().getInt("Kite"), 2);
    EXPECT_TRUE(shown("Canvas/ReelShopPanel"));
    EXPECT_FALSE(shown("Canvas/Loading"));
    EXPECT_EQ(cameraNow(), "ReelShopScript/Showroom/PreviewCamera");
    EXPECT_TRUE(shown("ReelShopScript/Showroom/Stand/Reel1"));
    EXPECT_EQ(prefs().getInt("Reel1"), 1);

    press("Canvas/ReelShopPanel/BackButton");
    step(2);
    // Back shows the secondary network's interstitial; the game waits behind it until it is closed.
    ads::AdNetworks& net = engine().service<ads::AdNetworks>();
    ASSERT_TRUE(net.fullScreenAd());
    stepSeconds(net.settings().secondaryInterstitial.closeButtonDelay + 0.1);
    std::string why;
    ASSERT_TRUE(net.closeFullScreenAd(&why)) << why;
    stepSeconds(0.6);
    EXPECT_TRUE(shown("Canvas/KiteShopPanel"));
    EXPECT_TRUE(shown("KiteShopScript/Showroom/Stand/Kite02"));
    EXPECT_EQ(cameraNow(), "KiteShopScript/Showroom/PreviewCamera");
    EXPECT_EQ(prefs().getInt("Reel"), 0);
}

// Not enough cash: the dialog, and its video button closes it and asks for a rewarded video, which pays 100.
TEST_F(ShopSceneTest, TheNotEnoughCashDialogOffersAVideo) {
    stepSeconds(0.2);
    press("Canvas/KiteShopPanel/RightButton");
    press("Canvas/KiteShopPanel/BuyButton");
    EXPECT_TRUE(shown("Canvas/KiteShopPanel/NotEnoughCash"));
    stepSeconds(0.4);
    press("Canvas/KiteShopPanel/NotEnoughCash/Box/VideoButton");
    EXPECT_FALSE(shown("Canvas/KiteShopPanel/NotEnoughCash"));
    ads::AdNetworks& net = engine().service<ads::AdNetworks>();
    ASSERT_TRUE(net.fullScreenAd());
    std::string why;
    ASSERT_TRUE(net.watchToEnd(&why)) << why;
    stepSeconds(net.settings().rewarded.closeButtonDelay + 0.1);
    ASSERT_TRUE(net.closeFullScreenAd(&why)) << why;
    step(2);
    EXPECT_EQ(prefs().getInt("TotalEarning"), 100);
}

// Each kite's name sits on a plate drawn over the showroom, so that a long tail hanging behind it never makes the
// words hard to read: the plate is nearly opaque, holds the whole name, and keeps clear of the price and of the
// Buy button beside it.
TEST_F(ShopSceneTest, EveryKiteNameSitsWhollyOnItsOwnPlateClearOfThePriceAndBuy) {
    const auto rectOf = [this](const std::string& path) {
        return engine().findByPath(path)->getComponent<RectTransform>()->screenRect();
    };
    const auto overlap = [](const Rect& a, const Rect& b) { return !a.intersect(b).empty(); };
    KiteSelection& shop = *engine().findFirstActive<KiteSelection>();
    const Canvas& canvas = *engine().findByPath("Canvas")->getComponent<Canvas>();
    ASSERT_EQ(shop.Kites.size(), 25u);
    for (const Ref<SceneObject>& label : shop.Kites) {
        ASSERT_TRUE(label);
        SCOPED_TRACE(label->name());
        for (const Ref<SceneObject>& other : shop.Kites) other->setActive(other == label);
        engine().findByPath("Canvas/KiteShopPanel/BuyButton")->setActive(true);
        engine().service<Ui>().refresh();
        const Image* plate = label->getComponent<Image>();
        ASSERT_NE(plate, nullptr);
        EXPECT_GE(plate->color.a, 0.75f);
        const Rect plateRect = label->getComponent<RectTransform>()->screenRect();
        const Text& name = *engine().findByPath(label->path() + "/Name")->getComponent<Text>();
        const glm::vec2 words = Painter::measure(name.text, name.look(canvas.scaleFactor()));
        EXPECT_LE(words.x, plateRect.width) << name.text;
        EXPECT_FALSE(overlap(plateRect, rectOf("Canvas/KiteShopPanel/PriceTag")));
        EXPECT_FALSE(overlap(plateRect, rectOf("Canvas/KiteShopPanel/BuyButton")));
    }
    // Every price, lock mark beside it, fits its tag, which keeps clear of Buy too.
    engine().findByPath("Canvas/KiteShopPanel/PriceTag/Lock")->setActive(true);
    engine().service<Ui>().refresh();
    const Rect tag = rectOf("Canvas/KiteShopPanel/PriceTag");
    const Rect lock = rectOf("Canvas/KiteShopPanel/PriceTag/Lock");
    EXPECT_FALSE(overlap(tag, rectOf("Canvas/KiteShopPanel/BuyButton")));
    const Text& price = *shop.Kitepricetxt;
    const Rect words = price.sceneObject().getComponent<RectTransform>()->screenRect();
    for (const std::int32_t p : shop.Kiteprice) {
        const float width = Painter::measure(std::to_string(p) + "$", price.look(canvas.scaleFactor())).x;
        EXPECT_GT(words.center().x - width / 2, lock.max().x) << p << "$ runs under the lock";
        EXPECT_LT(words.center().x + width / 2, tag.max().x) << p << "$ runs off its tag";
    }
}

}  // namespace
}  // namespace sky
