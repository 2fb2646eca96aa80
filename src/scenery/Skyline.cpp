#include "scenery/Skyline.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "platform/data/Describe.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Meshes.h"
#include "scenery/CityMeshes.h"

namespace sky {

namespace {

/// A small fast generator of its own, so that a city looks the same for a seed whatever else draws numbers.
class CityRandom {
public:
    explicit CityRandom(std::uint32_t seed) : s_(seed * 747796405u + 2891336453u) {}
    float next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_ & 0xFFFFFF) / static_cast<float>(0x1000000);
    }
    float range(float a, float b) { return a + (b - a) * next(); }
    bool chance(float p) { return next() < p; }

private:
    std::uint32_t s_;
};

glm::u8vec4 tinted(glm::u8vec4 c, const glm::vec4& tint) {
    const glm::vec3 t = glm::clamp(glm::vec3(tint), 0.0f, 1.0f);
    return glm::u8vec4(glm::vec3(c) * t + 0.5f, c.a);
}

glm::u8vec4 toBytes(const glm::vec4& c) {
    return glm::u8vec4(glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

// Sizes a scene file may give a city: beyond them a city is no longer a backdrop but a way to exhaust the game.
constexpr double kMaxExtent = 100000;  // metres from the city's origin
constexpr double kMaxHeight = 1000;    // metres, the tallest building
constexpr double kMinLotSize = 3;      // metres

void Skyline::describe(Describe<Skyline>& d) {
    d.inherit<MeshRenderer>()
        .field("seed", &Skyline::seed)
        .field("areaMin", &Skyline::areaMin, -kMaxExtent, kMaxExtent)
        .field("areaMax", &Skyline::areaMax, -kMaxExtent, kMaxExtent)
        .field("lotSize", &Skyline::lotSize, kMinLotSize, kMaxExtent)
        .field("minHeight", &Skyline::minHeight, 0, kMaxHeight)
        .field("maxHeight", &Skyline::maxHeight, 0, kMaxHeight)
        .field("treeChance", &Skyline::treeChance, 0, 1)
        .field("tankChance", &Skyline::tankChance, 0, 1)
        .field("minaretChance", &Skyline::minaretChance, 0, 1)
        .field("groundColor", &Skyline::groundColor)
        .field("wallTint", &Skyline::wallTint);
}
SKY_COMPONENT(Skyline);

float Skyline::roofHeightAt(glm::vec2 xz) const {
    for (const Roof& r : roofs_)
        if (xz.x >= r.min.x && xz.x <= r.max.x && xz.y >= r.min.y && xz.y <= r.max.y) return r.height;
    return 0;
}

void Skyline::created() {
    // Only the roofs' plan is made now; the mesh waits for the first frame that draws it.
    build(false);
    built_ = false;
}

const MeshPtr& Skyline::drawnMesh() {
    if (!built_) build(true);
    return mesh;
}

void Skyline::build(bool withMeshes) {
    built_ = withMeshes;
    static const glm::u8vec4 walls[] = {
        {226, 200, 160, 255}, {236, 222, 196, 255}, {214, 168, 128, 255}, {232, 186, 150, 255},
        {198, 204, 196, 255}, {222, 206, 170, 255}, {240, 232, 214, 255}, {206, 150, 120, 255},
        {190, 200, 214, 255}, {226, 190, 120, 255}, {216, 214, 204, 255}, {200, 120, 96, 255},
    };
    static const glm::u8vec4 roofs[] = {
        {168, 160, 150, 255}, {150, 140, 132, 255}, {176, 150, 128, 255}, {140, 142, 140, 255}};
    static const glm::u8vec4 tanks[] = {{36, 38, 42, 255}, {40, 44, 48, 255}, {196, 188, 170, 255}, {70, 96, 140, 255}};
    CityRandom rnd(static_cast<std::uint32_t>(seed));
    // Without meshes the same numbers are drawn in the same order, so the plan matches the mesh built later.
    auto city = withMeshes ? std::make_shared<Mesh>() : nullptr;
    if (city) city->name = "Skyline";
    roofs_.clear();

    const bool finite = std::isfinite(areaMin.x) && std::isfinite(areaMin.y) && std::isfinite(areaMax.x) &&
                        std::isfinite(areaMax.y) && std::isfinite(lotSize) && std::isfinite(areaMax.x - areaMin.x) &&
                        std::isfinite(areaMax.y - areaMin.y);
    if (!finite && !withMeshes)
        logError(sceneObject().path() + ": Skyline area and lot size must be numbers; the city is left empty");
    const glm::vec2 lo = finite ? glm::min(areaMin, areaMax) : glm::vec2(0);
    glm::vec2 hi = finite ? glm::max(areaMin, areaMax) : glm::vec2(0);
    const float lot = std::max(lotSize, static_cast<float>(kMinLotSize));
    // A city beyond this many lots would take minutes to build and more memory than the game has.
    constexpr double kMaxLots = 40000;
    const double wanted = static_cast<double>(hi.x - lo.x) / lot * static_cast<double>(hi.y - lo.y) / lot;
    if (wanted > kMaxLots) {
        const float keep = static_cast<float>(std::sqrt(kMaxLots / wanted));
        hi = lo + (hi - lo) * keep;
        if (!withMeshes)
            logError(sceneObject().path() + ": Skyline of " + std::to_string(static_cast<long long>(wanted)) +
                     " lots is too large; building the nearest " + std::to_string(static_cast<long long>(kMaxLots)));
    }
    // The streets: one ground plane under the whole city.
    if (city) {
        Mesh ground = meshes::quad({hi.x - lo.x + 400, hi.y - lo.y + 400}, toBytes(groundColor));
        const glm::mat4 flat = glm::translate(glm::mat4(1), glm::vec3((lo.x + hi.x) * 0.5f, 0, (lo.y + hi.y) * 0.5f)) *
                               glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(1, 0, 0));
        city->append(ground, flat);
    }
    // Heights set in code are held to what a file may give (a tower a kilometre tall at most).
    const auto height = [](float h) {
        return std::isfinite(h) ? std::clamp(h, 0.0f, static_cast<float>(kMaxHeight)) : 0.0f;
    };
    const float lowest = std::min(height(minHeight), height(maxHeight));
    const float highest = std::max(height(minHeight), height(maxHeight));
    const int cols = std::max(1, static_cast<int>((hi.x - lo.x) / lot));
    const int rows = std::max(1, static_cast<int>((hi.y - lo.y) / lot));
    // Blocks of lots go into submeshes of their own, so that the renderer can skip those out of view.
    constexpr int kTileLots = 5;
    const int tileCols = (cols + kTileLots - 1) / kTileLots;
    std::vector<Mesh> tiles(withMeshes ? static_cast<std::size_t>(tileCols * ((rows + kTileLots - 1) / kTileLots)) : 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Mesh* tile =
                withMeshes ? &tiles[static_cast<std::size_t>((r / kTileLots) * tileCols + c / kTileLots)] : nullptr;
            // Every fourth row and column is a wider street.
            const glm::vec2 cell{lo.x + (static_cast<float>(c) + 0.5f) * lot,
                                 lo.y + (static_cast<float>(r) + 0.5f) * lot};
            const float street = (c % 4 == 0 || r % 4 == 0) ? 0.72f : 0.92f;
            const glm::vec3 at{cell.x + rnd.range(-0.3f, 0.3f), 0, cell.y + rnd.range(-0.3f, 0.3f)};
            if (rnd.chance(treeChance)) {
                for (int t = 0; t < 2; ++t) {
                    const glm::u8vec4 leaf{static_cast<std::uint8_t>(rnd.range(70, 100)),
                                           static_cast<std::uint8_t>(rnd.range(110, 140)),
                                           static_cast<std::uint8_t>(rnd.range(50, 70)), 255};
                    const float far = (cell.y - lo.y) / std::max(hi.y - lo.y, 1.0f);
                    const float size = rnd.range(5, 9);
                    const glm::vec3 offset = glm::vec3(rnd.range(-3, 3), 0, rnd.range(-3, 3));
                    if (tile)
                        tile->append(
                            scenery::tree(size, leaf, static_cast<std::uint32_t>(r * 131 + c * 7 + t), far > 0.3f),
                            glm::translate(glm::mat4(1), at + offset));
                }
                continue;
            }
            RooftopStyle s;
            s.width = lot * street * rnd.range(0.8f, 1.0f);
            s.depth = lot * street * rnd.range(0.8f, 1.0f);
            // Older, lower houses near; a few taller blocks stand out further away.
            const float far = (cell.y - lo.y) / std::max(hi.y - lo.y, 1.0f);
            s.height = rnd.range(lowest, glm::mix(lowest + 5, highest, 0.4f + 0.6f * far));
            if (rnd.chance(0.08f)) s.height = std::min(s.height * 1.5f, highest * 1.4f);
            // The first rows stay low, so that the flyer's roof looks out over the city.
            if (far < 0.08f) s.height = std::min(s.height, lowest + 4);
            s.height = std::round(s.height / 3.0f) * 3.0f + 0.6f;
            s.wall = tinted(walls[static_cast<int>(rnd.next() * 12) % 12], wallTint);
            s.roof = tinted(roofs[static_cast<int>(rnd.next() * 4) % 4], wallTint);
            s.parapet = rnd.range(0.6f, 1.1f);
            s.stairHut = rnd.chance(0.6f);
            const bool distant = far > 0.45f;
            if (distant) {
                s.parapet = 0;
                s.stairHut = false;
            }
            // Far away small details would only shimmer and cost triangles.
            s.windows = far < 0.22f;
            s.innerParapet = far < 0.3f;
            if (tile) tile->append(scenery::rooftop(s), glm::translate(glm::mat4(1), at));
            roofs_.push_back({glm::vec2(at.x, at.z) - glm::vec2(s.width, s.depth) * 0.5f,
                              glm::vec2(at.x, at.z) + glm::vec2(s.width, s.depth) * 0.5f, s.height});
            if (rnd.chance(distant ? tankChance * 0.5f : tankChance)) {
                const int count = !distant && rnd.chance(0.3f) ? 2 : 1;
                for (int k = 0; k < count; ++k) {
                    const glm::vec3 p = at + glm::vec3(rnd.range(-s.width * 0.3f, -0.8f + k * 1.6f), s.height,
                                                       rnd.range(-s.depth * 0.3f, s.depth * 0.1f));
                    const glm::u8vec4 tank = tanks[static_cast<int>(rnd.next() * 4) % 4];
                    if (tile) tile->append(scenery::waterTank(tank, far > 0.12f), glm::translate(glm::mat4(1), p));
                }
            }
            if (rnd.chance(minaretChance)) {
                const float h = s.height + rnd.range(14, 24);
                for (float side : {-1.0f, 1.0f})
                    if (tile)
                        tile->append(scenery::minaret(h),
                                     glm::translate(glm::mat4(1), at + glm::vec3(side * (s.width * 0.5f - 1.2f), 0,
                                                                                 -s.depth * 0.5f + 1.2f)));
            }
        }
    if (!city) return;
    for (const Mesh& t : tiles)
        if (!t.indices.empty()) {
            city->beginSubmesh();
            city->append(t);
        }
    city->touch();
    mesh = city;
}

}  // namespace sky
