#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/Event.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace sky {

class AdsPluginScript;
class Slider;
class Text;

/// What the kite shop and the reel shop have in common: one item of the catalog on show at a time, its lock
/// mark and price, buying it with the player's cash, cash for rewarded videos, and leaving for the screen
/// before or after behind the loading panel. KiteSelection and ReelSelection give it their own lists,
/// prices, keys and the few steps in which they differ (sound, sparks, which button shows an ad).
///
/// The shop never sells an item whose shown and charged prices disagree or are below 0, and never sells an
/// item twice; such prices are logged when the scene loads (see checkLoaded). Lists shorter than the list of
/// items are logged the same way and read only as far as they go.
class ShopScreen : public Component {
public:
    // ---- the designer's values shared by both shops (each shop describes them in its own order) ----
    bool isLocked = false;             ///< the item on show is locked; worked out again every frame
    Ref<Text> totalEarningTxt;         ///< the player's cash
    Ref<SceneObject> lockedImage;      ///< the lock mark, shown while the item on show is locked
    Ref<SceneObject> rightButton;      ///< arrow to the next item
    Ref<SceneObject> leftButton;       ///< arrow to the previous item
    Ref<SceneObject> unlockDialog;     ///< asks whether to buy; its first child pops in
    Ref<SceneObject> insuficientCash;  ///< not enough cash; its first child pops in
    Ref<SceneObject> currentPanel;     ///< this screen's panel
    Ref<SceneObject> currentScript;    ///< this screen's script object (carries this component)
    Ref<SceneObject> previousPanel;    ///< the screen Back returns to
    Ref<SceneObject> previousScript;
    Ref<SceneObject> nextScript;  ///< the screen Next leads to
    Ref<SceneObject> nextPanel;
    Ref<SceneObject> loading;  ///< the loading overlay
    Ref<Slider> loadingbar;    ///< range 0 to 100
    Ref<Text> loadingPercentageText;
    Ref<SceneObject> buyBtn;  ///< shown while the item on show is locked

    // ---- buttons ----
    void LeftFun();        ///< the previous item (from the first: the last)
    void RightFun();       ///< the next item (from the last: the first)
    void showAd();         ///< asks the ad service for a rewarded video
    void NextBtnFun();     ///< a locked item: the buy dialogs; an owned one: choose it and go on
    void BackButtonFun();  ///< back to the screen before, choosing nothing
    void UnlockYesFun();   ///< buys the item on show
    void UnlockNoBtn();    ///< closes the buy dialog
    void CashOKBtnFun();   ///< closes the not-enough-cash dialog

    /// A rewarded video was watched to the end: 100 more cash. Joined to the ad service's
    /// onRewardedAdComplete exactly while the shop is shown.
    void GiveReward();

    // ---- the steps of a frame and of the buttons ----
    /// Shows the arrows that lead somewhere: both between the ends, only the right one at `min`, only the left
    /// one at `max` (and so only the left one when min equals max).
    void setLeftRightButtons(std::int32_t number, std::int32_t min, std::int32_t max);
    /// The lock mark, buy button and isLocked from the owned flag of the item on show.
    void setLocks();
    /// Opens the buy dialog when the cash covers the item on show, else the not-enough-cash dialog.
    void showDialogs();
    /// Takes the price and owns the item on show, both saved together, when it is for sale, not owned yet and
    /// the cash covers it. Otherwise nothing changes.
    void unlockFunction();
    Routine waitforNext();
    Routine waitforback();

    // ---- the catalog as this shop sees it ----
    /// Number of items on show (the length of KiteList or ReelList).
    std::int32_t itemCount() const;
    /// The price the shop shows for the item at `index` (from 0), if its list has one.
    std::optional<std::int32_t> shownPrice(std::int32_t index) const;
    /// The price charged for the item at `index` (1 and up; the first item is free), if it has a price field.
    std::optional<std::int32_t> chargedPrice(std::int32_t index) const;
    /// The item at `index` can be bought: it has a price field and a shown price, they agree and neither is
    /// below 0.
    bool forSale(std::int32_t index) const;
    /// What is wrong with the designer's values, one line each; empty when every item can be shown and sold.
    std::vector<std::string> dataProblems() const;
    /// Writes dataProblems() to the log as errors, each after `where` (the file and the component's place).
    void checkLoaded(const std::string& where);

protected:
    /// What one shop is: the word of its keys, its lists, its prices and the steps it adds.
    struct Catalog {
        const char* item;         ///< "Kite" or "Reel": keys "Kite1"... and the choice "Kite"
        const char* listName;     ///< "KiteList"
        const char* secondName;   ///< "Kites"
        const char* pricesName;   ///< "Kiteprice"
        std::int32_t priced;      ///< items with a charged price field, counting the free first one (25 or 6)
        bool clicksAndSparks;     ///< steps play the settings click and the fire sparks
        bool adOnNext;            ///< Next shows the secondary network's interstitial
        bool adOnBack;            ///< Back shows it
        bool cachesAdOnFirstRun;  ///< asks the secondary network to cache one when it first runs
    };
    virtual const Catalog& catalog() const = 0;
    virtual std::int32_t& activeIndex() const = 0;  ///< the class-wide activeObjectIdx of the shop
    virtual const std::vector<Ref<SceneObject>>& itemList() const = 0;
    virtual const std::vector<Ref<SceneObject>>& secondList() const = 0;
    virtual const std::vector<std::int32_t>& shownPrices() const = 0;
    virtual Ref<Text>& priceText() = 0;
    /// The charged price field of item number `number` (2 up to catalog().priced), or null.
    virtual const std::int32_t* chargedPriceField(std::int32_t number) const = 0;
    /// The kite shop's extra step when shown (its preview camera); nothing for the reel shop.
    virtual void shownExtra() {}
    /// The kite shop's sparks on a step; nothing for the reel shop.
    virtual void playSparks() {}

    void shown() override;
    void firstRun() override;
    void update() override;
    void hidden() override;

private:
    void step(std::int32_t by);
    void showOnly(std::int32_t index);
    bool owned(std::int32_t index) const;
    /// Writes the choice at the end of Next, unless the item on show is not owned after all.
    void saveChoice();
    /// The ad service, or none: then one line says so, once, and the shop goes on without ads.
    AdsPluginScript* ads();
    void leaveReward();

    Ref<AdsPluginScript> joinedTo_;  ///< the service whose onRewardedAdComplete the shop has joined
    ads::EventToken rewardToken_ = 0;
    bool toldNoAds_ = false;
};

}  // namespace sky
