#pragma once
#include "platform/engine/Ref.h"

namespace sky {

class SceneObject;

/// Opening a pop-in dialog: the dialog is shown and the tween on its first child (the box) starts over
/// from nothing, also when the dialog was open already. A dialog without a box simply shows.
void openPopIn(const Ref<SceneObject>& dialog);

}  // namespace sky
