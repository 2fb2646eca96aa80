// What both shops do alike: the same steps run over the kite shop and the reel shop.
#include "shop/ShopFixture.h"
#include "shop/ShopScreen.h"

namespace sky {
namespace {

template <class S>
class BothShops : public test::ShopTest<S> {};
using Shops = ::testing::Types<KiteSelection, ReelSelection>;
TYPED_TEST_SUITE(BothShops, Shops);

TYPED_TEST(BothShops, FreshInstallOpensOnItemOneUnlockedAndOwned) {
    this->panel->setActive(true);
    this->script->setActive(true);
    EXPECT_EQ(this->cash->text, " $ 0");
    EXPECT_EQ(this->prefs().getInt(this->owned(1)), 1);
    this->step();
    EXPECT_EQ(this->cash->text, "0$");
    EXPECT_EQ(this->price->text, "Unlocked");
    EXPECT_FALSE(this->lock->activeSelf());
    EXPECT_FALSE(this->buy->activeSelf());
    EXPECT_FALSE(this->left->activeSelf());
    EXPECT_TRUE(this->right->activeSelf());
    EXPECT_EQ(this->shownItem(), 0u);
    EXPECT_EQ(this->prefs().getInt(test::ShopTraits<TypeParam>::item), 0) << "opening chooses nothing";
}

// Cash exactly the charged price buys and leaves 0; one less opens the not-enough-cash dialog and writes
// nothing. Buying owns the item but does not choose it.
TYPED_TEST(BothShops, CashAgainstThePrice) {
    struct Row {
        int cashBelowPrice;
        bool bought;
    };
    for (const Row row : {Row{0, true}, Row{1, false}}) {
        SCOPED_TRACE(row.cashBelowPrice);
        this->TearDown();
        this->SetUp();
        const int price = 300;  // item 4
        this->prefs().setInt("TotalEarning", price - row.cashBelowPrice);
        this->open();
        this->shop->RightFun(), this->shop->RightFun(), this->shop->RightFun();
        EXPECT_EQ(this->price->text, "300$");
        this->step();
        EXPECT_TRUE(this->shop->isLocked);
        EXPECT_TRUE(this->lock->activeSelf());
        EXPECT_TRUE(this->buy->activeSelf());
        EXPECT_EQ(this->price->text, "300$") << "a locked item keeps its price";
        const auto before = this->prefs().all();

        this->shop->NextBtnFun();
        EXPECT_EQ(this->unlockDialog->activeSelf(), row.bought);
        EXPECT_EQ(this->cashDialog->activeSelf(), !row.bought);
        if (!row.bought) {
            EXPECT_EQ(this->prefs().all(), before);
            this->shop->CashOKBtnFun();
            EXPECT_FALSE(this->cashDialog->activeSelf());
            continue;
        }
        EXPECT_TRUE(this->unlockDialog->transform().child(0)->sceneObject().activeSelf());
        EXPECT_TRUE(
            this->unlockDialog->transform().child(0)->sceneObject().template getComponent<PopInTween>()->isPlaying());
        this->shop->UnlockYesFun();
        EXPECT_FALSE(this->unlockDialog->activeSelf());
        EXPECT_EQ(this->cashNow(), 0);
        EXPECT_EQ(this->prefs().getInt(this->owned(4)), 1);
        EXPECT_EQ(this->price->text, "Unlocked");
        EXPECT_EQ(this->cash->text, " 0 $");
        EXPECT_EQ(this->prefs().getInt(test::ShopTraits<TypeParam>::item), 0) << "buying is not choosing";
        this->step();
        EXPECT_FALSE(this->lock->activeSelf());
        EXPECT_FALSE(this->buy->activeSelf());
        EXPECT_EQ(this->cash->text, "0$");
    }
}

// Next on a locked item opens a dialog and stays: no key is written and the screen never changes.
TYPED_TEST(BothShops, NextOnALockedItemNeverWritesNorLeaves) {
    this->prefs().setInt("TotalEarning", 50);
    this->open();
    this->shop->RightFun();
    this->step();
    const auto before = this->prefs().all();
    this->shop->NextBtnFun();
    EXPECT_TRUE(this->logged("active index1"));
    EXPECT_TRUE(this->cashDialog->activeSelf());
    this->stepSeconds(1);
    EXPECT_EQ(this->prefs().all(), before);
    EXPECT_TRUE(this->panel->activeSelf());
    EXPECT_TRUE(this->script->activeSelf());
    EXPECT_FALSE(this->loading->activeSelf());
    EXPECT_FALSE(this->nextPanel->activeSelf());
}

// Right past the last item lands on the first and left past the first on the last (the arrows at the ends
// are hidden, but an operation may still be called there); exactly that item and its label show, with its
// price. RightFun logs the index it steps from.
TYPED_TEST(BothShops, StepsWrapAndShowOneItem) {
    const int last = test::ShopTraits<TypeParam>::count - 1;
    struct Row {
        int from;
        int by;
        int to;
    };
    this->open();
    for (const Row row : {Row{0, -1, last}, Row{last, +1, 0}, Row{2, +1, 3}, Row{3, -1, 2}}) {
        SCOPED_TRACE(row.from);
        test::ShopTraits<TypeParam>::index() = row.from;
        const std::size_t mark = Log::get().size();
        row.by > 0 ? this->shop->RightFun() : this->shop->LeftFun();
        EXPECT_EQ(test::ShopTraits<TypeParam>::index(), row.to);
        EXPECT_EQ(this->shownItem(), static_cast<std::size_t>(row.to));
        EXPECT_EQ(this->price->text, std::to_string(100 * row.to) + "$");
        EXPECT_EQ(Log::get().contains(std::to_string(row.from), mark), row.by > 0);
        this->step();
        EXPECT_EQ(this->left->activeSelf(), row.to != 0);
        EXPECT_EQ(this->right->activeSelf(), row.to != last);
    }
}

// The arrows with min equal to max: the last test wins, left shown and right hidden.
TYPED_TEST(BothShops, ArrowsForEveryPlace) {
    struct Row {
        int number, min, max;
        bool left, right;
    };
    for (const Row r :
         {Row{3, 0, 5, true, true}, Row{0, 0, 5, false, true}, Row{5, 0, 5, true, false}, Row{0, 0, 0, true, false}}) {
        this->shop->setLeftRightButtons(r.number, r.min, r.max);
        EXPECT_EQ(this->left->activeSelf(), r.left) << r.number << " of " << r.min << ".." << r.max;
        EXPECT_EQ(this->right->activeSelf(), r.right) << r.number << " of " << r.min << ".." << r.max;
    }
}

// Next on an owned item writes the shop's own key only, half a second later as the panels swap, and hands
// over to the next screen; Back chooses nothing and returns.
TYPED_TEST(BothShops, NextChoosesAfterHalfASecondAndBackChoosesNothing) {
    this->prefs().setInt(this->owned(3), 1);
    this->prefs().setInt(test::ShopTraits<TypeParam>::other, 4);
    this->open();
    this->shop->RightFun(), this->shop->RightFun();
    this->step();
    this->shop->NextBtnFun();
    EXPECT_TRUE(this->loading->activeSelf());
    EXPECT_FALSE(this->panel->activeSelf());
    this->stepSeconds(0.45);
    EXPECT_EQ(this->prefs().getInt(test::ShopTraits<TypeParam>::item), 0);
    this->stepSeconds(0.1);
    EXPECT_EQ(this->prefs().getInt(test::ShopTraits<TypeParam>::item), 3);
    EXPECT_EQ(this->prefs().getInt(test::ShopTraits<TypeParam>::other), 4);
    EXPECT_FALSE(this->loading->activeSelf());
    EXPECT_FALSE(this->script->activeSelf());
    EXPECT_TRUE(this->nextPanel->activeSelf());
    EXPECT_TRUE(this->nextScript->activeSelf());
    EXPECT_EQ(this->bar->value(), 100);
    EXPECT_EQ(this->percent->text, "100%");

    // Coming back keeps the item last looked at; Back then leaves without choosing.
    this->prefs().setInt(this->owned(5), 1);
    this->open();
    EXPECT_EQ(this->shownItem(), 2u);
    this->shop->RightFun(), this->shop->RightFun();
    this->step();
    this->shop->BackButtonFun();
    EXPECT_FALSE(this->panel->activeSelf());
    EXPECT_TRUE(this->loading->activeSelf());
    this->stepSeconds(0.55);
    EXPECT_EQ(this->prefs().getInt(test::ShopTraits<TypeParam>::item), 3);
    EXPECT_TRUE(this->previousPanel->activeSelf());
    EXPECT_TRUE(this->previousScript->activeSelf());
    EXPECT_FALSE(this->script->activeSelf());
    EXPECT_FALSE(this->loading->activeSelf());
    EXPECT_EQ(this->percent->text, "100%");
}

// A finished rewarded video pays 100 through a shop only while it is shown; the shop hidden, nothing.
TYPED_TEST(BothShops, RewardedVideoPaysOnlyWhileShown) {
    this->prefs().setInt("TotalEarning", 40);
    this->service->onRewardedAdComplete.raise();
    EXPECT_EQ(this->cashNow(), 40);
    this->open();
    this->service->onRewardedAdComplete.raise();
    EXPECT_EQ(this->cashNow(), 140);
    this->step();
    EXPECT_EQ(this->cash->text, "140$");
    this->script->setActive(false);
    this->service->onRewardedAdComplete.raise();
    EXPECT_EQ(this->cashNow(), 140);
    this->script->setActive(true);
    this->script->setActive(false);
    this->script->setActive(true);
    this->service->onRewardedAdComplete.raise();
    EXPECT_EQ(this->cashNow(), 240) << "one subscription however often it is shown";
}

// The full road of a video through the simulated network: the button, the video watched to the end, 100 paid.
TYPED_TEST(BothShops, TheVideoButtonPaysForAVideoWatchedToTheEnd) {
    this->open();
    this->step(3);  // the first rewarded video loads
    this->shop->showAd();
    this->step();
    std::string why;
    ASSERT_TRUE(this->net->watchToEnd(&why)) << why;
    this->stepSeconds(this->net->settings().interstitial.closeButtonDelay + 0.1);
    ASSERT_TRUE(this->net->closeFullScreenAd(&why)) << why;
    this->step(2);
    EXPECT_EQ(this->cashNow(), 100);
}

// Mend: an item already owned is never charged for, even from a buy dialog opened before it was owned.
TYPED_TEST(BothShops, NeverChargesForAnOwnedItem) {
    this->prefs().setInt("TotalEarning", 1000);
    this->open();
    this->shop->RightFun();
    this->step();
    this->shop->NextBtnFun();
    ASSERT_TRUE(this->unlockDialog->activeSelf());
    this->prefs().setInt(this->owned(2), 1);
    this->shop->UnlockYesFun();
    EXPECT_EQ(this->cashNow(), 1000);
    EXPECT_FALSE(this->unlockDialog->activeSelf());
}

// Mend: an item whose shown and charged prices disagree, or are below 0, is not sold at all: neither dialog
// opens, the reason is logged, and Yes (however it is reached) charges nothing.
TYPED_TEST(BothShops, AnItemWithWrongPricesIsNotSold) {
    struct Row {
        int shown, charged;
    };
    for (const Row r : {Row{300, 200}, Row{200, 300}, Row{-50, -50}, Row{300, -5}}) {
        SCOPED_TRACE(std::to_string(r.shown) + " shown, " + std::to_string(r.charged) + " charged");
        this->TearDown();
        this->SetUp();
        this->prefs().setInt("TotalEarning", 1000);
        test::ShopTraits<TypeParam>::prices(*this->shop)[2] = r.shown;
        this->setCharged(3, r.charged);
        EXPECT_FALSE(this->shop->forSale(2));
        EXPECT_FALSE(this->shop->dataProblems().empty());
        this->open();
        this->shop->RightFun(), this->shop->RightFun();
        this->step();
        this->shop->NextBtnFun();
        EXPECT_FALSE(this->unlockDialog->activeSelf());
        EXPECT_FALSE(this->cashDialog->activeSelf());
        EXPECT_TRUE(this->logged(std::string(test::ShopTraits<TypeParam>::item) + "Selection: " +
                                 (test::ShopTraits<TypeParam>::item == std::string("Kite") ? "kite" : "reel") +
                                 " 3 is not for sale: its prices in the scene are missing, below 0 or disagree"));
        this->shop->UnlockYesFun();
        EXPECT_EQ(this->cashNow(), 1000);
        EXPECT_EQ(this->prefs().getInt(this->owned(3)), 0);
    }
}

// Mend: lists shorter than the item list are read only as far as they go: stepping over every item never
// reads past them, an item without a shown price shows none and is not sold.
TYPED_TEST(BothShops, ShortListsAreReadOnlyAsFarAsTheyGo) {
    test::ShopTraits<TypeParam>::second(*this->shop).resize(2);
    test::ShopTraits<TypeParam>::prices(*this->shop).resize(3);
    this->prefs().setInt("TotalEarning", 100000);
    this->open();
    for (int i = 0; i < test::ShopTraits<TypeParam>::count + 1; ++i) {
        this->shop->RightFun();
        this->step();
    }
    EXPECT_EQ(test::ShopTraits<TypeParam>::index(), 1);
    this->shop->LeftFun();
    this->shop->LeftFun();
    EXPECT_EQ(this->price->text, "");
    EXPECT_FALSE(this->shop->forSale(test::ShopTraits<TypeParam>::count - 1));
    this->step();
    this->shop->NextBtnFun();
    EXPECT_FALSE(this->unlockDialog->activeSelf());
    EXPECT_EQ(this->shop->dataProblems().size(), 2u);
}

// Mend: being shown clears isLocked until the next frame; a Next pressed in between still sees the lock and
// never chooses a kite or reel that is not owned.
TYPED_TEST(BothShops, NextRightAfterShowingALockedItemDoesNotChooseIt) {
    this->open();
    this->shop->RightFun();
    this->step();
    this->script->setActive(false);
    this->script->setActive(true);
    EXPECT_FALSE(this->shop->isLocked);
    this->shop->NextBtnFun();
    this->stepSeconds(1);
    EXPECT_EQ(this->prefs().getInt(test::ShopTraits<TypeParam>::item), 0);
    EXPECT_TRUE(this->panel->activeSelf());
    EXPECT_TRUE(this->cashDialog->activeSelf());
}

// The index on show outlives hiding and scene loads; a shop that first runs in a new scene starts at item 1.
TYPED_TEST(BothShops, TheIndexOnShowIsClassWide) {
    this->open();
    this->shop->RightFun(), this->shop->RightFun();
    EXPECT_EQ(test::ShopTraits<TypeParam>::index(), 2);
    this->script->setActive(false);
    this->step();
    EXPECT_EQ(test::ShopTraits<TypeParam>::index(), 2);
    SceneObject& again = this->engine().createObject("AnotherScene");
    again.template addComponent<TypeParam>();
    EXPECT_EQ(test::ShopTraits<TypeParam>::index(), 2) << "until it first runs";
    this->step();
    EXPECT_EQ(test::ShopTraits<TypeParam>::index(), 0);
}

// Mend: without an ad service (a scene started on its own) the shop says so once and works on.
template <class S>
class WithoutAds : public test::ShopTest<S> {
protected:
    void SetUp() override {
        this->withAds = false;
        test::ShopTest<S>::SetUp();
    }
};
TYPED_TEST_SUITE(WithoutAds, Shops);

TYPED_TEST(WithoutAds, TheMissingServiceIsLoggedOnceAndTheShopWorks) {
    const std::string line = std::string(test::ShopTraits<TypeParam>::item) +
                             "Selection: no ad service in this scene; the shop carries on without ads";
    this->prefs().setInt(this->owned(2), 1);
    this->open();
    this->shop->showAd();
    this->shop->RightFun();
    this->step();
    this->shop->BackButtonFun();
    this->stepSeconds(0.6);
    this->open();
    this->shop->NextBtnFun();
    this->stepSeconds(0.6);
    EXPECT_EQ(this->prefs().getInt(test::ShopTraits<TypeParam>::item), 2);
    EXPECT_TRUE(this->nextPanel->activeSelf());
    EXPECT_EQ(this->loggedCount(line), 1u);
}

}  // namespace
}  // namespace sky
