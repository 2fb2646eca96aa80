/*
 * Runs a shop that shows one item at a time; a derived shop supplies the lists, prices, names and
 * the index on show. The buttons move that index, and update() works out the lock, the arrows and
 * the texts from it and the saved preferences each frame. Next either opens a dialog for a locked
 * item or starts the loading routine, which saves the choice on its way to the next panel. Indexes
 * count from 0, while save keys, price fields and messages count from 1. While shown, the shop
 * listens for finished rewarded ads, and it stops when hidden.
 */
#include "shop/ShopScreen.h"

#include <cctype>

#include "ads/AdsPluginScript.h"
#include "core/AudioScript.h"
#include "core/LoadingTransition.h"
#include "core/SaveKeys.h"
#include "platform/anim/PopInTween.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Text.h"

namespace sky {

namespace {

// Objects the scene leaves unset are skipped, so a shop may lack a button, panel or dialog.
void setShown(const Ref<SceneObject>& o, bool shown) {
    if (o) o->setActive(shown);
}

/// Opens a pop-in dialog: the dialog shown, the box (its first child) popping in from its beginning.
void popIn(const Ref<SceneObject>& dialog) {
    if (!dialog) return;
    dialog->setActive(true);
    if (Transform* box = dialog->transform().child(0)) {
        SceneObject& b = box->sceneObject();
        // Restarted before the box is switched on, so a box opened a second time does not begin in
        // the state its last pop-in left.
        if (auto* tween = b.getComponent<PopInTween>()) tween->Restart();
        b.setActive(true);
    }
}

std::string lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---------------------------------------------------------------- the catalog

std::int32_t ShopScreen::itemCount() const {
    return static_cast<std::int32_t>(itemList().size());
}

// No value means that the list has no entry, which is different from a price of 0.
std::optional<std::int32_t> ShopScreen::shownPrice(std::int32_t index) const {
    const auto& prices = shownPrices();
    if (index < 0 || index >= static_cast<std::int32_t>(prices.size())) return std::nullopt;
    return prices[static_cast<std::size_t>(index)];
}

std::optional<std::int32_t> ShopScreen::chargedPrice(std::int32_t index) const {
    // The field is asked for by item number, so index 1 reads the price of item 2. Index 0 has no
    // field in either shop and gives no value.
    if (const std::int32_t* field = chargedPriceField(index + 1)) return *field;
    return std::nullopt;
}

// An item is sold only if the player saw the price that will be charged. With 500 shown and 500
// charged it is for sale; with 500 and 600, or with either missing, it is not. A price of 0 is
// allowed, and the first item is never sold, since shown() gives it away.
bool ShopScreen::forSale(std::int32_t index) const {
    const auto shown = shownPrice(index);
    const auto charged = chargedPrice(index);
    return index >= 1 && index < itemCount() && shown && charged && *shown == *charged && *charged >= 0;
}

// Describes every mismatch in the scene's lists as text and changes nothing; the selling rules
// themselves are in forSale().
std::vector<std::string> ShopScreen::dataProblems() const {
    const Catalog& c = catalog();
    const std::string item = lower(c.item);
    const std::int32_t n = itemCount();
    std::vector<std::string> out;
    // The later messages all speak of items in the list, so an empty list ends the check here.
    if (n == 0) {
        out.push_back(std::string(c.listName) + ": empty, the shop has nothing to show");
        return out;
    }
    // Reports a list shorter than the item list and names the first item left out. With 3 entries
    // for 5 kites it says "kite 4 on"; with 4 entries only the last is missing, so it says "kite
    // 5".
    const auto shortList = [&](const char* name, std::size_t size, const char* consequence) {
        if (static_cast<std::int32_t>(size) >= n) return;
        out.push_back(std::string(name) + ": " + std::to_string(size) + (size == 1 ? " entry" : " entries") +
                      " for the " + std::to_string(n) + " " + item + "s of " + c.listName + "; " + item + " " +
                      std::to_string(size + 1) + (static_cast<std::int32_t>(size) + 1 < n ? " on " : " ") +
                      consequence);
    };
    shortList(c.secondName, secondList().size(), "has no second object");
    shortList(c.pricesName, shownPrices().size(), "shows no price and is not for sale");
    // Items past the priced count have no field to charge from: a list of 27 kites with 25 priced
    // reports kite 26 on.
    if (n > c.priced)
        out.push_back(std::string(c.listName) + ": " + std::to_string(n) + " entries but only " + item + "s 1 to " +
                      std::to_string(c.priced) + " have prices; " + item + " " + std::to_string(c.priced + 1) +
                      " on is not for sale");
    // Messages name the data as the scene does: for i = 1 in the kite shop these are "Kite2Price"
    // and "Kiteprice/1". Missing prices are passed over here, as the checks above cover them.
    for (std::int32_t i = 0; i < n; ++i) {
        const auto shown = shownPrice(i);
        const auto charged = chargedPrice(i);
        const std::string number = std::to_string(i + 1);
        const std::string field = std::string(c.item) + number + "Price";
        const std::string entry = std::string(c.pricesName) + "/" + std::to_string(i);
        if (shown && *shown < 0) out.push_back(entry + ": " + std::to_string(*shown) + " is below 0");
        if (charged && *charged < 0)
            out.push_back(field + ": " + std::to_string(*charged) + " is below 0; " + item + " " + number +
                          " is not for sale");
        if (shown && charged && *shown != *charged)
            out.push_back(field + ": charges " + std::to_string(*charged) + " but " + entry + " shows " +
                          std::to_string(*shown) + "; " + item + " " + number + " is not for sale");
    }
    return out;
}

void ShopScreen::checkLoaded(const std::string& where) {
    // Problems are only logged; the shop still opens, and forSale() holds back the items
    // concerned.
    for (const std::string& problem : dataProblems()) logError(where + "/" + problem);
}

bool ShopScreen::owned(std::int32_t index) const {
    // The key is the item's name and number, so index 2 in the kite shop reads "Kite3"; anything
    // but 0 counts as owned.
    return engine().service<PreferenceStore>().getInt(std::string(catalog().item) + std::to_string(index + 1)) != 0;
}

// ---------------------------------------------------------------- life as a component

void ShopScreen::shown() {
    // Leaves an earlier join first, so being shown twice in a row cannot pay one ad's reward
    // twice.
    leaveReward();
    if (AdsPluginScript* service = ads()) {
        joinedTo_ = Ref<AdsPluginScript>(service);
        // The callback holds a Ref instead of a bare pointer, so it does nothing if the shop is
        // gone when the ad completes.
        rewardToken_ = service->onRewardedAdComplete.join([self = Ref<ShopScreen>(this)] {
            if (ShopScreen* shop = self.get()) shop->GiveReward();
        });
    }
    shownExtra();
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    if (totalEarningTxt) totalEarningTxt->text = " $ " + std::to_string(prefs.getInt(SaveKeys::kTotalEarning));
    // Only a starting value: setLocks() works out the real one in update(), or sooner if Next is
    // pressed.
    isLocked = false;
    // The first item is marked as owned at each showing, so there is always one that can be
    // chosen.
    prefs.setInt(std::string(catalog().item) + "1", 1);
}

void ShopScreen::firstRun() {
    if (catalog().cachesAdOnFirstRun)
        if (AdsPluginScript* service = ads()) service->RequestChartboost();
    // The index is class-wide and outlives the component, so a new shop has to put it back to the
    // first item itself.
    activeIndex() = 0;
}

void ShopScreen::hidden() {
    leaveReward();
}

// Leaves the service that was joined, which need not be the one ads() would return now. Clearing
// both values makes a second call harmless.
void ShopScreen::leaveReward() {
    if (AdsPluginScript* service = joinedTo_.get()) service->onRewardedAdComplete.leave(rewardToken_);
    joinedTo_.reset();
    rewardToken_ = 0;
}

AdsPluginScript* ShopScreen::ads() {
    AdsPluginScript* service = AdsPluginScript::Instance();
    // Told once only, since every ad button and showing comes through here; callers must handle
    // null.
    if (!service && !toldNoAds_) {
        toldNoAds_ = true;
        logInfo(std::string(catalog().item) +
                "Selection: no ad service in this scene; the shop carries on without ads");
    }
    return service;
}

void ShopScreen::update() {
    const std::int32_t cash = engine().service<PreferenceStore>().getInt(SaveKeys::kTotalEarning);
    // Rewritten every frame, so a reward or purchase appears by itself, and the text set by
    // shown() or UnlockYesFun() lasts only until here.
    if (totalEarningTxt) totalEarningTxt->text = std::to_string(cash) + "$";
    setLeftRightButtons(activeIndex(), 0, itemCount() - 1);
    // Must come before the line below, which relies on isLocked being right for the item on show
    // now.
    setLocks();
    if (!isLocked && priceText()) priceText()->text = "Unlocked";
}

// ---------------------------------------------------------------- the steps

void ShopScreen::setLeftRightButtons(std::int32_t number, std::int32_t min, std::int32_t max) {
    bool left = leftButton && leftButton->activeSelf();
    bool right = rightButton && rightButton->activeSelf();
    // Between the ends both arrows show. At index 0 of 25 only the right one does, and at index 24
    // only the left.
    if (number != min && number != max) left = right = true;
    if (number == min) {
        left = false;
        right = true;
    }
    if (number == max) {
        right = false;
        left = true;
    }
    setShown(leftButton, left);
    setShown(rightButton, right);
}

void ShopScreen::setLocks() {
    // One change per object, to the state the frame ends in, so their own shown steps do not run every frame.
    isLocked = !owned(activeIndex());
    setShown(buyBtn, isLocked);
    setShown(lockedImage, isLocked);
}

void ShopScreen::showDialogs() {
    const std::int32_t k = activeIndex();
    const std::int32_t cash = engine().service<PreferenceStore>().getInt(SaveKeys::kTotalEarning);
    // Bad price data is logged and opens no dialog, so the player is not told that cash is lacking
    // when the scene is at fault.
    if (k >= 1 && k < itemCount() && !forSale(k)) {
        logError(std::string(catalog().item) + "Selection: " + lower(catalog().item) + " " + std::to_string(k + 1) +
                 " is not for sale: its prices in the scene are missing, below 0 or disagree");
        return;
    }
    // Exactly enough cash will do: 500 buys an item at 500. The price can be read without a check
    // because forSale() has already proved that it exists.
    if (forSale(k) && cash >= *chargedPrice(k) && !owned(k)) {
        popIn(unlockDialog);
        return;
    }
    popIn(insuficientCash);
}

void ShopScreen::unlockFunction() {
    const std::int32_t k = activeIndex();
    // Checked again because the answer comes some time after the dialog opened, and the index may
    // have moved since.
    if (!forSale(k) || owned(k)) return;
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    // The key given here is the one owned() reads. If buy() refuses, the price text stays.
    if (!SaveKeys::buy(prefs, std::string(catalog().item) + std::to_string(k + 1), *chargedPrice(k))) return;
    if (priceText()) priceText()->text = "Unlocked";
}

void ShopScreen::step(std::int32_t by) {
    // A reference to the class-wide index, so the changes below move the item on show for the
    // whole shop.
    std::int32_t& index = activeIndex();
    if (by > 0) logInfo(std::to_string(index));
    if (catalog().clicksAndSparks)
        if (AudioScript* audio = AudioScript::instance.get()) audio->PlaySettingsClickSound();
    index += by;
    if (catalog().clicksAndSparks) playSparks();
    const std::int32_t n = itemCount();
    if (n == 0) {
        index = 0;
        return;
    }
    // Steps wrap round: with 25 items, a step left from 0 gives -1 and then 24, and a step right
    // from 24 gives 25 and then 0.
    if (index < 0) index = n - 1;
    if (index >= n) index = 0;
    showOnly(index);
    if (priceText()) {
        const auto price = shownPrice(index);
        // Written for owned items too; update() then replaces it with "Unlocked".
        priceText()->text = price ? std::to_string(*price) + "$" : "";
    }
}

void ShopScreen::showOnly(std::int32_t index) {
    // Straight to the end state of "hide them all, show one", so the kite that stays on show is not hidden and
    // shown again.
    const auto& first = itemList();
    const auto& second = secondList();
    for (std::size_t i = 0; i < first.size(); ++i) {
        const bool on = static_cast<std::int32_t>(i) == index;
        setShown(first[i], on);
        // The second list may be shorter than the first, and an item beyond its end simply shows
        // no second object.
        if (i < second.size()) setShown(second[i], on);
    }
}

void ShopScreen::saveChoice() {
    const std::int32_t index = activeIndex();
    // Asked again because this runs from the loading routine, after the button press. A refused
    // choice leaves the saved one untouched.
    if (index < 0 || index >= itemCount() || !owned(index)) {
        logError(std::string(catalog().item) + "Selection: " + lower(catalog().item) + " " + std::to_string(index + 1) +
                 " is not owned; the choice stays as it was");
        return;
    }
    // Saved by number under the bare name: index 4 in the kite shop stores 5 under "Kite", apart
    // from the ownership key "Kite5".
    engine().service<PreferenceStore>().setInt(catalog().item, index + 1);
}

Routine ShopScreen::waitforNext() {
    return loading::panelTransition(loadingbar, loadingPercentageText,
                                    loading::shopNext(
                                        loading,
                                        [self = Ref<ShopScreen>(this)] {
                                            // Saving is handed to the transition as a step of its
                                            // own, and the Ref skips it if the shop has gone by
                                            // then.
                                            if (ShopScreen* shop = self.get()) shop->saveChoice();
                                        },
                                        currentScript, nextPanel, nextScript));
}

Routine ShopScreen::waitforback() {
    return loading::panelTransition(
        loadingbar, loadingPercentageText,
        loading::shopBack(previousScript, previousPanel, currentScript, currentPanel, loading));
}

// ---------------------------------------------------------------- buttons

void ShopScreen::LeftFun() {
    step(-1);
}

void ShopScreen::RightFun() {
    step(+1);
}

// Only starts the ad; the reward comes through the callback joined in shown(), once the service
// reports completion.
void ShopScreen::showAd() {
    if (AdsPluginScript* service = ads()) service->ShowRewardedAd();
}

void ShopScreen::GiveReward() {
    SaveKeys::reward(engine().service<PreferenceStore>());
}

void ShopScreen::NextBtnFun() {
    // Comes before the lock check, so the ad is asked for even when the item turns out to be
    // locked.
    if (catalog().adOnNext)
        if (AdsPluginScript* service = ads()) service->ShowChartBoost();
    logInfo("active index" + std::to_string(activeIndex()));
    // The lock as it is now: being shown clears isLocked until the next frame works it out again.
    setLocks();
    if (isLocked) {
        showDialogs();
        return;
    }
    setShown(loading, true);
    setShown(currentPanel, false);
    startRoutine(waitforNext());
}

void ShopScreen::BackButtonFun() {
    if (catalog().adOnBack)
        if (AdsPluginScript* service = ads()) service->ShowChartBoost();
    setShown(currentPanel, false);
    setShown(loading, true);
    startRoutine(waitforback());
}

// Closes the dialog whether or not the purchase went through, and shows the cash as it stands
// afterwards.
void ShopScreen::UnlockYesFun() {
    unlockFunction();
    const std::int32_t cash = engine().service<PreferenceStore>().getInt(SaveKeys::kTotalEarning);
    const std::string amount = std::to_string(cash);
    if (totalEarningTxt) totalEarningTxt->text = " " + amount + " $";
    setShown(unlockDialog, false);
}

void ShopScreen::UnlockNoBtn() {
    setShown(unlockDialog, false);
}

void ShopScreen::CashOKBtnFun() {
    setShown(insuficientCash, false);
}

}  // namespace sky
