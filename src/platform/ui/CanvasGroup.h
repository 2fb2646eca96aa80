#pragma once
#include "platform/data/Describe.h"
#include "platform/engine/Component.h"

namespace sky {

/// Fades and gates a whole subtree of the interface: its alpha multiplies every graphic below it,
/// and it can make everything below it refuse presses or let them through.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    /// Buttons and sliders below it can be pressed.
    bool interactable = true;
    /// Graphics below it take presses (off: presses pass through to what lies beneath).
    bool blocksRaycasts = true;

    static void describe(Describe<CanvasGroup>& d);
};

/// The product of the alphas of the enabled canvas groups from o up to the root, in [0, 1].
float groupAlpha(const SceneObject& o);
/// The first enabled canvas group from o up to the root that makes it refuse presses, or null.
const CanvasGroup* refusingGroup(const SceneObject& o);
bool groupBlocksRaycasts(const SceneObject& o);

}  // namespace sky
