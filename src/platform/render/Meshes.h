#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"

namespace sky {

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

/// Building blocks for meshes made elsewhere (the game's scenery), each adding faces to `m`.

/// `c` with its red, green and blue scaled by `f` (clamped), alpha kept.
glm::u8vec4 shade(glm::u8vec4 c, float f);
/// A triangle of existing vertices, wound so that its front faces `outward`.
void orientedTriangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& outward);
/// A flat convex polygon (points in order around it) facing `outward`, per-point colours (the last one repeats).
void polygon(Mesh& m, std::initializer_list<glm::vec3> points, std::initializer_list<glm::u8vec4> colors,
             const glm::vec3& outward);
/// A flat convex polygon of one colour facing `outward`.
void flat(Mesh& m, std::initializer_list<glm::vec3> points, glm::u8vec4 color, const glm::vec3& outward);
/// A box between two points, `thickness` across (metres): spars, legs, rods.
void rod(Mesh& m, const glm::vec3& a, const glm::vec3& b, float thickness, glm::u8vec4 color);
/// Walls of an upright box from `mn` to `mx`, darker at the foot by `footShade` (light bounces less near the ground).
void walls(Mesh& m, glm::vec3 mn, glm::vec3 mx, glm::u8vec4 color, float footShade);
/// An axis-aligned box from `mn` to `mx`; `bottom`: with its floor face.
void boxInto(Mesh& m, glm::vec3 mn, glm::vec3 mx, glm::u8vec4 color, float footShade = 1, bool bottom = true);
/// An upright cylinder standing on `base`, tapering to `topRadius` (negative: no taper, 0: a cone); `caps`: closed
/// ends.
void cylinderInto(Mesh& m, glm::vec3 base, float radius, float height, int segments, glm::u8vec4 color, float topRadius,
                  bool caps);
/// An ellipsoid of `radii` about `centre`, its colour fading to `bottomColor` downwards.
void sphereInto(Mesh& m, glm::vec3 centre, glm::vec3 radii, int rings, int segments, glm::u8vec4 color,
                glm::u8vec4 bottomColor);

}  // namespace meshes

/// Shared meshes by name, for scene files: "Quad", "Box", "Cylinder", "Cone", "Sphere", and whatever the game
/// adds (its kites and city pieces register themselves at start-up).
class MeshLibrary {
public:
    /// The mesh of that name, made on first use; null for an unknown name.
    static MeshPtr find(const std::string& name);
    /// Puts a ready-made mesh under `name`, replacing what was there.
    static void add(const std::string& name, MeshPtr mesh);
    /// Teaches the library to make `name` on first use; returns true, so that a file can register from a
    /// static initialiser (`const bool registered = MeshLibrary::addRecipe(...)`).
    static bool addRecipe(const std::string& name, std::function<Mesh()> make);
    static std::vector<std::string> names();
};

}  // namespace sky
