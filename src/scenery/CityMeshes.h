#pragma once
#include <cstdint>

#include "platform/render/Mesh.h"

namespace sky {

/// How a city building is made: a box of walls with a flat roof inside a low parapet.
struct RooftopStyle {
    float width = 8, depth = 8, height = 10;  ///< metres; the base sits at y = 0, centred on x and z
    glm::u8vec4 wall{222, 196, 160, 255};
    glm::u8vec4 roof{170, 160, 150, 255};
    float parapet = 0.9f;  ///< height of the low wall around the roof
    bool stairHut = true;  ///< a small room over the stairs
    bool windows = true;
    bool innerParapet = true;  ///< the parapet's roof-side faces (unseen from far away)
};

/// The pieces of the city the kites fly over. Scene files name them "Rooftop", "WaterTank", "Minaret", "Tree".
/// Sizes in metres.
namespace scenery {

/// A building with a flat roof for kite flying, base at y = 0.
Mesh rooftop(const RooftopStyle& style);
/// The black plastic water tank on its stand seen on city roofs, base at y = 0, about 1.8 m tall.
/// `simple`: a plain drum for far away (a tenth of the triangles).
Mesh waterTank(glm::u8vec4 color = {38, 40, 44, 255}, bool simple = false);
/// A slender tower with two balconies and a small dome, base at y = 0, `height` tall.
Mesh minaret(float height = 26, glm::u8vec4 color = {236, 226, 204, 255});
/// A rounded tree of a few leafy lumps on a trunk, base at y = 0, about `height` tall.
/// `simple`: one coarse lump, for far away.
Mesh tree(float height = 6, glm::u8vec4 leaves = {86, 128, 62, 255}, std::uint32_t seed = 1, bool simple = false);

}  // namespace scenery

}  // namespace sky
