#pragma once
#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// The one directional light (the sun): it shines along its object's forward axis.
class Light : public Component {
public:
    glm::vec4 color{1.0f, 0.88f, 0.70f, 1};
    float intensity = 1.0f;

    /// The first shown light, or nullptr.
    static Light* main(const Engine& engine);
    /// The direction the light travels, in world space (unit length).
    glm::vec3 direction() const;

    static void describe(Describe<Light>& d);
};

}  // namespace sky
