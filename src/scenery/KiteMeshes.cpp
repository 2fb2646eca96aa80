#include "scenery/KiteMeshes.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/render/Meshes.h"

namespace sky::scenery {

namespace {

constexpr float kTau = glm::two_pi<float>();

using meshes::flat;
using meshes::kWhite;
using meshes::rod;

// The kites are there for every scene file that names them, whichever scene comes first.
const bool kRegistered = MeshLibrary::addRecipe("Kite/Fighter", [] { return kite(KiteShape::Fighter); }) &&
                         MeshLibrary::addRecipe("Kite/Ribbon", [] { return kite(KiteShape::Ribbon); }) &&
                         MeshLibrary::addRecipe("Kite/Wide", [] { return kite(KiteShape::Wide); }) &&
                         MeshLibrary::addRecipe("Kite/Quarters", [] { return kite(KiteShape::Quarters); }) &&
                         MeshLibrary::addRecipe("Kite/Arrow", [] { return kite(KiteShape::Arrow); });

const char* shapeName(KiteShape shape) {
    switch (shape) {
        case KiteShape::Fighter:
            return "Kite/Fighter";
        case KiteShape::Ribbon:
            return "Kite/Ribbon";
        case KiteShape::Wide:
            return "Kite/Wide";
        case KiteShape::Quarters:
            return "Kite/Quarters";
        case KiteShape::Arrow:
            return "Kite/Arrow";
    }
    return "Kite";
}

/// A streamer hanging from `from`: a strip that narrows and ripples as it falls, `length` metres long.
void streamer(Mesh& m, glm::vec3 from, float length, float width, float sway, glm::u8vec4 color, glm::vec3 face) {
    const int pieces = 12;
    auto at = [&](float t) { return from + glm::vec3(sway * std::sin(t * kTau * 1.1f) * t, -length * t, 0.05f * t); };
    for (int i = 0; i < pieces; ++i) {
        const float t0 = static_cast<float>(i) / pieces, t1 = static_cast<float>(i + 1) / pieces;
        const float w0 = width * (1 - 0.6f * t0), w1 = width * (1 - 0.6f * t1);
        const glm::vec3 a = at(t0), b = at(t1);
        flat(m, {a + glm::vec3(-w0, 0, 0), a + glm::vec3(w0, 0, 0), b + glm::vec3(w1, 0, 0), b + glm::vec3(-w1, 0, 0)},
             color, face);
    }
}

}  // namespace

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
        case KiteShape::Fighter:
            o = {{0, 0.56f, 0}, {0.52f, 0.02f, 0.07f}, {0, -0.5f, 0}, {-0.52f, 0.02f, 0.07f}};
            break;
        case KiteShape::Ribbon:
            o = {{0, 0.6f, 0}, {0.46f, 0.04f, 0.06f}, {0, -0.52f, 0}, {-0.46f, 0.04f, 0.06f}};
            break;
        case KiteShape::Wide:
            o = {{0, 0.44f, 0}, {0.64f, 0, 0.08f}, {0, -0.4f, 0}, {-0.64f, 0, 0.08f}};
            break;
        case KiteShape::Quarters:
            o = {{0, 0.52f, 0}, {0.52f, 0.06f, 0.07f}, {0, -0.52f, 0}, {-0.52f, 0.06f, 0.07f}};
            break;
        case KiteShape::Arrow:
            o = {{0, 0.72f, 0}, {0.36f, 0.12f, 0.05f}, {0, -0.44f, 0}, {-0.36f, 0.12f, 0.05f}};
            break;
    }
    const glm::vec3 centre{0, 0, 0};

    // Sail.
    m.beginSubmesh();
    m.name = shapeName(shape);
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
            flat(m,
                 {a + glm::vec3(-w0, 0, 0), a + glm::vec3(w0, 0, 0), b + glm::vec3(w1, 0, 0), b + glm::vec3(-w1, 0, 0)},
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
        flat(m,
             {o.bottom + glm::vec3(0, 0.04f, lift), o.bottom + glm::vec3(0.14f, -0.16f, lift),
              o.bottom + glm::vec3(-0.14f, -0.16f, lift)},
             white, face);
        // A moon on the upper half, the fighter's mark.
        const glm::vec3 mc{0, 0.22f, lift * 2};
        const int n = 16;
        for (int i = 0; i < n; ++i) {
            const float a0 = kTau * i / n, a1 = kTau * (i + 1) / n;
            flat(m,
                 {mc, mc + glm::vec3(std::cos(a0), std::sin(a0), 0) * 0.1f,
                  mc + glm::vec3(std::cos(a1), std::sin(a1), 0) * 0.1f},
                 white, face);
        }
    } else if (shape == KiteShape::Quarters) {
        // The upper-left and lower-right quarters in the accent, and a fan of three flaps under the tip.
        flat(m, {o.left + l, o.top + l, centre + l}, white, face);
        flat(m, {o.right + l, o.bottom + l, centre + l}, white, face);
        for (int k = -1; k <= 1; ++k) {
            const glm::vec3 tip = o.bottom + glm::vec3(0.13f * k, -0.2f + 0.04f * std::abs(k), 0.01f);
            flat(m,
                 {o.bottom + glm::vec3(0, 0.03f, lift), tip + glm::vec3(0.05f, 0, lift),
                  tip + glm::vec3(-0.05f, 0, lift)},
                 white, face);
        }
    } else if (shape == KiteShape::Arrow) {
        // A chevron band across the middle, pointing up, and two streamers from the bottom tip.
        const float band = 0.12f;
        const glm::vec3 lo{0, 0.18f, 0}, hi{0, 0.18f + band * 2, 0};
        const glm::vec3 leftLo = glm::mix(o.left, o.bottom, 0.25f), rightLo = glm::mix(o.right, o.bottom, 0.25f);
        const glm::vec3 leftHi = glm::mix(o.left, o.top, 0.22f), rightHi = glm::mix(o.right, o.top, 0.22f);
        flat(m, {leftHi + l, hi + l, lo + l, leftLo + l}, white, face);
        flat(m, {hi + l, rightHi + l, rightLo + l, lo + l}, white, face);
        for (int k = -1; k <= 1; k += 2)
            streamer(m, o.bottom + glm::vec3(0.03f * k, 0, lift), 1.1f, 0.035f, 0.08f * k, white, face);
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

}  // namespace sky::scenery
