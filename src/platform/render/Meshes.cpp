#include "platform/render/Meshes.h"

#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include <glm/gtc/constants.hpp>

namespace sky {

namespace {

constexpr float kTau = glm::two_pi<float>();

glm::u8vec4 shade(glm::u8vec4 c, float f) {
    return {static_cast<std::uint8_t>(std::clamp(c.r * f, 0.0f, 255.0f)),
            static_cast<std::uint8_t>(std::clamp(c.g * f, 0.0f, 255.0f)),
            static_cast<std::uint8_t>(std::clamp(c.b * f, 0.0f, 255.0f)), c.a};
}

/// A triangle of existing vertices, wound so that its front faces `outward`.
void orientedTriangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& outward) {
    const glm::vec3 n =
        glm::cross(m.vertices[b].position - m.vertices[a].position, m.vertices[c].position - m.vertices[a].position);
    if (glm::dot(n, outward) >= 0)
        m.triangle(a, b, c);
    else
        m.triangle(a, c, b);
}

/// A flat convex polygon (points in order around it) facing `outward`, per-point colours.
void polygon(Mesh& m, std::initializer_list<glm::vec3> points, std::initializer_list<glm::u8vec4> colors,
             const glm::vec3& outward) {
    const glm::vec3 n = glm::normalize(outward);
    const std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    auto c = colors.begin();
    int i = 0;
    for (const glm::vec3& p : points) {
        Vertex v;
        v.position = p;
        v.normal = n;
        v.uv = {(i == 1 || i == 2) ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f};
        v.color = *c;
        if (c + 1 != colors.end()) ++c;
        m.vertex(v);
        ++i;
    }
    for (std::uint32_t k = 1; k + 1 < points.size(); ++k) orientedTriangle(m, first, first + k, first + k + 1, n);
}

void flat(Mesh& m, std::initializer_list<glm::vec3> points, glm::u8vec4 color, const glm::vec3& outward) {
    polygon(m, points, {color}, outward);
}

/// A box between two points, `thickness` across: spars, legs, rods.
void rod(Mesh& m, const glm::vec3& a, const glm::vec3& b, float thickness, glm::u8vec4 color) {
    const glm::vec3 axis = b - a;
    const float len = glm::length(axis);
    if (len <= 0) return;
    const glm::vec3 d = axis / len;
    const glm::vec3 helper = std::abs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 s = glm::normalize(glm::cross(d, helper)) * (thickness * 0.5f);
    const glm::vec3 t = glm::normalize(glm::cross(d, s)) * (thickness * 0.5f);
    const glm::vec3 mid = (a + b) * 0.5f;
    for (int side = 0; side < 4; ++side) {
        const glm::vec3 u = side == 0 ? s : side == 1 ? t : side == 2 ? -s : -t;
        const glm::vec3 w = side == 0 ? t : side == 1 ? -s : side == 2 ? -t : s;
        flat(m, {a + u + w, b + u + w, b + u - w, a + u - w}, color, u);
    }
    flat(m, {a + s + t, a - s + t, a - s - t, a + s - t}, color, a - mid);
    flat(m, {b + s + t, b - s + t, b - s - t, b + s - t}, color, b - mid);
}

/// Walls of an upright box from y0 to y1, darker at the foot (light bounces less near the ground).
void walls(Mesh& m, glm::vec3 mn, glm::vec3 mx, glm::u8vec4 color, float footShade) {
    const glm::u8vec4 lo = shade(color, footShade);
    const glm::vec3 corners[4] = {{mn.x, 0, mn.z}, {mx.x, 0, mn.z}, {mx.x, 0, mx.z}, {mn.x, 0, mx.z}};
    const glm::vec3 centre = (mn + mx) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        glm::vec3 a = corners[i], b = corners[(i + 1) % 4];
        const glm::vec3 out = glm::vec3((a.x + b.x) * 0.5f - centre.x, 0, (a.z + b.z) * 0.5f - centre.z);
        polygon(m, {{a.x, mn.y, a.z}, {b.x, mn.y, b.z}, {b.x, mx.y, b.z}, {a.x, mx.y, a.z}}, {lo, lo, color, color},
                out);
    }
}

void boxInto(Mesh& m, glm::vec3 mn, glm::vec3 mx, glm::u8vec4 color, float footShade = 1, bool bottom = true) {
    walls(m, mn, mx, color, footShade);
    flat(m, {{mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}}, color, {0, 1, 0});
    if (bottom)
        flat(m, {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mn.y, mx.z}, {mn.x, mn.y, mx.z}}, color, {0, -1, 0});
}

void cylinderInto(Mesh& m, glm::vec3 base, float radius, float height, int segments, glm::u8vec4 color,
                  float topRadius, bool caps) {
    segments = std::max(segments, 3);
    if (topRadius < 0) topRadius = radius;
    const float slope = (radius - topRadius) / std::max(height, 1e-4f);
    const std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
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
        if (topRadius > 0) orientedTriangle(m, b0, t1, t0, out);
    }
    if (!caps) return;
    for (int end = 0; end < 2; ++end) {
        const float r = end == 0 ? radius : topRadius;
        if (r <= 0) continue;
        const float y = end == 0 ? 0 : height;
        const glm::vec3 n{0, end == 0 ? -1.0f : 1.0f, 0};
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
        const float t = 0.5f - 0.5f * std::cos(phi);
        const glm::u8vec4 c = glm::u8vec4(glm::mix(glm::vec4(color), glm::vec4(bottomColor), t));
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float theta = u * kTau;
            const glm::vec3 d{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            m.vertex({centre + d * radii, glm::normalize(d / radii), {u, v}, c});
        }
    }
    const std::uint32_t row = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = first + r * row + s, b = a + 1, c = a + row, d = c + 1;
            const glm::vec3 out = m.vertices[a].position + m.vertices[d].position - 2.0f * centre;
            if (r > 0) orientedTriangle(m, a, b, d, out);
            if (r < rings - 1) orientedTriangle(m, a, d, c, out);
        }
}

}  // namespace

namespace meshes {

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

Mesh kite(KiteShape shape) {
    Mesh m;
    const glm::u8vec4 white = kWhite;
    const glm::u8vec4 bamboo{150, 112, 70, 255};
    const glm::vec3 face{0, 0, -1};  // the side the flyer sees
    const float lift = -0.004f;      // patches sit just in front of the sail

    // The bow spar bends the side tips back a little, away from the flyer.
    struct Outline {
        glm::vec3 top, right, bottom, left;
    };
    Outline o;
    switch (shape) {
        case KiteShape::Fighter: o = {{0, 0.56f, 0}, {0.52f, 0.02f, 0.07f}, {0, -0.5f, 0}, {-0.52f, 0.02f, 0.07f}}; break;
        case KiteShape::Ribbon: o = {{0, 0.6f, 0}, {0.46f, 0.04f, 0.06f}, {0, -0.52f, 0}, {-0.46f, 0.04f, 0.06f}}; break;
        case KiteShape::Wide: o = {{0, 0.44f, 0}, {0.64f, 0, 0.08f}, {0, -0.4f, 0}, {-0.64f, 0, 0.08f}}; break;
    }
    const glm::vec3 centre{0, 0, 0};

    // Sail.
    m.beginSubmesh();
    m.name = shape == KiteShape::Fighter ? "Kite/Fighter" : shape == KiteShape::Ribbon ? "Kite/Ribbon" : "Kite/Wide";
    if (shape == KiteShape::Ribbon) {
        // Left half in the sail colour; the right half is an accent.
        flat(m, {o.top, centre, o.left}, white, face);
        flat(m, {centre, o.bottom, o.left}, white, face);
    } else {
        flat(m, {o.top, o.right, centre}, white, face);
        flat(m, {o.right, o.bottom, centre}, white, face);
        flat(m, {o.bottom, o.left, centre}, white, face);
        flat(m, {o.left, o.top, centre}, white, face);
    }

    // Accent.
    m.beginSubmesh();
    const glm::vec3 l{0, 0, lift};
    if (shape == KiteShape::Ribbon) {
        flat(m, {o.top, o.right, centre}, white, face);
        flat(m, {o.right, o.bottom, centre}, white, face);
        // A long ribbon tail that ripples as it hangs.
        const int pieces = 14;
        const float length = 1.7f, width = 0.07f;
        for (int i = 0; i < pieces; ++i) {
            const float t0 = static_cast<float>(i) / pieces, t1 = static_cast<float>(i + 1) / pieces;
            auto at = [&](float t) {
                return o.bottom + glm::vec3(0.1f * std::sin(t * kTau * 1.3f) * t, -length * t, 0.05f * t);
            };
            const float w0 = width * (1 - 0.5f * t0), w1 = width * (1 - 0.5f * t1);
            const glm::vec3 a = at(t0), b = at(t1);
            flat(m, {a + glm::vec3(-w0, 0, 0), a + glm::vec3(w0, 0, 0), b + glm::vec3(w1, 0, 0), b + glm::vec3(-w1, 0, 0)},
                 white, face);
        }
    } else if (shape == KiteShape::Fighter) {
        // A border along every edge and the small tail flap under the bottom tip.
        const glm::vec3 pts[4] = {o.top, o.right, o.bottom, o.left};
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 a = pts[i], b = pts[(i + 1) % 4];
            const glm::vec3 ia = a + (centre - a) * 0.14f, ib = b + (centre - b) * 0.14f;
            flat(m, {a + l, b + l, ib + l, ia + l}, white, face);
        }
        flat(m, {o.bottom + glm::vec3(0, 0.04f, lift), o.bottom + glm::vec3(0.14f, -0.16f, lift),
                 o.bottom + glm::vec3(-0.14f, -0.16f, lift)},
             white, face);
        // A moon on the upper half, the fighter's mark.
        const glm::vec3 mc{0, 0.22f, lift * 2};
        const int n = 16;
        for (int i = 0; i < n; ++i) {
            const float a0 = kTau * i / n, a1 = kTau * (i + 1) / n;
            flat(m, {mc, mc + glm::vec3(std::cos(a0), std::sin(a0), 0) * 0.1f, mc + glm::vec3(std::cos(a1), std::sin(a1), 0) * 0.1f},
                 white, face);
        }
    } else {
        // A centre patch and a tassel from each side tip.
        const float s = 0.45f;
        flat(m, {o.top * s + l, o.right * s + l, o.bottom * s + l, o.left * s + l}, white, face);
        for (const glm::vec3& tip : {o.left, o.right})
            for (int k = -1; k <= 1; k += 2) {
                const glm::vec3 a = tip + glm::vec3(0.015f * k, 0, 0), b = tip + glm::vec3(0.05f * k, -0.34f, 0.02f);
                flat(m, {a + l, a + glm::vec3(0.03f, 0, 0) + l, b + glm::vec3(0.03f, 0, 0) + l, b + l}, white, face);
            }
        flat(m, {o.bottom + l, o.bottom + glm::vec3(0.1f, -0.14f, 0) + l, o.bottom + glm::vec3(-0.1f, -0.14f, 0) + l},
             white, face);
    }

    // Spars: the spine from top to bottom and the bow arching across, on the flyer's side.
    m.beginSubmesh();
    const glm::vec3 sp{0, 0, -0.012f};
    rod(m, o.top + sp, o.bottom + sp, 0.02f, bamboo);
    const int bowPieces = 10;
    const float rise = 0.14f;
    for (int i = 0; i < bowPieces; ++i) {
        auto at = [&](int k) {
            const float t = static_cast<float>(k) / bowPieces;
            glm::vec3 p = glm::mix(o.left, o.right, t);
            p.y += rise * 4 * t * (1 - t);
            p.z = glm::mix(o.left.z, 0.0f, 4 * t * (1 - t));
            return p + sp;
        };
        rod(m, at(i), at(i + 1), 0.016f, bamboo);
    }
    return m;
}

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
        const glm::vec3 in[4] = {{-w + t, 0, -d + t}, {w - t, 0, -d + t}, {w - t, 0, d - t}, {-w + t, 0, d - t}};
        const glm::vec3 out[4] = {{-w, 0, -d}, {w, 0, -d}, {w, 0, d}, {-w, 0, d}};
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 a = in[i], b = in[(i + 1) % 4];
            const glm::vec3 mid = (a + b) * 0.5f;
            if (s.innerParapet)
                polygon(m, {{a.x, h, a.z}, {b.x, h, b.z}, {b.x, top, b.z}, {a.x, top, a.z}}, {shade(inner, 0.8f), shade(inner, 0.8f), inner, inner},
                    glm::vec3(-mid.x, 0, -mid.z));
            const glm::vec3 oa = out[i], ob = out[(i + 1) % 4];
            flat(m, {{oa.x, top, oa.z}, {ob.x, top, ob.z}, {b.x, top, b.z}, {a.x, top, a.z}}, cap, {0, 1, 0});
        }
    }
    if (s.stairHut && s.width > 5 && s.depth > 5) {
        const glm::vec3 mn{w - 3.2f, h, d - 3.2f}, mx{w - 0.4f, h + 2.5f, d - 0.4f};
        boxInto(m, mn, mx, shade(s.wall, 0.95f), 0.8f, false);
        // Its door faces the roof.
        flat(m, {{mn.x + 0.9f, h, mn.z - 0.02f}, {mn.x + 1.9f, h, mn.z - 0.02f}, {mn.x + 1.9f, h + 2.0f, mn.z - 0.02f},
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
            const int cols = std::max(1, static_cast<int>(span / 2.8f));
            const float step = span / static_cast<float>(cols);
            const float sign = side < 2 ? -1.0f : 1.0f;
            const glm::vec3 n = alongX ? glm::vec3(0, 0, sign) : glm::vec3(sign, 0, 0);
            const float off = (alongX ? d : w) + 0.03f;
            for (float y = 1.1f; y + 1.4f < h - 0.3f; y += floorH)
                for (int c = 0; c < cols; ++c) {
                    const float u = -span * 0.5f + step * (static_cast<float>(c) + 0.5f);
                    auto p = [&](float du, float dy) {
                        return alongX ? glm::vec3(u + du, y + dy, sign * off) : glm::vec3(sign * off, y + dy, u + du);
                    };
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
        const glm::vec3 c{(rnd() - 0.5f) * h * 0.3f, h * (0.58f + 0.14f * rnd()), (rnd() - 0.5f) * h * 0.3f};
        const float r = h * (0.22f + 0.08f * rnd());
        sphereInto(m, c, {r, r * 0.85f, r}, 4, 7, shade(leaves, 1.0f + 0.2f * rnd()), shade(leaves, 0.6f));
    }
    return m;
}

}  // namespace meshes

namespace {

struct Library {
    std::mutex mutex;
    std::map<std::string, MeshPtr> made;
    std::map<std::string, std::function<Mesh()>> recipes{
        {"Quad", [] { return meshes::quad(); }},
        {"Box", [] { return meshes::box(); }},
        {"Cylinder", [] { return meshes::cylinder(); }},
        {"Cone", [] { return meshes::cone(); }},
        {"Sphere", [] { return meshes::sphere(); }},
        {"Kite/Fighter", [] { return meshes::kite(KiteShape::Fighter); }},
        {"Kite/Ribbon", [] { return meshes::kite(KiteShape::Ribbon); }},
        {"Kite/Wide", [] { return meshes::kite(KiteShape::Wide); }},
        {"Rooftop", [] { return meshes::rooftop({}); }},
        {"WaterTank", [] { return meshes::waterTank(); }},
        {"Minaret", [] { return meshes::minaret(); }},
        {"Tree", [] { return meshes::tree(); }},
    };
};

Library& library() {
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
    auto mesh = std::make_shared<Mesh>(r->second());
    mesh->name = name;
    lib.made[name] = mesh;
    return mesh;
}

void MeshLibrary::add(const std::string& name, MeshPtr mesh) {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    lib.made[name] = std::move(mesh);
}

std::vector<std::string> MeshLibrary::names() {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    std::vector<std::string> out;
    for (const auto& [n, r] : lib.recipes) out.push_back(n);
    for (const auto& [n, m] : lib.made)
        if (!lib.recipes.count(n)) out.push_back(n);
    return out;
}

}  // namespace sky
