/*
 * Supplies the reel shop's data to ShopScreen, which does the stepping, locking, buying and
 * saving. It works as the kite shop does, with its own index, lists and price table, but leaves
 * the base's hooks for sparks and for extra work on being shown as they are. The charged prices
 * are reached through member pointers by reel number, and must match the shown list for a reel to
 * be sold.
 */
#include "shop/ReelSelection.h"

#include <array>
#include <string>

#include "platform/data/Describe.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace sky {

PublishedInstance<ReelSelection> ReelSelection::instance;
std::int32_t ReelSelection::activeObjectIdx = 0;

namespace {
/// Reel2Price to Reel6Price, by reel number minus 2.
constexpr std::array<std::int32_t ReelSelection::*, 5> kChargedPrices{
    &ReelSelection::Reel2Price, &ReelSelection::Reel3Price, &ReelSelection::Reel4Price, &ReelSelection::Reel5Price,
    &ReelSelection::Reel6Price};
}  // namespace

void ReelSelection::describe(Describe<ReelSelection>& d) {
    d.field("isLocked", &ReelSelection::isLocked)
        .field("totalEarningTxt", &ReelSelection::totalEarningTxt)
        .field("Reelpricetxt", &ReelSelection::Reelpricetxt)
        .field("lockedImage", &ReelSelection::lockedImage)
        .field("rightButton", &ReelSelection::rightButton)
        .field("leftButton", &ReelSelection::leftButton)
        .field("ReelList", &ReelSelection::ReelList)
        .field("Reels", &ReelSelection::Reels)
        .field("Reelprice", &ReelSelection::Reelprice);
    // The names come from the position in the table: i = 0 is "Reel2Price" and i = 4 is
    // "Reel6Price", so a new reel goes at the end.
    for (std::size_t i = 0; i < kChargedPrices.size(); ++i)
        d.field("Reel" + std::to_string(i + 2) + "Price", kChargedPrices[i]);
    d.field("unlockDialog", &ReelSelection::unlockDialog)
        .field("insuficientCash", &ReelSelection::insuficientCash)
        .field("currentPanel", &ReelSelection::currentPanel)
        .field("currentScript", &ReelSelection::currentScript)
        .field("previousPanel", &ReelSelection::previousPanel)
        .field("previousScript", &ReelSelection::previousScript)
        .field("nextScript", &ReelSelection::nextScript)
        .field("nextPanel", &ReelSelection::nextPanel)
        .field("loading", &ReelSelection::loading)
        .field("loadingbar", &ReelSelection::loadingbar)
        .field("loadingPercentageText", &ReelSelection::loadingPercentageText)
        .field("buyBtn", &ReelSelection::buyBtn)
        .op("LeftFun", &ReelSelection::LeftFun)
        .op("RightFun", &ReelSelection::RightFun)
        .op("showAd", &ReelSelection::showAd)
        .op("NextBtnFun", &ReelSelection::NextBtnFun)
        .op("BackButtonFun", &ReelSelection::BackButtonFun)
        .op("UnlockYesFun", &ReelSelection::UnlockYesFun)
        .op("UnlockNoBtn", &ReelSelection::UnlockNoBtn)
        .op("CashOKBtnFun", &ReelSelection::CashOKBtnFun)
        .loadCheck(&ReelSelection::checkLoaded);
}

void ReelSelection::created() {
    instance.publish(this);
}

const ShopScreen::Catalog& ReelSelection::catalog() const {
    // Reels are saved under "Reel" for the choice and "Reel1" to "Reel6" for what is owned. The 6
    // is the free reel plus the five in the table and has to grow with it. The one switch that is
    // on is the ad on Back.
    static const Catalog c{"Reel", "ReelList", "Reels", "Reelprice", 6, false, false, true, false};
    return c;
}

const std::int32_t* ReelSelection::chargedPriceField(std::int32_t number) const {
    // Reel 1 is free and has no field, so it gives null, as does a number past the table. Reel 6
    // is the last to pass (5 + 1) and reads entry 4.
    if (number < 2 || number > static_cast<std::int32_t>(kChargedPrices.size()) + 1) return nullptr;
    return &(this->*kChargedPrices[static_cast<std::size_t>(number - 2)]);
}

SKY_COMPONENT(ReelSelection);

}  // namespace sky
