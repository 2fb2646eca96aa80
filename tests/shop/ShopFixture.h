/*
 * Builds one shop screen in code, so that the same tests can run over the kite shop and the reel
 * shop. The traits give the differently named members of the two shops common names, and the
 * fixture reaches them only through those. SetUp prepares the ad simulation and sounds, then
 * builds and wires the objects with the shop still hidden; a test sets preferences or prices,
 * calls open() and drives the shop's own methods. Results are read back from the preferences, the
 * log and the objects' active flags. The index on show is static in each shop class, so it is
 * shared between tests and reset at every SetUp.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/AdsPluginScript.h"
#include "core/AudioScript.h"
#include "platform/ads/AdNetworks.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/anim/PopInTween.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "shop/KiteSelection.h"
#include "shop/ReelSelection.h"
#include "support/EngineFixture.h"

namespace sky::test {

/// What differs between the two shops as a test sees them.
template <class S>
struct ShopTraits;
// The primary template is only declared, so a shop type without a specialization fails to compile
// instead of running with wrong names.
template <>
struct ShopTraits<KiteSelection> {
    // Doubles as a key: "Kite" holds the chosen number, "Kite4" marks item 4 as owned, and
    // "Kite4Price" is the field with its charged price.
    static constexpr const char* item = "Kite";
    static constexpr const char* other = "Reel";
    static constexpr int count = 25;
    static auto& list(KiteSelection& s) { return s.KiteList; }
    static auto& second(KiteSelection& s) { return s.Kites; }
    static auto& prices(KiteSelection& s) { return s.Kiteprice; }
    static auto& priceText(KiteSelection& s) { return s.Kitepricetxt; }
    // Returned by reference so that a test can place the shop on an item directly, counted from 0.
    static std::int32_t& index() { return KiteSelection::activeObjectIdx; }
};
template <>
struct ShopTraits<ReelSelection> {
    static constexpr const char* item = "Reel";
    static constexpr const char* other = "Kite";
    static constexpr int count = 6;
    static auto& list(ReelSelection& s) { return s.ReelList; }
    static auto& second(ReelSelection& s) { return s.Reels; }
    static auto& prices(ReelSelection& s) { return s.Reelprice; }
    static auto& priceText(ReelSelection& s) { return s.Reelpricetxt; }
    static std::int32_t& index() { return ReelSelection::activeObjectIdx; }
};

/// One shop screen between a previous and a next screen, built in code the way the menu scene wires it: the
/// panel with its texts, lock mark, buy button, arrows and two pop-in dialogs; the script object (hidden until
/// opened); the items and their labels (only the first shown); item k costs 100 × k, shown and charged alike.
/// An ad service over simulated networks whose secondary network never starts, so that each secondary
/// interstitial asked for comes back as one "didFailToLoadInterstitial" line.
template <class S>
class ShopTest : public EngineTest {
protected:
    using T = ShopTraits<S>;
    static constexpr const char* kSecondaryShown = "didFailToLoadInterstitial: SessionNotStarted at location Default";

    void SetUp() override {
        EngineTest::SetUp();
        // The static index outlives the fixture, so a value left by an earlier test would
        // otherwise still be there until the shop first runs.
        T::index() = 0;
        engine().installService<Audio>(std::make_unique<Audio>(AudioOptions{false, ""}));
        net = &engine().service<ads::AdNetworks>();
        // A failure here leaves SetUp before build(), with the objects not made. GoogleTest then
        // skips the test body, but a test that calls SetUp itself carries on after the call.
        ASSERT_FALSE(net->set("all", "preset", "instant"));
        net->settings().secondaryNeverStarts = true;
        SceneObject& sounds = engine().createObject("Sounds");
        sounds.addComponent<AudioSource>();
        std::string error;
        sounds.addComponent<AudioScript>().SettingsClick = AudioClip::fromAsset("sounds/settings_click.wav", error);
        if (withAds) service = &engine().createObject("AdsService").addComponent<AdsPluginScript>();
        build();
    }

    SceneObject& hiddenObject(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject& o = engine().createObject(name, parent);
        o.setActive(false);
        return o;
    }

    void build() {
        // Some tests call TearDown and SetUp again on the same fixture; without clearing, the
        // lists would keep the old pointers in front of the new ones.
        items.clear();
        labels.clear();
        previousPanel = &engine().createObject("PreviousPanel");
        previousScript = &engine().createObject("PreviousScript");
        nextPanel = &hiddenObject("NextPanel");
        nextScript = &hiddenObject("NextScript");
        loading = &hiddenObject("Loading");
        bar = &engine().createObject("Bar", loading).addComponent<Slider>();
        bar->maxValue = 100;
        percent = &engine().createObject("Percent", loading).addComponent<Text>();

        panel = &hiddenObject("ShopPanel");
        cash = &engine().createObject("Cash", panel).addComponent<Text>();
        price = &engine().createObject("Price", panel).addComponent<Text>();
        // These four start active, so a check that one is off after the first frame proves that
        // the shop switched it off.
        lock = &engine().createObject("Lock", panel);
        buy = &engine().createObject("Buy", panel);
        left = &engine().createObject("Left", panel);
        right = &engine().createObject("Right", panel);
        unlockDialog = &hiddenObject("UnlockDialog", panel);
        // Tests look for the tween on child 0 of the dialog, so the box must stay its first child.
        engine().createObject("Box", unlockDialog).addComponent<PopInTween>();
        cashDialog = &hiddenObject("NotEnoughCash", panel);
        engine().createObject("Box", cashDialog).addComponent<PopInTween>();

        // Hidden before the shop component is added, so the shop is not shown while its fields are
        // still unset.
        script = &hiddenObject("ShopScript");
        shop = &script->addComponent<S>();
        // Place i holds item number i + 1: i = 3 makes Item4 and Label4 with a shown and charged
        // price of 300.
        for (int i = 0; i < T::count; ++i) {
            items.push_back(&engine().createObject("Item" + std::to_string(i + 1), script));
            labels.push_back(&engine().createObject("Label" + std::to_string(i + 1), panel));
            if (i > 0) items.back()->setActive(false), labels.back()->setActive(false);
            T::list(*shop).push_back(items.back());
            T::second(*shop).push_back(labels.back());
            T::prices(*shop).push_back(100 * i);
            // Item 1 gets no charged price: its shown price is 0 and opening the shop marks it as
            // owned.
            if (i > 0) setCharged(i + 1, 100 * i);
        }
        shop->totalEarningTxt = cash;
        T::priceText(*shop) = price;
        shop->lockedImage = lock;
        shop->buyBtn = buy;
        shop->leftButton = left;
        shop->rightButton = right;
        shop->unlockDialog = unlockDialog;
        shop->insuficientCash = cashDialog;
        shop->currentPanel = panel;
        shop->currentScript = script;
        shop->previousPanel = previousPanel;
        shop->previousScript = previousScript;
        shop->nextPanel = nextPanel;
        shop->nextScript = nextScript;
        shop->loading = loading;
        shop->loadingbar = bar;
        shop->loadingPercentageText = percent;
        // The branch is discarded for the reel shop, which therefore needs no such members; camera
        // stays null there.
        if constexpr (std::is_same_v<S, KiteSelection>) {
            camera = &hiddenObject("PreviewCamera", script);
            shop->wCam = camera;
            SceneObject& fire = hiddenObject("Fire", script);
            auto& sparks = fire.addComponent<ParticleEffect>();
            sparks.playOnShown = false;
            shop->fireParticles = &sparks;
        }
    }

    /// The charged price of item `number` (from 2), through its own field, by name as the scene sets it.
    void setCharged(int number, int value) {
        ReadContext ctx("test");
        // Number 4 in the kite shop writes "Kite4Price". The shown price is a separate list
        // counted from 0, so changing only one of the two makes them disagree.
        ComponentRegistry::get().writeField(*shop, std::string(T::item) + std::to_string(number) + "Price",
                                            nlohmann::json(value), ctx);
    }

    /// The previous screen hands over: the shop's panel and script object are shown, then a frame runs.
    void open() {
        panel->setActive(true);
        script->setActive(true);
        // Being shown already writes a first cash text, " $ 0"; this frame replaces it with "0$"
        // and sets the lock, buy button and arrows.
        step();
    }

    PreferenceStore& prefs() { return engine().service<PreferenceStore>(); }
    // Counts from 1, one more than the index: the item at index 3 is owned(4).
    std::string owned(int number) const { return std::string(T::item) + std::to_string(number); }
    int cashNow() { return prefs().getInt("TotalEarning"); }
    std::size_t secondaryAdsShown() {
        step(2);  // the network answers on a later frame
        return loggedCount(kSecondaryShown);
    }
    std::size_t shownItem() const {
        std::size_t shownCount = 0, at = 0;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->activeSelf()) ++shownCount, at = i;
        // Does not stop the test: with no item active it reports the failure and still returns 0,
        // so a result of 0 alone does not prove that item 1 is shown.
        EXPECT_EQ(shownCount, 1u);
        for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->activeSelf(), i == at) << i;
        return at;
    }

    // Read once in SetUp, so a derived fixture must clear it before calling the base SetUp;
    // service then stays null.
    bool withAds = true;
    ads::AdNetworks* net = nullptr;
    AdsPluginScript* service = nullptr;
    S* shop = nullptr;
    SceneObject *previousPanel = nullptr, *previousScript = nullptr, *nextPanel = nullptr, *nextScript = nullptr;
    SceneObject *loading = nullptr, *panel = nullptr, *script = nullptr, *lock = nullptr, *buy = nullptr;
    SceneObject *left = nullptr, *right = nullptr, *unlockDialog = nullptr, *cashDialog = nullptr;
    SceneObject* camera = nullptr;
    Slider* bar = nullptr;
    Text *percent = nullptr, *cash = nullptr, *price = nullptr;
    // The fixture's own lists, which stay complete when a test shortens those inside the shop.
    std::vector<SceneObject*> items, labels;
};

}  // namespace sky::test
