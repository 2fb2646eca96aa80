#pragma once
#include <glm/glm.hpp>

#include "platform/render/Mesh.h"

namespace sky::test {

/// Triangles that face against their vertices' normals: the renderer culls them away, so every made mesh wants 0.
inline int wronglyWound(const Mesh& m) {
    int wrong = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const Vertex& b = m.vertices[m.indices[i + 1]];
        const Vertex& c = m.vertices[m.indices[i + 2]];
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(n) < 1e-9f) continue;
        if (glm::dot(n, a.normal + b.normal + c.normal) < 0) ++wrong;
    }
    return wrong;
}

}  // namespace sky::test
