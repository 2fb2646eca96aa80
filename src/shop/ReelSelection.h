#pragma once
#include <cstdint>
#include <vector>

#include "platform/engine/SharedInstance.h"
#include "shop/ShopScreen.h"

namespace sky {

template <class T>
class Describe;
class Text;

/// The reel shop: the 6 string reels one at a time, bought with cash and chosen for the next level ("Reel").
/// Built like the kite shop, but its steps are silent and its Back, not its Next, shows the secondary
/// network's interstitial.
class ReelSelection : public ShopScreen {
public:
    /// The shared instance: the one created last.
    static PublishedInstance<ReelSelection> instance;
    /// The reel on show, from 0 (reel number = index + 1); class-wide like the kite shop's, and its own.
    static std::int32_t activeObjectIdx;

    Ref<Text> Reelpricetxt;                  ///< the price of a locked reel, or "Unlocked"
    std::vector<Ref<SceneObject>> ReelList;  ///< one preview per reel, in shop order
    std::vector<Ref<SceneObject>> Reels;     ///< a second object per reel, shown with its ReelList entry
    std::vector<std::int32_t> Reelprice;     ///< the price shown for each reel, from reel 1
    /// The price charged for reels 2 to 6 (reel 1 is free); the scene keeps each equal to its shown price.
    std::int32_t Reel2Price = 0;
    std::int32_t Reel3Price = 0;
    std::int32_t Reel4Price = 0;
    std::int32_t Reel5Price = 0;
    std::int32_t Reel6Price = 0;

    static void describe(Describe<ReelSelection>& d);

protected:
    void created() override;
    const Catalog& catalog() const override;
    std::int32_t& activeIndex() const override { return activeObjectIdx; }
    const std::vector<Ref<SceneObject>>& itemList() const override { return ReelList; }
    const std::vector<Ref<SceneObject>>& secondList() const override { return Reels; }
    const std::vector<std::int32_t>& shownPrices() const override { return Reelprice; }
    Ref<Text>& priceText() override { return Reelpricetxt; }
    const std::int32_t* chargedPriceField(std::int32_t number) const override;
};

}  // namespace sky
