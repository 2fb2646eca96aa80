#include "scenery/Skyline.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <memory>
#include <string>

#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/WorkerPool.h"
#include "platform/render/Display.h"
#include "platform/render/GpuVertexBlocks.h"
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

// Blocks one building thread takes on at least (fewer are not worth a thread), and threads at most.
constexpr std::size_t kBlocksPerThread = 4;
constexpr std::size_t kMaxBuildThreads = 4;

/// Runs job(0) .. job(count - 1), each once, shared out over a few threads; returns when all are done.
template <class Job>
void shareOut(std::size_t count, const Job& job) {
    std::size_t threads = std::min(kMaxBuildThreads, (count + kBlocksPerThread - 1) / kBlocksPerThread);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    threads = 1;  // a browser page without workers has one thread
#endif
    WorkerPool::shared().forEach(count, threads, job);
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr std::launch kBuildPolicy = std::launch::deferred;  // built in the frame that first draws it
#else
constexpr std::launch kBuildPolicy = std::launch::async;
#endif

/// What a city building may carry above its roof (its parapet, a stair hut, a water tank), metres, and a little
/// more: a building under a scene's own roof keeps its roof at least this far below it.
constexpr float kRoofTopClearance = 2.8f;
/// City roofs stand on whole storeys of this height, metres, above a plinth.
constexpr float kStorey = 3.0f;
constexpr float kPlinth = 0.6f;

/// The lowest roof of the scene's own buildings that a city building with this footprint would touch, or
/// infinity when it touches none.
float lowestStandingRoofOver(const std::vector<glm::vec4>& standing, glm::vec2 min, glm::vec2 max) {
    float lowest = std::numeric_limits<float>::infinity();
    for (const glm::vec4& r : standing) {
        if (!(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w))) continue;
        const float half = std::abs(r.z);
        if (max.x > r.x - half && min.x < r.x + half && max.y > r.y - half && min.y < r.y + half)
            lowest = std::min(lowest, r.w);
    }
    return lowest;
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
        .field("wallTint", &Skyline::wallTint)
        .field("standingRoofs", &Skyline::standingRoofs)
        .field("openSky", &Skyline::openSky, -kMaxExtent, kMaxExtent);
}
SKY_COMPONENT(Skyline);

float Skyline::roofHeightAt(glm::vec2 xz) const {
    for (const Roof& r : roofs_)
        if (xz.x >= r.min.x && xz.x <= r.max.x && xz.y >= r.min.y && xz.y <= r.max.y) return r.height;
    return 0;
}

void Skyline::created() {
    // A start may have planned and built the city already, from the same values, while the window came up.
    if (!planned_) plan();
    // A run that draws builds the mesh meanwhile on a thread of its own, to be ready by the first frame that
    // draws it; a run without drawing never builds it.
    const Display* display = engine().findService<Display>();
    if (built_ || !display || !display->hasGl) return;
    built_ = true;
    building_ = std::async(kBuildPolicy, [this] { return makeCity(); });
}

Skyline::~Skyline() {
    if (building_.valid()) building_.wait();
}

void Skyline::buildAhead() {
    if (!planned_) plan();
    if (built_) return;
    built_ = true;
    auto job = std::make_shared<std::packaged_task<std::shared_ptr<Mesh>()>>([this] { return makeCity(); });
    building_ = job->get_future();
    WorkerPool::shared().post([job] { (*job)(); });
}

const MeshPtr& Skyline::drawnMesh() {
    if (!planned_) plan();
    if (building_.valid()) {
        try {
            adopt(building_.get());
        } catch (const std::future_error&) {
            build();  // a build the pool dropped as it stopped
        }
    } else if (!built_) {
        build();
    }
    return mesh;
}

void Skyline::drawnMeshUploaded() {
    // Only the city built here; a mesh put in its place from outside is not this component's to empty.
    if (city_ && mesh == city_) city_->releaseCpuCopy();
}

void Skyline::plan() {
    planned_ = true;
    built_ = false;
    static const glm::u8vec4 walls[] = {
        {226, 200, 160, 255}, {236, 222, 196, 255}, {214, 168, 128, 255}, {232, 186, 150, 255},
        {198, 204, 196, 255}, {222, 206, 170, 255}, {240, 232, 214, 255}, {206, 150, 120, 255},
        {190, 200, 214, 255}, {226, 190, 120, 255}, {216, 214, 204, 255}, {200, 120, 96, 255},
    };
    static const glm::u8vec4 roofs[] = {
        {168, 160, 150, 255}, {150, 140, 132, 255}, {176, 150, 128, 255}, {140, 142, 140, 255}};
    static const glm::u8vec4 tanks[] = {{36, 38, 42, 255}, {40, 44, 48, 255}, {196, 188, 170, 255}, {70, 96, 140, 255}};
    CityRandom rnd(static_cast<std::uint32_t>(seed));
    roofs_.clear();
    blocks_.clear();

    const bool finite = std::isfinite(areaMin.x) && std::isfinite(areaMin.y) && std::isfinite(areaMax.x) &&
                        std::isfinite(areaMax.y) && std::isfinite(lotSize) && std::isfinite(areaMax.x - areaMin.x) &&
                        std::isfinite(areaMax.y - areaMin.y);
    if (!finite) logError(sceneObject().path() + ": Skyline area and lot size must be numbers; the city is left empty");
    const glm::vec2 lo = finite ? glm::min(areaMin, areaMax) : glm::vec2(0);
    glm::vec2 hi = finite ? glm::max(areaMin, areaMax) : glm::vec2(0);
    const float lot = std::max(lotSize, static_cast<float>(kMinLotSize));
    // A city beyond this many lots would take minutes to build and more memory than the game has.
    constexpr double kMaxLots = 40000;
    const double wanted = static_cast<double>(hi.x - lo.x) / lot * static_cast<double>(hi.y - lo.y) / lot;
    if (wanted > kMaxLots) {
        const float keep = static_cast<float>(std::sqrt(kMaxLots / wanted));
        hi = lo + (hi - lo) * keep;
        logError(sceneObject().path() + ": Skyline of " + std::to_string(static_cast<long long>(wanted)) +
                 " lots is too large; building the nearest " + std::to_string(static_cast<long long>(kMaxLots)));
    }
    groundMin_ = lo;
    groundMax_ = hi;
    // Heights set in code are held to what a file may give (a tower a kilometre tall at most).
    const auto height = [](float h) {
        return std::isfinite(h) ? std::clamp(h, 0.0f, static_cast<float>(kMaxHeight)) : 0.0f;
    };
    const float lowest = std::min(height(minHeight), height(maxHeight));
    const float highest = std::max(height(minHeight), height(maxHeight));
    // A lot touching the open sky's rectangle (two corners in any order; none while it has no area).
    const glm::vec2 openMin = glm::min(glm::vec2(openSky.x, openSky.y), glm::vec2(openSky.z, openSky.w));
    const glm::vec2 openMax = glm::max(glm::vec2(openSky.x, openSky.y), glm::vec2(openSky.z, openSky.w));
    const auto touchesOpenSky = [&](glm::vec2 min, glm::vec2 max) {
        return openMax.x > openMin.x && openMax.y > openMin.y && max.x > openMin.x && min.x < openMax.x &&
               max.y > openMin.y && min.y < openMax.y;
    };
    const int cols = std::max(1, static_cast<int>((hi.x - lo.x) / lot));
    const int rows = std::max(1, static_cast<int>((hi.y - lo.y) / lot));
    // Blocks of lots go into submeshes of their own, so that the renderer can skip those out of view.
    constexpr int kTileLots = 5;
    const int tileCols = (cols + kTileLots - 1) / kTileLots;
    blocks_.resize(static_cast<std::size_t>(tileCols * ((rows + kTileLots - 1) / kTileLots)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            std::vector<Piece>& block = blocks_[static_cast<std::size_t>((r / kTileLots) * tileCols + c / kTileLots)];
            // Every fourth row and column is a wider street.
            const glm::vec2 cell{lo.x + (static_cast<float>(c) + 0.5f) * lot,
                                 lo.y + (static_cast<float>(r) + 0.5f) * lot};
            const float street = (c % 4 == 0 || r % 4 == 0) ? 0.72f : 0.92f;
            const glm::vec3 at{cell.x + rnd.range(-0.3f, 0.3f), 0, cell.y + rnd.range(-0.3f, 0.3f)};
            if (rnd.chance(treeChance)) {
                for (int t = 0; t < 2; ++t) {
                    Piece tree{Piece::Kind::Tree, {}, {}, {}, 0, 0, false};
                    tree.color = {static_cast<std::uint8_t>(rnd.range(70, 100)),
                                  static_cast<std::uint8_t>(rnd.range(110, 140)),
                                  static_cast<std::uint8_t>(rnd.range(50, 70)), 255};
                    const float far = (cell.y - lo.y) / std::max(hi.y - lo.y, 1.0f);
                    tree.size = rnd.range(5, 9);
                    const glm::vec3 offset = glm::vec3(rnd.range(-3, 3), 0, rnd.range(-3, 3));
                    tree.at = at + offset;
                    tree.seed = static_cast<std::uint32_t>(r * 131 + c * 7 + t);
                    tree.simple = far > 0.3f;
                    block.push_back(tree);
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
            s.height = std::round(s.height / kStorey) * kStorey + kPlinth;
            // Under one of the scene's own buildings the city building stays below its roof, a whole storey
            // lower at a time, and leaves the skyline there to it.
            const glm::vec2 footprint = glm::vec2(s.width, s.depth) * 0.5f;
            const float under = lowestStandingRoofOver(standingRoofs, glm::vec2(at.x, at.z) - footprint,
                                                       glm::vec2(at.x, at.z) + footprint);
            const bool overlaid = std::isfinite(under);
            if (overlaid)
                s.height = std::min(
                    s.height,
                    std::max(kPlinth, std::floor((under - kRoofTopClearance - kPlinth) / kStorey) * kStorey + kPlinth));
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
            block.push_back({Piece::Kind::Rooftop, at, s, {}, 0, 0, false});
            roofs_.push_back({glm::vec2(at.x, at.z) - glm::vec2(s.width, s.depth) * 0.5f,
                              glm::vec2(at.x, at.z) + glm::vec2(s.width, s.depth) * 0.5f, s.height});
            if (rnd.chance(distant ? tankChance * 0.5f : tankChance)) {
                const int count = !distant && rnd.chance(0.3f) ? 2 : 1;
                for (int k = 0; k < count; ++k) {
                    const glm::vec3 p = at + glm::vec3(rnd.range(-s.width * 0.3f, -0.8f + k * 1.6f), s.height,
                                                       rnd.range(-s.depth * 0.3f, s.depth * 0.1f));
                    const glm::u8vec4 tank = tanks[static_cast<int>(rnd.next() * 4) % 4];
                    block.push_back({Piece::Kind::Tank, p, {}, tank, 0, 0, far > 0.12f});
                }
            }
            // A mosque's minarets are drawn for every lot that has them, so that leaving some out changes nothing
            // else of the city; they stay out from under the scene's own roofs and out of the open sky.
            const bool minarets = rnd.chance(minaretChance);
            const float h = minarets ? s.height + rnd.range(14, 24) : 0;
            if (minarets && !overlaid &&
                !touchesOpenSky(glm::vec2(at.x, at.z) - footprint, glm::vec2(at.x, at.z) + footprint)) {
                for (float side : {-1.0f, 1.0f})
                    block.push_back({Piece::Kind::Minaret,
                                     at + glm::vec3(side * (s.width * 0.5f - 1.2f), 0, -s.depth * 0.5f + 1.2f),
                                     {},
                                     {},
                                     h,
                                     0,
                                     false});
            }
        }
}

void Skyline::build() {
    built_ = true;
    adopt(makeCity());
}

void Skyline::adopt(std::shared_ptr<Mesh> city) {
    mesh = city;
    city_ = std::move(city);
}

Mesh Skyline::pieceMesh(const Piece& p) {
    switch (p.kind) {
        case Piece::Kind::Rooftop:
            return scenery::rooftop(p.rooftop);
        case Piece::Kind::Tree:
            return scenery::tree(p.size, p.color, p.seed, p.simple);
        case Piece::Kind::Tank:
            return scenery::waterTank(p.color, p.simple);
        case Piece::Kind::Minaret:
            return scenery::minaret(p.size);
    }
    return {};
}

namespace {

/// The indices of a mesh's whole triangles, over all its submeshes, as Mesh::append takes them.
std::size_t triangleIndices(const Mesh& m) {
    std::size_t n = 0;
    for (std::size_t s = 0; s < m.submeshCount(); ++s) n += m.submesh(s).indexCount / 3 * 3;
    return n;
}

}  // namespace

std::shared_ptr<Mesh> Skyline::makeCity() const {
    // The city is made straight into the GL copy's compact form (GpuVertexBlocks), each block of lots a block of
    // it, so that its lists take no more room here than in the driver's memory and go up as they are. Each block
    // is laid into its own stretch of the lists, in plan order, the blocks side by side on several threads: the
    // same city as one thread would make. A block's pieces are made one at a time, laid straight in where they
    // stand and let go, so that no block's mesh is held beside the city's. The stretches and their boxes are
    // measured first by making each piece once; making the pieces twice costs about what copying whole blocks
    // into the city did.
    struct Stretch {
        std::size_t firstPiece = 0, endPiece = 0;
        std::size_t vertices = 0, indices = 0;
        Bounds box;
        std::size_t block = 0;  ///< its place among the lists' blocks
    };
    // A block numbers its vertices in 16 bits: one of the plan's that would need more (only absurd sizes make
    // that many) goes in several stretches.
    constexpr std::size_t kMostVertices = 0x10000;
    std::vector<std::vector<Stretch>> stretches(blocks_.size());
    shareOut(blocks_.size(), [this, &stretches](std::size_t i) {
        std::vector<Stretch>& parts = stretches[i];
        for (std::size_t k = 0; k < blocks_[i].size(); ++k) {
            const Piece& p = blocks_[i][k];
            const Mesh piece = pieceMesh(p);
            if (piece.vertices.empty() || piece.vertices.size() > kMostVertices) continue;
            if (parts.empty() || parts.back().vertices + piece.vertices.size() > kMostVertices)
                parts.push_back({k, k, 0, 0, {}, 0});
            Stretch& s = parts.back();
            // Moved where it stands, never turned or mirrored: its box moves with it.
            const Bounds b = piece.bounds();
            if (s.vertices == 0) s.box = {b.min + p.at, b.min + p.at};
            s.box.include(b.min + p.at);
            s.box.include(b.max + p.at);
            s.endPiece = k + 1;
            s.vertices += piece.vertices.size();
            s.indices += triangleIndices(piece);
        }
    });

    auto lists = std::make_shared<GpuVertexBlocks>();
    // The streets: one ground plane under the whole city, then each block as a submesh of its own.
    const glm::vec2 lo = groundMin_, hi = groundMax_;
    Mesh ground;
    const glm::mat4 flat = glm::translate(glm::mat4(1), glm::vec3((lo.x + hi.x) * 0.5f, 0, (lo.y + hi.y) * 0.5f)) *
                           glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(1, 0, 0));
    ground.append(meshes::quad({hi.x - lo.x + 400, hi.y - lo.y + 400}, toBytes(groundColor)), flat);
    GpuVertexBlocks::Block& street = lists->blocks.emplace_back(GpuVertexBlocks::spanning(ground.bounds()));
    street.vertexCount = static_cast<std::uint32_t>(ground.vertices.size());
    street.indexCount = static_cast<std::uint32_t>(ground.indices.size());
    for (const Vertex& v : ground.vertices) lists->vertices.push_back(street.pack(v));
    for (std::uint32_t k : ground.indices) lists->indices.push_back(static_cast<std::uint16_t>(k));
    std::size_t vertices = lists->vertices.size(), indices = lists->indices.size();
    for (std::vector<Stretch>& parts : stretches)
        for (Stretch& s : parts) {
            if (s.indices == 0) continue;
            GpuVertexBlocks::Block b = GpuVertexBlocks::spanning(s.box);
            b.firstVertex = static_cast<std::uint32_t>(vertices);
            b.vertexCount = static_cast<std::uint32_t>(s.vertices);
            b.firstIndex = static_cast<std::uint32_t>(indices);
            b.indexCount = static_cast<std::uint32_t>(s.indices);
            s.block = lists->blocks.size();
            lists->blocks.push_back(b);
            vertices += s.vertices;
            indices += s.indices;
        }
    lists->vertices.resize(vertices);
    lists->indices.resize(indices);
    shareOut(blocks_.size(), [&](std::size_t i) {
        std::vector<Vertex> placed;
        for (const Stretch& s : stretches[i]) {
            if (s.block == 0) continue;
            const GpuVertexBlocks::Block& b = lists->blocks[s.block];
            BlockVertex* to = lists->vertices.data() + b.firstVertex;
            std::uint16_t* at = lists->indices.data() + b.firstIndex;
            std::size_t laid = 0, indexed = 0;
            for (std::size_t k = s.firstPiece; k < s.endPiece; ++k) {
                const Piece& p = blocks_[i][k];
                const Mesh piece = pieceMesh(p);
                // A piece is made the same each time; were it not, it would not write past its stretch.
                if (laid + piece.vertices.size() > b.vertexCount || indexed + triangleIndices(piece) > b.indexCount)
                    break;
                placed.resize(piece.vertices.size());
                Mesh::transformVertices(piece, placed.data(), glm::translate(glm::mat4(1), p.at));
                const auto base = static_cast<std::uint32_t>(laid);
                for (const Vertex& v : placed) to[laid++] = b.pack(v);
                for (std::size_t n = 0; n < piece.submeshCount(); ++n) {
                    const Mesh::Submesh sm = piece.submesh(n);
                    for (std::uint32_t j = 0; j + 2 < sm.indexCount; j += 3)
                        for (std::uint32_t corner = 0; corner < 3; ++corner)
                            at[indexed++] =
                                static_cast<std::uint16_t>(base + piece.indices[sm.firstIndex + j + corner]);
                }
            }
        }
    });

    auto city = std::make_shared<Mesh>();
    city->name = "Skyline";
    for (const GpuVertexBlocks::Block& b : lists->blocks) city->submeshes.push_back({b.firstIndex, b.indexCount});
    city->blocks = std::move(lists);
    city->touch();
    return city;
}

}  // namespace sky
