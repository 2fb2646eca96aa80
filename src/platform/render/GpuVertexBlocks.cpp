#include "platform/render/GpuVertexBlocks.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace sky {

namespace {

constexpr float kMostSteps = 65535;

/// The 8-bit normal that points nearest to n's direction; a zero normal stays zero. Of the whole steps around n
/// scaled to 127, the one whose direction is nearest wins: the shader makes every normal unit length again, so
/// the direction is what lights a face, and rounding each component on its own would turn a slanted face's light
/// by up to a step of shade.
glm::i8vec3 packedNormal(const glm::vec3& normal) {
    const float len = glm::length(normal);
    if (!(len > 0)) return glm::i8vec3(0);
    const glm::vec3 n = glm::clamp(normal / len, -1.0f, 1.0f);
    const glm::vec3 low = glm::floor(n * 127.0f);
    glm::vec3 best = glm::round(n * 127.0f);
    if (best == n * 127.0f) return glm::i8vec3(best);  // along an axis, as most of a city's faces are
    float nearest = glm::dot(glm::normalize(best), n);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 c = glm::min(low + glm::vec3(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1), glm::vec3(127));
        if (c == glm::vec3(0)) continue;
        const float along = glm::dot(glm::normalize(c), n);
        if (along > nearest) {
            nearest = along;
            best = c;
        }
    }
    return glm::i8vec3(best);
}

}  // namespace

GpuVertexBlocks::Block GpuVertexBlocks::spanning(const Bounds& box) {
    Block b;
    b.origin = box.min;
    b.box = box;
    for (int k = 0; k < 3; ++k) {
        const float extent = box.max[k] - box.min[k];
        b.step[k] = extent > 0 && std::isfinite(extent) ? extent / kMostSteps : 1.0f;
    }
    return b;
}

glm::mat4 GpuVertexBlocks::Block::toModel() const {
    return glm::scale(glm::translate(glm::mat4(1), origin), step);
}

BlockVertex GpuVertexBlocks::Block::pack(const Vertex& v) const {
    BlockVertex b;
    const glm::vec3 steps = glm::round((v.position - origin) / step);
    b.position = glm::u16vec3(glm::clamp(steps, glm::vec3(0), glm::vec3(kMostSteps)));
    b.normal = packedNormal(v.normal);
    b.color = glm::u8vec3(v.color);
    return b;
}

glm::vec3 GpuVertexBlocks::Block::position(const BlockVertex& v) const {
    return origin + glm::vec3(v.position) * step;
}

Bounds GpuVertexBlocks::bounds() const {
    Bounds all;
    bool first = true;
    for (const Block& b : blocks) {
        if (b.vertexCount == 0) continue;
        if (first) all = b.box;
        all.include(b.box.min);
        all.include(b.box.max);
        first = false;
    }
    return all;
}

Mesh GpuVertexBlocks::unpacked() const {
    Mesh m;
    m.vertices.resize(vertices.size());
    for (const Block& b : blocks)
        for (std::uint32_t i = b.firstVertex; i < b.firstVertex + b.vertexCount; ++i) {
            const BlockVertex& p = vertices[i];
            Vertex& v = m.vertices[i];
            v.position = b.position(p);
            v.normal = glm::max(glm::vec3(p.normal) / 127.0f, glm::vec3(-1));
            v.color = glm::u8vec4(p.color, 255);
        }
    for (const Block& b : blocks) {
        m.beginSubmesh();
        for (std::uint32_t i = 0; i + 2 < b.indexCount; i += 3) {
            const std::uint16_t* t = &indices[b.firstIndex + i];
            m.triangle(b.firstVertex + t[0], b.firstVertex + t[1], b.firstVertex + t[2]);
        }
    }
    return m;
}

}  // namespace sky
