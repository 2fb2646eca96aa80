#pragma once
#include <cstdint>
#include <vector>

#include "platform/engine/SharedInstance.h"
#include "shop/ShopScreen.h"

namespace sky {

template <class T>
class Describe;
class ParticleEffect;
class Text;

/// The kite shop: the 25 kites one at a time, bought with cash and chosen for the next level ("Kite").
/// Its steps click and throw fire sparks, Next shows the secondary network's interstitial, and it keeps a
/// preview camera on while shown.
class KiteSelection : public ShopScreen {
public:
    /// The shared instance: the one created last.
    static PublishedInstance<KiteSelection> instance;
    /// The kite on show, from 0 (kite number = index + 1). Class-wide: it outlives hiding the shop and scene
    /// loads, and goes back to 0 when the shop first runs in a newly loaded scene. Tests set it directly.
    static std::int32_t activeObjectIdx;

    Ref<Text> Kitepricetxt;                  ///< the price of a locked kite, or "Unlocked"
    std::vector<Ref<SceneObject>> KiteList;  ///< one preview per kite, in shop order; only the one on show is shown
    std::vector<Ref<SceneObject>> Kites;     ///< a second object per kite (its name), shown with its KiteList entry
    std::vector<std::int32_t> Kiteprice;     ///< the price shown for each kite, from kite 1
    /// The price charged for kites 2 to 25 (kite 1 is free); the scene keeps each equal to its shown price.
    std::int32_t Kite2Price = 0;
    std::int32_t Kite3Price = 0;
    std::int32_t Kite4Price = 0;
    std::int32_t Kite5Price = 0;
    std::int32_t Kite6Price = 0;
    std::int32_t Kite7Price = 0;
    std::int32_t Kite8Price = 0;
    std::int32_t Kite9Price = 0;
    std::int32_t Kite10Price = 0;
    std::int32_t Kite11Price = 0;
    std::int32_t Kite12Price = 0;
    std::int32_t Kite13Price = 0;
    std::int32_t Kite14Price = 0;
    std::int32_t Kite15Price = 0;
    std::int32_t Kite16Price = 0;
    std::int32_t Kite17Price = 0;
    std::int32_t Kite18Price = 0;
    std::int32_t Kite19Price = 0;
    std::int32_t Kite20Price = 0;
    std::int32_t Kite21Price = 0;
    std::int32_t Kite22Price = 0;
    std::int32_t Kite23Price = 0;
    std::int32_t Kite24Price = 0;
    std::int32_t Kite25Price = 0;
    Ref<SceneObject> wCam;              ///< the preview camera, shown each time the shop is shown
    Ref<ParticleEffect> fireParticles;  ///< sparks played on every step left or right

    static void describe(Describe<KiteSelection>& d);

protected:
    void created() override;
    const Catalog& catalog() const override;
    std::int32_t& activeIndex() const override { return activeObjectIdx; }
    const std::vector<Ref<SceneObject>>& itemList() const override { return KiteList; }
    const std::vector<Ref<SceneObject>>& secondList() const override { return Kites; }
    const std::vector<std::int32_t>& shownPrices() const override { return Kiteprice; }
    Ref<Text>& priceText() override { return Kitepricetxt; }
    const std::int32_t* chargedPriceField(std::int32_t number) const override;
    void shownExtra() override;
    void playSparks() override;
};

}  // namespace sky
