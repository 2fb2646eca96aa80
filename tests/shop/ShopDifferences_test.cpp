// Where the kite shop and the reel shop differ, and the scene values each checks when its scene loads.
#include <gtest/gtest.h>

#include "platform/data/SceneFile.h"
#include "shop/ShopFixture.h"

namespace sky {
namespace {

using KiteShop = test::ShopTest<KiteSelection>;
using ReelShop = test::ShopTest<ReelSelection>;

std::size_t clicks(Engine& e) {
    std::size_t n = 0;
    for (const PlayedSound& s : e.service<Audio>().played()) n += s.source == "Sounds";
    return n;
}

// The kite shop asks the secondary network for a cached interstitial when it first runs, keeps its preview
// camera on while shown, clicks and throws sparks on every step, and shows that interstitial on every Next,
// on a locked kite too.
TEST_F(KiteShop, StepsClickAndSparkAndEveryNextShowsTheSecondaryAd) {
    open();
    EXPECT_EQ(loggedCount("Is Initialized: False"), 1u);
    EXPECT_TRUE(camera->activeSelf());
    shop->RightFun();
    EXPECT_EQ(clicks(engine()), 1u);
    EXPECT_TRUE(shop->fireParticles->sceneObject().activeSelf());
    EXPECT_TRUE(shop->fireParticles->isEmitting());
    shop->LeftFun();
    EXPECT_EQ(clicks(engine()), 2u);
    shop->RightFun();
    step();
    shop->NextBtnFun();  // kite 2 is locked
    EXPECT_EQ(secondaryAdsShown(), 1u);
    shop->CashOKBtnFun();
    shop->LeftFun();
    step();
    shop->NextBtnFun();
    EXPECT_EQ(secondaryAdsShown(), 2u);
    stepSeconds(0.6);
    EXPECT_EQ(prefs().getInt("Kite"), 1);
}

// The reel shop caches nothing when it first runs, steps in silence, never shows an ad on Next, and shows the
// secondary network's interstitial on every Back.
TEST_F(ReelShop, StepsAreSilentAndOnlyBackShowsTheSecondaryAd) {
    open();
    EXPECT_EQ(loggedCount("Is Initialized: False"), 0u);
    shop->RightFun();
    shop->LeftFun();
    EXPECT_EQ(clicks(engine()), 0u);
    shop->RightFun();
    step();
    shop->NextBtnFun();  // reel 2 is locked
    shop->CashOKBtnFun();
    shop->LeftFun();
    step();
    shop->NextBtnFun();
    EXPECT_EQ(secondaryAdsShown(), 0u);
    stepSeconds(0.6);
    EXPECT_EQ(prefs().getInt("Reel"), 1);
    open();
    shop->BackButtonFun();
    EXPECT_EQ(secondaryAdsShown(), 1u);
}

// Mend: lists shorter than KiteList and prices that disagree or fall below 0 are logged when the scene loads,
// each with the file and the value's place; the scene still loads.
TEST(ShopLoadCheckTest, WrongValuesAreLoggedWithTheirPlaceWhenTheSceneLoads) {
    Log::get().clear();
    Engine engine(1);
    auto file = std::make_shared<JsonFile>(parseJson(R"({"objects": [
        {"name": "K1"}, {"name": "K2"}, {"name": "K3"},
        {"name": "KiteShopScript", "components": [{"class": "KiteSelection", "KiteList": ["K1", "K2", "K3"],
          "Kites": ["K1"], "Kiteprice": [0, 200], "Kite2Price": 250}]},
        {"name": "ReelShopScript", "components": [{"class": "ReelSelection", "ReelList": ["K1", "K2"],
          "Reels": ["K1", "K2"], "Reelprice": [0, -40], "Reel2Price": -40}]},
        {"name": "Empty", "components": [{"class": "ReelSelection"}]}]})",
                                                     "shops.json"));
    ASSERT_EQ(buildSceneNow(engine, file, cachedPrefabSource()).size(), 6u);
    std::vector<std::string> errors;
    for (const LogLine& l : Log::get().since(0))
        if (l.error) errors.push_back(l.text);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "shops.json: /objects/3/components/0/Kites: 1 entry for the 3 kites of KiteList; kite 2 on "
                          "has no second object",
                          "shops.json: /objects/3/components/0/Kiteprice: 2 entries for the 3 kites of KiteList; kite "
                          "3 shows no price and is not for sale",
                          "shops.json: /objects/3/components/0/Kite2Price: charges 250 but Kiteprice/1 shows 200; "
                          "kite 2 is not for sale",
                          "shops.json: /objects/4/components/0/Reelprice/1: -40 is below 0",
                          "shops.json: /objects/4/components/0/Reel2Price: -40 is below 0; reel 2 is not for sale",
                          "shops.json: /objects/5/components/0/ReelList: empty, the shop has nothing to show",
                      }));
}

}  // namespace
}  // namespace sky
