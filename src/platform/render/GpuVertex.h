#pragma once
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/render/Mesh.h"

namespace sky {

/// A mesh vertex as the GL copy holds it: 24 bytes instead of a Vertex's 36. Software GL keeps every uploaded
/// mesh in ordinary memory, and a city has hundreds of thousands of vertices. The position stays full
/// precision (a city spans kilometres); the normal is packed to 10 bits a component (GL_INT_2_10_10_10_REV,
/// normalized), the colour stays four bytes and the texture coordinates are half floats. They come last, so that a
/// mesh no texture is drawn on (the city) keeps only the first kUntexturedGpuVertexSize bytes of each vertex.
struct GpuVertex {
    glm::vec3 position{0};
    std::uint32_t normal = 0;  ///< x in the low 10 bits, then y, z; signed, normalized to [-1, 1]
    glm::u8vec4 color{255, 255, 255, 255};
    std::uint32_t uv = 0;  ///< u in the low half, v in the high half, each an IEEE half float

    static GpuVertex of(const Vertex& v);
    /// The normal and texture coordinates read back as GL reads them (for checks).
    glm::vec3 unpackedNormal() const;
    glm::vec2 unpackedUv() const;
};

/// Bytes of a GL vertex without its texture coordinates: position, normal and colour.
inline constexpr std::size_t kUntexturedGpuVertexSize = 20;

static_assert(sizeof(GpuVertex) == 24, "the GL vertex layout names these offsets");
static_assert(offsetof(GpuVertex, uv) == kUntexturedGpuVertexSize, "the texture coordinates come last");

}  // namespace sky
