#pragma once
#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// Shrinks an interface object that is anchored at one point (the level grid) about its pivot when its parent
/// is narrower than it: on a 4:3 screen the canvas keeps its height, so it is far narrower than on a phone, and
/// a row laid out for a wide screen would run off both sides, or a panel beside a column of buttons would lie
/// over them. It never grows the object past its own size.
class FitWidth : public Component {
public:
    float margin = 20;   ///< reference units kept free at each side of the object
    float reserved = 0;  ///< reference units of the parent's width its neighbours take (the menu's buttons)

    static void describe(Describe<FitWidth>& d);

protected:
    void shown() override { fit(); }
    void update() override { fit(); }

private:
    void fit();
};

}  // namespace sky
