#include "platform/render/GpuVertexBlocks.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace sky {

namespace {

constexpr float kMostSteps = 65535;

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
    // A zero normal stays zero; any other goes by its direction, 8 bits a component.
    const float len = glm::length(v.normal);
    const glm::vec3 n = len > 0 ? v.normal / len : glm::vec3(0);
    b.normal = glm::i8vec3(glm::round(glm::clamp(n, -1.0f, 1.0f) * 127.0f));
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
