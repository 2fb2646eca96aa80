#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "platform/render/Bitmap.h"

namespace sky {

/// How a surface looks: a colour (multiplied with the mesh's vertex colours and the texture), an
/// optional texture, lit by the sun and ambient or unlit, opaque or blended.
struct Material {
    glm::vec4 color{1, 1, 1, 1};          ///< linear-ish RGBA in [0, 1]; alpha matters when transparent
    std::shared_ptr<const Bitmap> texture;  ///< null: plain colour
    bool lit = true;
    bool transparent = false;
    bool doubleSided = false;
    bool fog = true;                       ///< fades into the sky's haze with distance
    float emission = 0;                    ///< 0..1: how much of its colour shows regardless of light

    static Material plain(glm::vec4 color) { return Material{color}; }
    static Material unlit(glm::vec4 color) {
        Material m{color};
        m.lit = false;
        return m;
    }
};

}  // namespace sky
