#pragma once
#include <string>

#include "platform/engine/Ref.h"

namespace sky {

class FloatingText;
class SceneObject;
class Transform;

/// Pops a text up over the interface at the screen position of a point in the 3D scene. Call
/// Initialize() once per scene, then Createfloatingtext for each text.
class PoppingTextController {
public:
    /// Looks the interface root "Canvas" up again and loads the popping-text template once.
    static void Initialize();
    /// A copy of the template under the canvas, at the screen point of location, showing text.
    static void Createfloatingtext(const std::string& text, const Transform& location);

private:
    static Ref<FloatingText> pointPoptext;
    static Ref<SceneObject> canvas;
};

}  // namespace sky
