/*
 * Builds the city's meshes from code: each function fills a fresh Mesh with boxes, cylinders,
 * spheres and flat faces, and returns it by value. Nothing is shared between calls, and variation
 * comes only from the arguments. That matters because Skyline makes each piece twice, first to
 * measure it and then to lay it out, on several threads, so equal arguments must give equal
 * meshes. Far-away versions leave out parts or use coarser shapes.
 */
#include "scenery/CityMeshes.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Meshes.h"

namespace sky::scenery {

namespace {

using meshes::boxInto;
using meshes::cylinderInto;
using meshes::flat;
using meshes::polygon;
using meshes::rod;
using meshes::shade;
using meshes::sphereInto;
using meshes::walls;

// Runs during static initialisation, so the names exist before any scene asks for them. The &&
// chain stops at the first false, leaving later recipes unregistered.
const bool kRegistered = MeshLibrary::addRecipe("Rooftop", [] { return rooftop({}); }) &&
                         MeshLibrary::addRecipe("WaterTank", [] { return waterTank(); }) &&
                         MeshLibrary::addRecipe("Minaret", [] { return minaret(); }) &&
                         MeshLibrary::addRecipe("Tree", [] { return tree(); });

}  // namespace

Mesh rooftop(const RooftopStyle& s) {
    Mesh m;
    m.name = "Rooftop";
    const float w = s.width * 0.5f, d = s.depth * 0.5f, h = s.height;
    walls(m, {-w, 0, -d}, {w, h, d}, s.wall, 0.62f);
    flat(m, {{-w, h, -d}, {w, h, -d}, {w, h, d}, {-w, h, d}}, s.roof, {0, 1, 0});
    if (s.parapet > 0) {
        const float t = 0.22f, top = h + s.parapet;
        const glm::u8vec4 inner = shade(s.wall, 0.9f), cap = shade(s.wall, 1.08f);
        // Outer faces continue the walls; inner faces and the cap close the low wall.
        walls(m, {-w, h, -d}, {w, top, d}, s.wall, 1.0f);
        // Only x and z of these corners are used; the heights come from h and top. Both lists run
        // in the same order, so in[i] and out[i] bound the same strip of cap.
        const glm::vec3 in[4] = {{-w + t, 0, -d + t}, {w - t, 0, -d + t}, {w - t, 0, d - t}, {-w + t, 0, d - t}};
        const glm::vec3 out[4] = {{-w, 0, -d}, {w, 0, -d}, {w, 0, d}, {-w, 0, d}};
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 a = in[i], b = in[(i + 1) % 4];
            const glm::vec3 mid = (a + b) * 0.5f;
            // The negated midpoint of the inner edge points towards the middle of the roof, the
            // side this face is seen from.
            if (s.innerParapet)
                polygon(m, {{a.x, h, a.z}, {b.x, h, b.z}, {b.x, top, b.z}, {a.x, top, a.z}},
                        {shade(inner, 0.8f), shade(inner, 0.8f), inner, inner}, glm::vec3(-mid.x, 0, -mid.z));
            const glm::vec3 oa = out[i], ob = out[(i + 1) % 4];
            flat(m, {{oa.x, top, oa.z}, {ob.x, top, ob.z}, {b.x, top, b.z}, {a.x, top, a.z}}, cap, {0, 1, 0});
        }
    }
    // The hut takes 2.8 m each way and stands 0.4 m in from the +x and +z walls, clear of the 0.22
    // m parapet. Smaller roofs go without.
    if (s.stairHut && s.width > 5 && s.depth > 5) {
        const glm::vec3 mn{w - 3.2f, h, d - 3.2f}, mx{w - 0.4f, h + 2.5f, d - 0.4f};
        boxInto(m, mn, mx, shade(s.wall, 0.95f), 0.8f, false);
        // Its door faces the roof.
        flat(m,
             {{mn.x + 0.9f, h, mn.z - 0.02f},
              {mn.x + 1.9f, h, mn.z - 0.02f},
              {mn.x + 1.9f, h + 2.0f, mn.z - 0.02f},
              {mn.x + 0.9f, h + 2.0f, mn.z - 0.02f}},
             {92, 64, 44, 255}, {0, 0, -1});
    }
    if (s.windows) {
        const glm::u8vec4 glass{52, 58, 70, 255};
        const glm::u8vec4 shutter = shade(s.wall, 0.55f);
        const float floorH = 3.0f;
        for (int side = 0; side < 4; ++side) {
            const bool alongX = side % 2 == 0;
            const float span = alongX ? s.width : s.depth;
            // Columns are about 2.8 m apart or more, then stretched to fill the wall: a span of 8
            // gives 2 columns, 4 m apart, centred at -2 and 2.
            const int cols = std::max(1, static_cast<int>(span / 2.8f));
            const float step = span / static_cast<float>(cols);
            const float sign = side < 2 ? -1.0f : 1.0f;
            const glm::vec3 n = alongX ? glm::vec3(0, 0, sign) : glm::vec3(sign, 0, 0);
            // Panes sit 3 cm outside the wall so that the two surfaces don't flicker through each
            // other.
            const float off = (alongX ? d : w) + 0.03f;
            // A row is added only if it ends below the roof line: a height of 10 gives rows at
            // 1.1, 4.1 and 7.1.
            for (float y = 1.1f; y + 1.4f < h - 0.3f; y += floorH)
                for (int c = 0; c < cols; ++c) {
                    const float u = -span * 0.5f + step * (static_cast<float>(c) + 0.5f);
                    auto p = [&](float du, float dy) {
                        return alongX ? glm::vec3(u + du, y + dy, sign * off) : glm::vec3(sign * off, y + dy, u + du);
                    };
                    // A fixed pattern instead of random numbers, closing every fifth window along
                    // a row. On side 2, the first window of the lowest row gives 0 + 3 + 2 = 5, so
                    // it is shuttered.
                    const bool closed = ((c * 7 + static_cast<int>(y) * 3 + side) % 5) == 0;
                    flat(m, {p(-0.5f, 0), p(0.5f, 0), p(0.5f, 1.35f), p(-0.5f, 1.35f)}, closed ? shutter : glass, n);
                }
        }
    }
    return m;
}

Mesh waterTank(glm::u8vec4 color, bool simple) {
    Mesh m;
    m.name = "WaterTank";
    if (simple) {
        cylinderInto(m, {0, 0.5f, 0}, 0.62f, 1.08f, 7, color, 0.6f, false);
        cylinderInto(m, {0, 1.58f, 0}, 0.6f, 0.16f, 7, color, 0.22f, true);
        return m;
    }
    const glm::u8vec4 frame{96, 90, 84, 255};
    // The legs end at 0.55, inside the slab that starts at 0.5, so no gap shows.
    for (float x : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f}) rod(m, {x, 0, z}, {x, 0.55f, z}, 0.08f, frame);
    boxInto(m, {-0.62f, 0.5f, -0.62f}, {0.62f, 0.58f, 0.62f}, frame);
    cylinderInto(m, {0, 0.58f, 0}, 0.62f, 1.0f, 12, color, 0.6f, false);
    for (float y : {0.82f, 1.2f}) cylinderInto(m, {0, y, 0}, 0.64f, 0.06f, 12, shade(color, 1.2f), 0.64f, false);
    cylinderInto(m, {0, 1.58f, 0}, 0.6f, 0.16f, 12, color, 0.22f, true);
    return m;
}

Mesh minaret(float height, glm::u8vec4 color) {
    Mesh m;
    m.name = "Minaret";
    const float h = std::max(height, 4.0f);
    const glm::u8vec4 trim = shade(color, 0.82f);
    boxInto(m, {-1.5f, 0, -1.5f}, {1.5f, h * 0.14f, 1.5f}, color, 0.7f, false);
    cylinderInto(m, {0, h * 0.14f, 0}, 1.15f, h * 0.66f, 12, color, 0.85f, false);
    for (float at : {0.45f, 0.8f}) {
        cylinderInto(m, {0, h * at, 0}, 1.05f, 0.25f, 12, trim, 1.6f, false);
        cylinderInto(m, {0, h * at + 0.25f, 0}, 1.6f, 0.55f, 12, color, 1.6f, true);
    }
    cylinderInto(m, {0, h * 0.8f + 0.8f, 0}, 0.8f, h * 0.08f, 12, color, 0.75f, false);
    // The balcony's 0.25 and 0.55 parts end 0.8 above h * 0.8, where the upper drum starts; the
    // dome is centred on that drum's top. At the default 26 this is 23.68, and the spike ends at
    // 25.98.
    const float domeY = h * 0.88f + 0.8f;
    sphereInto(m, {0, domeY, 0}, {0.95f, 1.1f, 0.95f}, 6, 12, color, trim);
    cylinderInto(m, {0, domeY + 1.0f, 0}, 0.12f, 1.3f, 6, {200, 170, 90, 255}, 0.02f, false);
    return m;
}

Mesh tree(float height, glm::u8vec4 leaves, std::uint32_t seed, bool simple) {
    Mesh m;
    m.name = "Tree";
    const float h = std::max(height, 1.0f);
    cylinderInto(m, {0, 0, 0}, h * 0.04f, h * 0.5f, 6, {96, 72, 52, 255}, h * 0.025f, false);
    // The offset keeps seed 0 from giving a zero state, which the xor shifts would never leave.
    std::uint32_t x = seed * 2654435761u + 12345u;
    auto rnd = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<float>(x % 10000) / 10000.0f;
    };
    if (simple) {
        const float r = h * 0.32f;
        sphereInto(m, {0, h * 0.64f, 0}, {r, r * 0.85f, r}, 3, 5, leaves, shade(leaves, 0.6f));
        return m;
    }
    for (int i = 0; i < 3; ++i) {
        // Braces fix the order of the three draws; parentheses would leave it to the compiler, and
        // a seed could then give different trees. Even the highest, largest lump stays below h:
        // 0.72 + 0.30 * 0.85 = 0.975.
        const glm::vec3 c{(rnd() - 0.5f) * h * 0.3f, h * (0.58f + 0.14f * rnd()), (rnd() - 0.5f) * h * 0.3f};
        const float r = h * (0.22f + 0.08f * rnd());
        sphereInto(m, c, {r, r * 0.85f, r}, 4, 7, shade(leaves, 1.0f + 0.2f * rnd()), shade(leaves, 0.6f));
    }
    return m;
}

}  // namespace sky::scenery
