#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"

namespace sky {

/// The shapes a kite body is made in.
enum class KiteShape {
    Fighter,  ///< the classic diamond with a bow spar and a small triangular tail flap
    Ribbon,   ///< two-tone diamond trailing a long ribbon tail
    Wide,     ///< a squat diamond with a centre patch and two tassels
};

/// How a city building is made: a box of walls with a flat roof inside a low parapet.
struct RooftopStyle {
    float width = 8, depth = 8, height = 10;  ///< metres; the base sits at y = 0, centred on x and z
    glm::u8vec4 wall{222, 196, 160, 255};
    glm::u8vec4 roof{170, 160, 150, 255};
    float parapet = 0.9f;     ///< height of the low wall around the roof
    bool stairHut = true;     ///< a small room over the stairs
    bool windows = true;
    bool innerParapet = true; ///< the parapet's roof-side faces (unseen from far away)
};

/// Meshes made in code. Front faces wind clockwise seen from outside (the renderer culls the others);
/// normals point out. Sizes in metres.
namespace meshes {

constexpr glm::u8vec4 kWhite{255, 255, 255, 255};

/// A flat square in the x-y plane, facing -z (towards a default camera), centred.
Mesh quad(glm::vec2 size = {1, 1}, glm::u8vec4 color = kWhite);
/// A box centred on the origin.
Mesh box(glm::vec3 size = {1, 1, 1}, glm::u8vec4 color = kWhite);
/// An upright cylinder from y = 0 to `height`, optionally tapering to `topRadius`.
Mesh cylinder(float radius = 0.5f, float height = 1, int segments = 16, glm::u8vec4 color = kWhite,
              float topRadius = -1);
/// An upright cone from y = 0 to its tip at `height`.
Mesh cone(float radius = 0.5f, float height = 1, int segments = 16, glm::u8vec4 color = kWhite);
/// A sphere centred on the origin.
Mesh sphere(float radius = 0.5f, int rings = 8, int segments = 12, glm::u8vec4 color = kWhite);

/// A kite body about 1 m across, centred where its spars cross, its face towards -z. Submesh 0 is the sail,
/// 1 the accent (border, patches, tail), 2 the spars (coloured like bamboo: give them a white material).
Mesh kite(KiteShape shape);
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

}  // namespace meshes

/// Shared meshes by name, for scene files: "Quad", "Box", "Cylinder", "Cone", "Sphere", "Kite/Fighter",
/// "Kite/Ribbon", "Kite/Wide", "Rooftop", "WaterTank", "Minaret", "Tree"; code may add its own.
class MeshLibrary {
public:
    /// The mesh of that name, made on first use; null for an unknown name.
    static MeshPtr find(const std::string& name);
    static void add(const std::string& name, MeshPtr mesh);
    static std::vector<std::string> names();
};

}  // namespace sky
