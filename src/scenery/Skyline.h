#pragma once
#include <cstdint>
#include <future>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "scenery/CityMeshes.h"

namespace sky {

template <class T>
class Describe;

/// A city of flat rooftops made from a seed: blocks of buildings in warm plaster colours with parapets, stair
/// huts and water tanks, the odd minaret and trees in the gaps. The city is planned when it is created (its roofs
/// and every piece of every block); the mesh (one for the whole city, drawn in one call like any other mesh
/// renderer's) is built from that plan on its first draw, or ahead of it (when it is shown, or before, for a city
/// the first frame will show), its blocks side by side on several threads; a run without drawing never builds it.
class Skyline : public MeshRenderer {
public:
    Skyline() { staticScenery = true; }
    /// A build started ahead runs on the pool's background thread: it is waited for before the plan goes.
    ~Skyline() override;
    std::int32_t seed = 7;
    glm::vec2 areaMin{-220, 6};   ///< x and z of the near-left corner, metres (local space)
    glm::vec2 areaMax{220, 420};  ///< x and z of the far-right corner
    float lotSize = 11;           ///< one building per lot
    float minHeight = 6;
    float maxHeight = 20;
    float treeChance = 0.1f;       ///< share of lots that are gardens
    float tankChance = 0.6f;       ///< share of roofs with a water tank
    float minaretChance = 0.012f;  ///< share of lots with a mosque's minarets
    glm::vec4 groundColor{0.45f, 0.40f, 0.34f, 1};
    /// Multiplies the plaster of walls and roofs: the city's colour under its time of day (white keeps the
    /// warm plaster as it is).
    glm::vec4 wallTint{1, 1, 1, 1};
    /// Square buildings the scene stands in the city itself (the rival flyers' roofs), each as x and z of its
    /// middle, half its width and its roof's height, metres, local space. City buildings on the lots they touch
    /// stay low enough that nothing of theirs rises into that roof, so the scene's own building is the tallest
    /// where it stands.
    std::vector<glm::vec4> standingRoofs;
    /// A stretch of the city where no minaret stands, so that no tower rises into the sky the kites fight in:
    /// x and z of one corner, then x and z of the opposite one, metres, local space. No area: minarets anywhere.
    glm::vec4 openSky{0, 0, 0, 0};

    /// Its mesh is built, or under way on another thread.
    bool built() const { return built_; }
    /// The height of the roof at (x, z) in the city's local space, 0 in a street or garden.
    float roofHeightAt(glm::vec2 xz) const;
    /// Builds the city's mesh the first time it is asked for.
    const MeshPtr& drawnMesh() override;
    /// Plans the city and starts building its mesh on the pool's background thread, for a city shown in the first
    /// frame: the build fills the core the GL driver leaves idle while it loads.
    void buildAhead() override;
    /// The renderer holds the city now: its vertex and index lists go (they are the largest thing the game keeps
    /// on the CPU side, about 3 MB for a level's city, in the GL copy's own form).
    void drawnMeshUploaded() override;

    static void describe(Describe<Skyline>& d);

protected:
    void created() override;

private:
    /// Plans the city: its roofs, its ground and the pieces of each block.
    void plan();
    /// Builds the mesh from the plan, now.
    void build();
    /// The mesh of the plan; reads nothing but the plan and the ground's colour, so it may run on another thread.
    std::shared_ptr<Mesh> makeCity() const;
    struct Piece;
    /// One piece of the plan as a mesh of its own, standing at the origin.
    static Mesh pieceMesh(const Piece& p);
    /// Draws a mesh that makeCity() made.
    void adopt(std::shared_ptr<Mesh> city);
    bool planned_ = false;
    bool built_ = false;
    std::shared_ptr<Mesh> city_;  ///< the mesh built last (`mesh` is the same one, read-only)
    struct Roof {
        glm::vec2 min, max;
        float height;
    };
    std::vector<Roof> roofs_;
    /// One thing standing in the city, with all its numbers drawn: a building, a tree, a water tank or a minaret.
    struct Piece {
        enum class Kind { Rooftop, Tree, Tank, Minaret } kind;
        glm::vec3 at;          ///< where its base stands, local space
        RooftopStyle rooftop;  ///< a building's style
        glm::u8vec4 color{};   ///< a tree's leaves or a tank's plastic
        float size = 0;        ///< a tree's or a minaret's height, metres
        std::uint32_t seed = 0;
        bool simple = false;  ///< a tree or tank far enough away for its coarse form
    };
    /// The pieces of each block of lots, in the order they are laid; each block becomes one submesh.
    std::vector<std::vector<Piece>> blocks_;
    glm::vec2 groundMin_{0}, groundMax_{0};
    /// The mesh under way on another thread (see created() and buildAhead()); last, so that it is waited for
    /// before the plan goes.
    std::future<std::shared_ptr<Mesh>> building_;
};

}  // namespace sky
