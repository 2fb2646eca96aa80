#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/GpuVertexBlocks.h"

namespace sky {
namespace {

// A vertex laid into a block comes back where it was to within half a step of its block on each axis, through the
// block's place as the renderer draws it too; its box's corners come back exactly, and an axis the block does not
// extend along (a flat ground) stays exact.
TEST(GpuVertexBlocks, PlacesVerticesWithinHalfAStepOfTheirBlocksBox) {
    const Bounds boxes[] = {
        {{-27.5f, 0, 12}, {31.25f, 44.6f, 70.1f}},  // a city block with a minaret
        {{-640, 0, -400}, {640, 0, 430}},           // the ground: flat
        {{1000, 5, -3}, {1000.5f, 5.25f, -2}},      // a small box far from the origin
    };
    for (const Bounds& box : boxes) {
        const GpuVertexBlocks::Block b = GpuVertexBlocks::spanning(box);
        for (float t : {0.0f, 0.123f, 0.5f, 0.999f, 1.0f}) {
            Vertex v;
            v.position = glm::mix(box.min, box.max, t);
            const BlockVertex packed = b.pack(v);
            const glm::vec3 back = b.position(packed);
            const glm::vec3 drawn = glm::vec3(b.toModel() * glm::vec4(glm::vec3(packed.position), 1));
            for (int k = 0; k < 3; ++k) {
                const float halfStep = box.size()[k] / 65535 / 2 + 1e-5f * std::abs(box.max[k]);
                EXPECT_NEAR(back[k], v.position[k], halfStep) << "t " << t << " axis " << k;
                EXPECT_NEAR(drawn[k], v.position[k], halfStep) << "t " << t << " axis " << k;
                if (box.size()[k] == 0) {
                    EXPECT_EQ(back[k], v.position[k]) << "a flat axis stays exact";
                }
            }
            if (t == 0) {
                EXPECT_EQ(back, box.min);
            }
        }
    }
}

// Normals along an axis (most of a city's faces) come back exactly, any other close enough to light alike, a
// zero one stays zero; the colour keeps its red, green and blue.
TEST(GpuVertexBlocks, PacksNormalsAndColours) {
    const GpuVertexBlocks::Block b = GpuVertexBlocks::spanning({{0, 0, 0}, {1, 1, 1}});
    const glm::vec3 normals[] = {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {1, 1, 1}, {0, -3, 4}, {0.2f, -0.9f, 0.1f}};
    for (const glm::vec3& n : normals) {
        Vertex v;
        v.normal = n;
        v.color = {10, 200, 30, 255};
        const BlockVertex p = b.pack(v);
        const glm::vec3 back = glm::vec3(p.normal) / 127.0f;
        const glm::vec3 want = glm::normalize(n);
        if (glm::abs(want.x) + glm::abs(want.y) + glm::abs(want.z) == 1) {
            EXPECT_EQ(back, want);
        } else {
            EXPECT_LT(glm::length(glm::normalize(back) - want), 0.01f) << n.x << " " << n.y << " " << n.z;
        }
        EXPECT_EQ(p.color, glm::u8vec3(10, 200, 30));
    }
    Vertex flat;
    flat.normal = glm::vec3(0);
    EXPECT_EQ(b.pack(flat).normal, glm::i8vec3(0)) << "a zero normal stays zero, never NaN";
}

// Unpacked, the lists are an ordinary mesh of one submesh a block, each block's indices counted from its first
// vertex again; the box around them is the one around every block that has vertices.
TEST(GpuVertexBlocks, UnpackedIsAnOrdinaryMeshOfOneSubmeshABlock) {
    GpuVertexBlocks lists;
    GpuVertexBlocks::Block a = GpuVertexBlocks::spanning({{0, 0, 0}, {2, 2, 2}});
    a.vertexCount = 3;
    a.indexCount = 3;
    GpuVertexBlocks::Block b = GpuVertexBlocks::spanning({{10, 0, 0}, {12, 4, 2}});
    b.firstVertex = 3;
    b.vertexCount = 3;
    b.firstIndex = 3;
    b.indexCount = 3;
    lists.blocks = {a, b};
    for (const auto& [block, p] : {std::pair{a, glm::vec3(0, 0, 0)},
                                   {a, glm::vec3(2, 0, 0)},
                                   {a, glm::vec3(0, 2, 0)},
                                   {b, glm::vec3(10, 0, 0)},
                                   {b, glm::vec3(12, 4, 0)},
                                   {b, glm::vec3(10, 0, 2)}}) {
        Vertex v;
        v.position = p;
        lists.vertices.push_back(block.pack(v));
    }
    lists.indices = {0, 2, 1, 2, 0, 1};
    const Mesh m = lists.unpacked();
    ASSERT_EQ(m.submeshCount(), 2u);
    EXPECT_EQ(m.submesh(1).firstIndex, 3u);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 2, 1, 5, 3, 4}));
    EXPECT_NEAR(m.vertices[4].position.y, 4, 1e-4f);
    EXPECT_EQ(lists.bounds().min, glm::vec3(0));
    EXPECT_EQ(lists.bounds().max, glm::vec3(12, 4, 2));
}

}  // namespace
}  // namespace sky
