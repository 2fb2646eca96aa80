#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace sky {

class GpuVertexBlocks;

/// An axis-aligned box.
struct Bounds {
    glm::vec3 min{0};
    glm::vec3 max{0};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    void include(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    /// The box around this one after a transform.
    Bounds transformed(const glm::mat4& m) const;
};

struct Vertex {
    glm::vec3 position{0};
    glm::vec3 normal{0, 1, 0};
    glm::vec2 uv{0};
    glm::u8vec4 color{255, 255, 255, 255};
};

/// Triangles in model space, split into submeshes that each take one of the renderer's materials.
/// Meshes are shared (std::shared_ptr) and immutable once handed to a renderer; a changed mesh calls touch().
class Mesh {
public:
    struct Submesh {
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
    };

    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Submesh> submeshes;  ///< empty: one submesh of every index
    /// The lists already in the GL copy's compact form, for a mesh made straight in it (a city): `vertices` and
    /// `indices` are then empty and each submesh is one of its blocks. Null for an ordinary mesh.
    std::shared_ptr<const GpuVertexBlocks> blocks;

    Mesh() = default;
    /// A copy is another mesh: it gets its own id, so the renderer never draws one for the other.
    Mesh(const Mesh& o)
        : name(o.name),
          vertices(o.vertices),
          indices(o.indices),
          submeshes(o.submeshes),
          blocks(o.blocks),
          cpuReleased_(o.cpuReleased_),
          releasedBounds_(o.releasedBounds_) {}
    Mesh& operator=(const Mesh& o) {
        if (this != &o) {
            name = o.name;
            vertices = o.vertices;
            indices = o.indices;
            submeshes = o.submeshes;
            blocks = o.blocks;
            cpuReleased_ = o.cpuReleased_;
            releasedBounds_ = o.releasedBounds_;
            id_ = nextId();
            version_ = 1;
        }
        return *this;
    }
    Mesh(Mesh&&) noexcept = default;
    Mesh& operator=(Mesh&&) noexcept = default;

    /// Starts a new submesh at the current end of the index list; later triangles go into it.
    void beginSubmesh();
    /// Appends a triangle (indices into vertices).
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    std::uint32_t vertex(const Vertex& v);
    /// Appends another mesh's triangles, transformed and with vertex colours multiplied by `tint`, to the
    /// current (last) submesh. Call beginSubmesh() first to give them a material of their own.
    void append(const Mesh& other, const glm::mat4& transform = glm::mat4(1), glm::u8vec4 tint = {255, 255, 255, 255});
    /// The vertices of `from` as append() lays them in, written to `to` (room for all of them): for meshes put
    /// together from parts on several threads at once.
    static void transformVertices(const Mesh& from, Vertex* to, const glm::mat4& transform = glm::mat4(1),
                                  glm::u8vec4 tint = {255, 255, 255, 255});

    std::size_t submeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
    Submesh submesh(std::size_t i) const;
    Bounds bounds() const;
    /// Recomputes smooth normals from the triangles.
    void computeNormals();

    /// Lets the vertex and index lists go, keeping the submeshes (their index ranges) and the bounds: for a large
    /// mesh that a renderer has taken its own copy of (a city), whose lists would otherwise sit in memory twice.
    /// A renderer that holds its copy goes on drawing it; one that does not draws nothing of it.
    void releaseCpuCopy();
    /// releaseCpuCopy() was called: the lists are empty, submeshes() and bounds() are still the mesh's.
    bool cpuReleased() const { return cpuReleased_; }

    std::uint64_t version() const { return version_; }
    void touch() { ++version_; }
    std::uint64_t id() const { return id_; }

private:
    bool cpuReleased_ = false;
    Bounds releasedBounds_;
    std::uint64_t version_ = 1;
    std::uint64_t id_ = nextId();
    static std::uint64_t nextId();
};

using MeshPtr = std::shared_ptr<const Mesh>;

}  // namespace sky
