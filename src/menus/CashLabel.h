#pragma once
#include <string>

#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// Shows the player's cash ("TotalEarning") on the Text of its own object, on screens that have no shop to do
/// it: the main menu and the level selection. It reads the store whenever its screen is shown and then in every
/// frame, so the figure a shop changed is right when the player comes back.
class CashLabel : public Component {
public:
    std::string suffix = "$";  ///< written after the amount, as the shops write it

    static void describe(Describe<CashLabel>& d);

protected:
    void shown() override { refresh(); }
    void update() override { refresh(); }

private:
    void refresh();
};

}  // namespace sky
