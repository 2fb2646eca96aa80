/*
 * Supplies the kite shop's data and effects to ShopScreen, which runs the shop itself. The
 * overrides hand the base the kite lists, the prices, the names used in save keys and messages,
 * and the switches for ads and sounds. Prices exist twice: a list that is shown and one field per
 * kite that is charged, and the base sells a kite only when the two agree. The table of member
 * pointers lets numbered fields be reached by kite number, both when they are described and when a
 * price is looked up.
 */
#include "shop/KiteSelection.h"

#include <array>
#include <string>

#include "platform/anim/ParticleEffect.h"
#include "platform/data/Describe.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace sky {

PublishedInstance<KiteSelection> KiteSelection::instance;
std::int32_t KiteSelection::activeObjectIdx = 0;

namespace {
/// Kite2Price to Kite25Price, by kite number minus 2.
constexpr std::array<std::int32_t KiteSelection::*, 24> kChargedPrices{
    &KiteSelection::Kite2Price,  &KiteSelection::Kite3Price,  &KiteSelection::Kite4Price,  &KiteSelection::Kite5Price,
    &KiteSelection::Kite6Price,  &KiteSelection::Kite7Price,  &KiteSelection::Kite8Price,  &KiteSelection::Kite9Price,
    &KiteSelection::Kite10Price, &KiteSelection::Kite11Price, &KiteSelection::Kite12Price, &KiteSelection::Kite13Price,
    &KiteSelection::Kite14Price, &KiteSelection::Kite15Price, &KiteSelection::Kite16Price, &KiteSelection::Kite17Price,
    &KiteSelection::Kite18Price, &KiteSelection::Kite19Price, &KiteSelection::Kite20Price, &KiteSelection::Kite21Price,
    &KiteSelection::Kite22Price, &KiteSelection::Kite23Price, &KiteSelection::Kite24Price, &KiteSelection::Kite25Price};
}  // namespace

void KiteSelection::describe(Describe<KiteSelection>& d) {
    d.field("isLocked", &KiteSelection::isLocked)
        .field("totalEarningTxt", &KiteSelection::totalEarningTxt)
        .field("Kitepricetxt", &KiteSelection::Kitepricetxt)
        .field("lockedImage", &KiteSelection::lockedImage)
        .field("rightButton", &KiteSelection::rightButton)
        .field("leftButton", &KiteSelection::leftButton)
        .field("KiteList", &KiteSelection::KiteList)
        .field("Kites", &KiteSelection::Kites)
        .field("Kiteprice", &KiteSelection::Kiteprice);
    // Registers the numbered fields under their own names: i = 0 gives "Kite2Price" and i = 23
    // gives "Kite25Price". The table's order must therefore follow the kite numbers without a gap.
    for (std::size_t i = 0; i < kChargedPrices.size(); ++i)
        d.field("Kite" + std::to_string(i + 2) + "Price", kChargedPrices[i]);
    d.field("unlockDialog", &KiteSelection::unlockDialog)
        .field("insuficientCash", &KiteSelection::insuficientCash)
        .field("currentPanel", &KiteSelection::currentPanel)
        .field("currentScript", &KiteSelection::currentScript)
        .field("previousPanel", &KiteSelection::previousPanel)
        .field("previousScript", &KiteSelection::previousScript)
        .field("nextScript", &KiteSelection::nextScript)
        .field("nextPanel", &KiteSelection::nextPanel)
        .field("loading", &KiteSelection::loading)
        .field("loadingbar", &KiteSelection::loadingbar)
        .field("loadingPercentageText", &KiteSelection::loadingPercentageText)
        .field("buyBtn", &KiteSelection::buyBtn)
        .field("wCam", &KiteSelection::wCam)
        .field("fireParticles", &KiteSelection::fireParticles)
        .op("LeftFun", &KiteSelection::LeftFun)
        .op("RightFun", &KiteSelection::RightFun)
        .op("showAd", &KiteSelection::showAd)
        .op("NextBtnFun", &KiteSelection::NextBtnFun)
        .op("BackButtonFun", &KiteSelection::BackButtonFun)
        .op("UnlockYesFun", &KiteSelection::UnlockYesFun)
        .op("UnlockNoBtn", &KiteSelection::UnlockNoBtn)
        .op("CashOKBtnFun", &KiteSelection::CashOKBtnFun)
        .loadCheck(&KiteSelection::checkLoaded);
}

void KiteSelection::created() {
    instance.publish(this);
}

const ShopScreen::Catalog& KiteSelection::catalog() const {
    // "Kite" is also the stem of the save keys: "Kite" holds the chosen kite and "Kite3" whether
    // kite 3 is owned. The 25 counts the free first kite plus the 24 in the table. Of the
    // switches, only the ad on Back is off.
    static const Catalog c{"Kite", "KiteList", "Kites", "Kiteprice", 25, true, true, false, true};
    return c;
}

const std::int32_t* KiteSelection::chargedPriceField(std::int32_t number) const {
    // Numbers start at 1, and kite 1 has no field, so 1 gives null, as does 26. Number 25 passes,
    // since 24 + 1 = 25, and reads entry 23, Kite25Price.
    if (number < 2 || number > static_cast<std::int32_t>(kChargedPrices.size()) + 1) return nullptr;
    return &(this->*kChargedPrices[static_cast<std::size_t>(number - 2)]);
}

void KiteSelection::shownExtra() {
    if (wCam) wCam->setActive(true);
}

// Called by the base on each step left or right; without an effect in the scene the step is simply
// without sparks.
void KiteSelection::playSparks() {
    if (!fireParticles) return;
    // Switched on before Play(), in case the scene keeps the effect's object hidden.
    fireParticles->sceneObject().setActive(true);
    fireParticles->Play();
}

SKY_COMPONENT(KiteSelection);

}  // namespace sky
