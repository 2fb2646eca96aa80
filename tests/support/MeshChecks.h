#pragma once
#include <gtest/gtest.h>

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

/// A made mesh fills the box it should (each axis within `tolerance`), faces the way its normals point and indexes
/// only vertices it has.
inline void expectSoundMesh(const char* name, const Mesh& m, glm::vec3 min, glm::vec3 max, float tolerance) {
    const Bounds b = m.bounds();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.min[k], min[k], tolerance) << name << " min axis " << k;
        EXPECT_NEAR(b.max[k], max[k], tolerance) << name << " max axis " << k;
    }
    EXPECT_EQ(wronglyWound(m), 0) << name;
    EXPECT_EQ(m.indices.size() % 3, 0u) << name;
    for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << name;
}

}  // namespace sky::test
