#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace sky {

template <class T>
class Describe;
class Text;

/// The level's badge in the in-level HUD: shows the number of the level being played.
class LevelHud : public Component {
public:
    Ref<Text> levelText;            ///< the badge's text; may be none
    std::string prefix = "Level ";  ///< written before the number

    static void describe(Describe<LevelHud>& d);

protected:
    void update() override;

private:
    int shown_ = -1;  ///< the number last written, so the text is only rebuilt when it changes
};

}  // namespace sky
