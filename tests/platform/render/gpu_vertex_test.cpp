/*
 * Packs a handful of vertices with GpuVertex::of and compares what comes back: position and colour
 * exactly, normal and uv within a small tolerance.
 */
#include <gtest/gtest.h>

#include "platform/render/GpuVertex.h"

namespace sky {
namespace {

TEST(GpuVertex, KeepsPositionAndColourAndPacksNormalAndUvCloseEnoughToLightAndTexture) {
    struct Case {
        glm::vec3 normal;
        glm::vec2 uv;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 0}},          {{0, 0, -1}, {1, 1}},  {{-1, 0, 0}, {0.5f, 0.25f}},
        {{1, 1, 1}, {0.125f, 0.75f}}, {{0, -3, 4}, {2, -1}}, {{0.2f, -0.9f, 0.1f}, {0.3f, 0.7f}},
    };
    for (const Case& c : cases) {
        Vertex v;
        v.position = {1234.567f, -0.001f, 98765.4f};
        v.normal = c.normal;
        v.uv = c.uv;
        v.color = {10, 200, 30, 128};
        const GpuVertex g = GpuVertex::of(v);
        EXPECT_EQ(g.position, v.position);
        EXPECT_EQ(g.color, v.color);
        // Inputs need not be unit length: {0, -3, 4} has length 5, so its unpacked normal is
        // compared with {0, -0.6, 0.8}.
        const glm::vec3 want = glm::normalize(c.normal);
        EXPECT_LT(glm::length(g.unpackedNormal() - want), 0.004f)
            << c.normal.x << " " << c.normal.y << " " << c.normal.z;
        EXPECT_NEAR(g.unpackedUv().x, c.uv.x, 1.0f / 2048);
        EXPECT_NEAR(g.unpackedUv().y, c.uv.y, 1.0f / 2048);
    }
    // Kept out of the table because glm::normalize divides by the length, which would make the
    // expected value itself NaN here.
    Vertex ribbon;
    ribbon.normal = glm::vec3(0);
    EXPECT_EQ(GpuVertex::of(ribbon).unpackedNormal(), glm::vec3(0)) << "a zero normal stays zero, never NaN";
}

}  // namespace
}  // namespace sky
