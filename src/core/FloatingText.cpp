/*
 * Schedules the popup's own removal when it is shown and passes text on to the Text component
 * beside its animator.
 */
#include "core/FloatingText.h"

#include "platform/anim/Animator.h"
#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Text.h"

namespace sky {

void FloatingText::describe(Describe<FloatingText>& d) {
    d.field("animator", &FloatingText::animator)
        .field("pointPopuptext", &FloatingText::pointPopuptext)
        .op("SetText", &FloatingText::SetText);
}

void FloatingText::shown() {
    if (!animator) return;
    engine().destroy(sceneObject(), animator->currentClipLength(0));
    pointPopuptext = animator->getComponent<Text>();
}

void FloatingText::SetText(const std::string& text) {
    // Looks the Text up afresh instead of using pointPopuptext, so it does not depend on shown()
    // having run.
    if (Text* t = animator ? animator->getComponent<Text>() : nullptr) t->text = text;
}

SKY_COMPONENT(FloatingText);

}  // namespace sky
