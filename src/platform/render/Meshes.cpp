/*
 * Builds simple shapes as triangle meshes and keeps a library of meshes by name. Shapes such as
 * box() start an empty Mesh and pass it to builders that append to whatever a mesh already holds.
 * Flat faces go through polygon(), curved sides write vertices shared between neighbouring
 * triangles, and both leave the winding to orientedTriangle(). MeshLibrary guards its recipes and
 * finished meshes with one lock; find() runs a recipe on the first request and hands out the
 * stored mesh afterwards.
 */
#include "platform/render/Meshes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/gtc/constants.hpp>
#include <map>
#include <mutex>

namespace sky {

namespace {

constexpr float kTau = glm::two_pi<float>();

}  // namespace

namespace meshes {

glm::u8vec4 shade(glm::u8vec4 c, float f) {
    // Clamping comes before the cast because converting a float beyond the byte's range is
    // undefined. The cast drops the fraction: 255 at f = 0.5 gives 127.
    return {static_cast<std::uint8_t>(std::clamp(c.r * f, 0.0f, 255.0f)),
            static_cast<std::uint8_t>(std::clamp(c.g * f, 0.0f, 255.0f)),
            static_cast<std::uint8_t>(std::clamp(c.b * f, 0.0f, 255.0f)), c.a};
}

void orientedTriangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& outward) {
    // All three vertices must already be in m. For (0,0,0), (1,0,0), (0,1,0) the cross product is
    // (0,0,1); with outward (0,0,-1) the dot product is negative, so b and c trade places.
    const glm::vec3 n =
        glm::cross(m.vertices[b].position - m.vertices[a].position, m.vertices[c].position - m.vertices[a].position);
    if (glm::dot(n, outward) >= 0)
        m.triangle(a, b, c);
    else
        m.triangle(a, c, b);
}

void polygon(Mesh& m, std::initializer_list<glm::vec3> points, std::initializer_list<glm::u8vec4> colors,
             const glm::vec3& outward) {
    // outward may have any length except zero, which has no direction to normalise.
    const glm::vec3 n = glm::normalize(outward);
    // Each polygon gets vertices of its own, so faces that meet at an edge keep separate normals
    // and the edge stays hard.
    const std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    auto c = colors.begin();
    int i = 0;
    for (const glm::vec3& p : points) {
        Vertex v;
        v.position = p;
        v.normal = n;
        // The first four points map to (0,0), (1,0), (1,1), (0,1); any later point repeats (0,1).
        v.uv = {(i == 1 || i == 2) ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f};
        v.color = *c;
        // The iterator stops on the last colour and never reaches the end, so colors needs at
        // least one entry.
        if (c + 1 != colors.end()) ++c;
        m.vertex(v);
        ++i;
    }
    // Triangles fan out from the first point: four points give 0,1,2 and 0,2,3. The fan matches
    // the outline only if it is convex, and fewer than three points add no triangle.
    for (std::uint32_t k = 1; k + 1 < points.size(); ++k) orientedTriangle(m, first, first + k, first + k + 1, n);
}

void flat(Mesh& m, std::initializer_list<glm::vec3> points, glm::u8vec4 color, const glm::vec3& outward) {
    polygon(m, points, {color}, outward);
}

void rod(Mesh& m, const glm::vec3& a, const glm::vec3& b, float thickness, glm::u8vec4 color) {
    const glm::vec3 axis = b - a;
    const float len = glm::length(axis);
    // Two equal points give no direction, and the division below would be by zero, so nothing is
    // added.
    if (len <= 0) return;
    const glm::vec3 d = axis / len;
    // The helper must not be near parallel to the rod, or the cross product would shrink towards
    // zero; steep rods therefore use the x axis.
    const glm::vec3 helper = std::abs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 s = glm::normalize(glm::cross(d, helper)) * (thickness * 0.5f);
    const glm::vec3 t = glm::normalize(glm::cross(d, s)) * (thickness * 0.5f);
    const glm::vec3 mid = (a + b) * 0.5f;
    // s and t are half the thickness long, and each face lies at u and spans from +w to -w. With
    // thickness 0.2 a face sits 0.1 from the axis and is 0.2 wide.
    for (int side = 0; side < 4; ++side) {
        const glm::vec3 u = side == 0 ? s : side == 1 ? t : side == 2 ? -s : -t;
        const glm::vec3 w = side == 0 ? t : side == 1 ? -s : side == 2 ? -t : s;
        flat(m, {a + u + w, b + u + w, b + u - w, a + u - w}, color, u);
    }
    flat(m, {a + s + t, a - s + t, a - s - t, a + s - t}, color, a - mid);
    flat(m, {b + s + t, b - s + t, b - s - t, b + s - t}, color, b - mid);
}

void walls(Mesh& m, glm::vec3 mn, glm::vec3 mx, glm::u8vec4 color, float footShade) {
    const glm::u8vec4 lo = shade(color, footShade);
    const glm::vec3 corners[4] = {{mn.x, 0, mn.z}, {mx.x, 0, mn.z}, {mx.x, 0, mx.z}, {mn.x, 0, mx.z}};
    const glm::vec3 centre = (mn + mx) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        glm::vec3 a = corners[i], b = corners[(i + 1) % 4];
        // Points from the box's centre to the middle of this wall, with y left at 0 so that the
        // normal stays level.
        const glm::vec3 out = glm::vec3((a.x + b.x) * 0.5f - centre.x, 0, (a.z + b.z) * 0.5f - centre.z);
        polygon(m, {{a.x, mn.y, a.z}, {b.x, mn.y, b.z}, {b.x, mx.y, b.z}, {a.x, mx.y, a.z}}, {lo, lo, color, color},
                out);
    }
}

void boxInto(Mesh& m, glm::vec3 mn, glm::vec3 mx, glm::u8vec4 color, float footShade, bool bottom) {
    walls(m, mn, mx, color, footShade);
    flat(m, {{mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}}, color, {0, 1, 0});
    if (bottom)
        flat(m, {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mn.y, mx.z}, {mn.x, mn.y, mx.z}}, color, {0, -1, 0});
}

void cylinderInto(Mesh& m, glm::vec3 base, float radius, float height, int segments, glm::u8vec4 color, float topRadius,
                  bool caps) {
    segments = std::max(segments, 3);
    if (topRadius < 0) topRadius = radius;
    // Tilts the side normals to match the taper: radius 0.5 narrowing to 0 over height 1 gives
    // 0.5, and (1, 0.5) is at right angles to the side's direction (-0.5, 1). The lower limit on
    // height avoids dividing by zero.
    const float slope = (radius - topRadius) / std::max(height, 1e-4f);
    const std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    // One column more than there are segments: the last repeats the first position with u = 1, so
    // the texture does not run backwards across the seam.
    for (int i = 0; i <= segments; ++i) {
        const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec3 dir{std::cos(a), 0, std::sin(a)};
        const glm::vec3 n = glm::normalize(glm::vec3(dir.x, slope, dir.z));
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        m.vertex({base + dir * radius, n, {u, 0}, color});
        m.vertex({base + dir * topRadius + glm::vec3(0, height, 0), n, {u, 1}, color});
    }
    for (int i = 0; i < segments; ++i) {
        const std::uint32_t b0 = first + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        const glm::vec3 out = m.vertices[b0].normal + m.vertices[b1].normal;
        orientedTriangle(m, b0, b1, t1, out);
        // In a cone t0 and t1 are the same point, so this triangle would have no area.
        if (topRadius > 0) orientedTriangle(m, b0, t1, t0, out);
    }
    if (!caps) return;
    for (int end = 0; end < 2; ++end) {
        const float r = end == 0 ? radius : topRadius;
        if (r <= 0) continue;
        const float y = end == 0 ? 0 : height;
        const glm::vec3 n{0, end == 0 ? -1.0f : 1.0f, 0};
        // Caps have their own vertices because their normals point straight down or up, unlike
        // those of the side.
        const std::uint32_t c = m.vertex({base + glm::vec3(0, y, 0), n, {0.5f, 0.5f}, color});
        for (int i = 0; i <= segments; ++i) {
            const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
            m.vertex({base + glm::vec3(std::cos(a) * r, y, std::sin(a) * r), n, {0, 0}, color});
        }
        for (int i = 0; i < segments; ++i)
            orientedTriangle(m, c, c + 1 + static_cast<std::uint32_t>(i), c + 2 + static_cast<std::uint32_t>(i), n);
    }
}

void sphereInto(Mesh& m, glm::vec3 centre, glm::vec3 radii, int rings, int segments, glm::u8vec4 color,
                glm::u8vec4 bottomColor) {
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    const std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        const float phi = v * glm::pi<float>();
        // This makes the blend follow height rather than angle: 0 at the top, 0.5 at the middle, 1
        // at the bottom, and about 0.15 at 45 degrees from the top.
        const float t = 0.5f - 0.5f * std::cos(phi);
        const glm::u8vec4 c = glm::u8vec4(glm::mix(glm::vec4(color), glm::vec4(bottomColor), t));
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float theta = u * kTau;
            const glm::vec3 d{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            // Dividing by the radii gives the true normal of a stretched sphere: with radii
            // (2,1,1) it leans away from the long x axis. No radius may be zero.
            m.vertex({centre + d * radii, glm::normalize(d / radii), {u, v}, c});
        }
    }
    const std::uint32_t row = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = first + r * row + s, b = a + 1, c = a + row, d = c + 1;
            const glm::vec3 out = m.vertices[a].position + m.vertices[d].position - 2.0f * centre;
            // The first row lies wholly on the top pole and the last on the bottom one, so each
            // end ring drops the triangle that would have two corners there. 8 rings of 12
            // segments give 168 triangles.
            if (r > 0) orientedTriangle(m, a, b, d, out);
            if (r < rings - 1) orientedTriangle(m, a, d, c, out);
        }
}

Mesh quad(glm::vec2 size, glm::u8vec4 color) {
    Mesh m;
    m.name = "Quad";
    const glm::vec2 h = size * 0.5f;
    polygon(m, {{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}}, {color}, {0, 0, -1});
    return m;
}

Mesh box(glm::vec3 size, glm::u8vec4 color) {
    Mesh m;
    m.name = "Box";
    boxInto(m, -size * 0.5f, size * 0.5f, color);
    return m;
}

Mesh cylinder(float radius, float height, int segments, glm::u8vec4 color, float topRadius) {
    Mesh m;
    m.name = "Cylinder";
    cylinderInto(m, {0, 0, 0}, radius, height, segments, color, topRadius, true);
    return m;
}

Mesh cone(float radius, float height, int segments, glm::u8vec4 color) {
    Mesh m;
    m.name = "Cone";
    cylinderInto(m, {0, 0, 0}, radius, height, segments, color, 0, true);
    return m;
}

Mesh sphere(float radius, int rings, int segments, glm::u8vec4 color) {
    Mesh m;
    m.name = "Sphere";
    sphereInto(m, {0, 0, 0}, glm::vec3(radius), rings, segments, color, color);
    return m;
}

}  // namespace meshes

namespace {

struct Library {
    std::mutex mutex;
    std::map<std::string, MeshPtr> made;
    std::map<std::string, std::function<Mesh()>> recipes{
        {"Quad", [] { return meshes::quad(); }},         {"Box", [] { return meshes::box(); }},
        {"Cylinder", [] { return meshes::cylinder(); }}, {"Cone", [] { return meshes::cone(); }},
        {"Sphere", [] { return meshes::sphere(); }},
    };
};

Library& library() {
    // Made on the first call, so addRecipe() works from a static initialiser in whatever order
    // those run.
    static Library lib;
    return lib;
}

}  // namespace

MeshPtr MeshLibrary::find(const std::string& name) {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    if (auto it = lib.made.find(name); it != lib.made.end()) return it->second;
    auto r = lib.recipes.find(name);
    if (r == lib.recipes.end()) return nullptr;
    // The recipe runs with the lock held and the mutex is not recursive, so a recipe must not call
    // MeshLibrary itself.
    auto mesh = std::make_shared<Mesh>(r->second());
    // The lookup name replaces the one the recipe set, so writing this mesh to a file gives a name
    // that find() knows.
    mesh->name = name;
    lib.made[name] = mesh;
    return mesh;
}

void MeshLibrary::add(const std::string& name, MeshPtr mesh) {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    lib.made[name] = std::move(mesh);
}

bool MeshLibrary::addRecipe(const std::string& name, std::function<Mesh()> make) {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    // Dropping the finished mesh makes the next find() use the new recipe; holders of the old mesh
    // keep it alive through their own pointers.
    lib.made.erase(name);
    lib.recipes[name] = std::move(make);
    return true;
}

std::vector<std::string> MeshLibrary::names() {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    std::vector<std::string> out;
    for (const auto& [n, r] : lib.recipes) out.push_back(n);
    // A mesh made from a recipe is in both maps, so only names without a recipe are added here.
    // The result is two sorted runs, not one sorted list.
    for (const auto& [n, m] : lib.made)
        if (!lib.recipes.count(n)) out.push_back(n);
    return out;
}

}  // namespace sky
