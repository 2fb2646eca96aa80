#pragma once
#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// The sky behind the scene and the air in front of it: a gradient from the horizon up, the sun's disc
/// and glow (where the scene's Light shines from), soft drifting clouds, the haze that distant things
/// fade into, and the ambient light that sky and ground throw back. Without one the scene is drawn on
/// a plain pale-blue sky.
class Sky : public Component {
public:
    glm::vec4 topColor{0.30f, 0.48f, 0.78f, 1};
    glm::vec4 horizonColor{0.93f, 0.78f, 0.60f, 1};
    glm::vec4 groundColor{0.55f, 0.48f, 0.42f, 1};  ///< below the horizon, where no scenery covers it
    glm::vec4 sunColor{1.0f, 0.86f, 0.62f, 1};
    float sunSize = 2.2f;   ///< the disc's angular radius, degrees
    float sunGlow = 1.0f;   ///< strength of the haze around the sun
    glm::vec4 cloudColor{1.0f, 0.93f, 0.86f, 1};
    float cloudCover = 0.45f;  ///< 0: clear, 1: overcast
    float cloudScale = 1.0f;   ///< larger: bigger clouds
    float cloudSpeed = 0.01f;  ///< drift, sky units per second of game time
    float fogDensity = 0.0025f;  ///< per metre; 0 for no haze
    glm::vec4 ambientSkyColor{0.52f, 0.56f, 0.68f, 1};    ///< light on faces turned up
    glm::vec4 ambientGroundColor{0.42f, 0.34f, 0.30f, 1}; ///< light on faces turned down
    /// The first shown sky, or nullptr.
    static Sky* main(const Engine& engine);

    static void describe(Describe<Sky>& d);
};

}  // namespace sky
