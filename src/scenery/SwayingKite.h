#pragma once
#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace sky {

template <class T>
class Describe;
class LineRenderer;

/// A kite that decorates a sky (menus, show-cases): it sways about where it was placed, rocks a little, and keeps its
/// string's near end on its body.
class SwayingKite : public Component {
public:
    glm::vec3 swing{1.5f, 0.8f, 0};  ///< how far it sways each way, metres
    float period = 6;                ///< seconds of one sway
    float rock = 8;                  ///< roll each way, degrees
    float phase = 0;                 ///< where in its sway it starts, radians
    Ref<SceneObject> body;           ///< the part the string is tied to; none: the kite itself
    Ref<LineRenderer> string;        ///< may be none

    static void describe(Describe<SwayingKite>& d);

protected:
    void firstRun() override;
    void update() override;

private:
    glm::vec3 home_{0};
    glm::vec3 homeAngles_{0};
};

}  // namespace sky
