#pragma once
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/Mesh.h"

namespace sky {

/// A vertex of a mesh kept in blocks (a city's) as the GL copy holds it: 12 bytes instead of an untextured
/// GpuVertex's 20. The position counts steps over its block's own box, 16 bits an axis (about a millimetre over a
/// city block); the normal keeps 8 bits a component (a city's faces mostly look along an axis, which 8 bits hold
/// exactly); the colour keeps no alpha, since a city is opaque. Every format is one GLES 3.0 reads.
struct BlockVertex {
    glm::u16vec3 position{0};  ///< steps of its block's `step` from the block's `origin`, each axis
    glm::i8vec3 normal{0};     ///< signed, normalized to [-1, 1]
    glm::u8vec3 color{255};
};

static_assert(sizeof(BlockVertex) == 12, "the GL vertex layout names these offsets");
static_assert(offsetof(BlockVertex, normal) == 6 && offsetof(BlockVertex, color) == 9, "packed, no gaps");

/// A mesh's vertex and index lists already in the GL copy's compact form, block by block: each block numbers its
/// vertices from its own first one in 16 bits and places them in steps over its own box. A city is made straight
/// into this form, so that its lists are no bigger on the CPU side than in the driver's memory, and they go up
/// as they are.
class GpuVertexBlocks {
public:
    /// One block: a submesh of the mesh, over vertices of its own.
    struct Block {
        std::uint32_t firstIndex = 0, indexCount = 0;  ///< its stretch of `indices`
        std::uint32_t firstVertex = 0,
                      vertexCount = 0;  ///< its stretch of `vertices`; its indices count from the first
        glm::vec3 origin{0};            ///< model space of step (0, 0, 0), metres
        glm::vec3 step{1};              ///< metres of one step, each axis
        Bounds box;                     ///< model space, what its vertices span

        /// Model space of the block's steps: what the renderer draws its vertices through.
        glm::mat4 toModel() const;
        /// The vertex laid into this block; its position must lie in `box`.
        BlockVertex pack(const Vertex& v) const;
        /// Model space of a vertex of this block, as the GL copy reads it.
        glm::vec3 position(const BlockVertex& v) const;
    };

    /// A block over `box` whose steps are as fine as 16 bits allow on each axis (one step on an axis it does not
    /// extend along).
    static Block spanning(const Bounds& box);

    std::vector<BlockVertex> vertices;
    std::vector<std::uint16_t> indices;  ///< each counted from its block's first vertex
    std::vector<Block> blocks;           ///< in the order of their stretches

    /// The box around every block, model space.
    Bounds bounds() const;
    /// The blocks as an ordinary mesh, one submesh a block, positions, normals and colours as the GL copy reads
    /// them (for checks and tools).
    Mesh unpacked() const;
};

}  // namespace sky
