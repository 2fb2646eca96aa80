/*
 * Shows a dialog and replays its box's tween, passing over an empty reference or a box without a
 * tween.
 */
#include "menus/PopIn.h"

#include "platform/anim/PopInTween.h"
#include "platform/engine/SceneObject.h"

namespace sky {

void openPopIn(const Ref<SceneObject>& dialog) {
    if (!dialog) return;
    dialog->setActive(true);
    if (Transform* box = dialog->transform().child(0))
        if (auto* tween = box->sceneObject().getComponent<PopInTween>()) tween->Restart();
}

}  // namespace sky
