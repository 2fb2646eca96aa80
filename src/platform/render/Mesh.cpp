/*
 * Builds and edits triangle lists and measures the box around them. vertex() returns the index
 * that triangle() takes, and beginSubmesh() decides which range later triangles count towards.
 * append() brings in another mesh through transformVertices(). append() and computeNormals() call
 * touch() themselves; after vertex() or triangle() that is left to the caller.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/render/GpuVertexBlocks.h"

namespace sky {

Bounds Bounds::transformed(const glm::mat4& m) const {
    // The box starts inside out, so the first corner included sets both ends.
    Bounds out{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the max side in x, y and z: i = 5 is (max.x, min.y, max.z).
        const glm::vec3 c{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
        out.include(glm::vec3(m * glm::vec4(c, 1)));
    }
    return out;
}

std::uint64_t Mesh::nextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

void Mesh::beginSubmesh() {
    const auto at = static_cast<std::uint32_t>(indices.size());
    // Triangles added before the first submesh get an entry of their own: with 6 indices in place
    // the list becomes {0, 6}, {6, 0}.
    if (submeshes.empty() && at > 0) submeshes.push_back({0, at});
    submeshes.push_back({at, 0});
}

void Mesh::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
    if (!submeshes.empty()) submeshes.back().indexCount += 3;
}

std::uint32_t Mesh::vertex(const Vertex& v) {
    vertices.push_back(v);
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

void Mesh::transformVertices(const Mesh& from, Vertex* to, const glm::mat4& transform, glm::u8vec4 tint) {
    // The inverse transpose keeps normals at right angles to the surface under uneven scaling.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    for (Vertex v : from.vertices) {
        v.position = glm::vec3(transform * glm::vec4(v.position, 1));
        const glm::vec3 n = normalMatrix * v.normal;
        v.normal = glm::length(n) > 0 ? glm::normalize(n) : v.normal;
        // Adding 0.5 makes the cast round to nearest: 200 tinted by 128 is 100.39 and is stored as
        // 100.
        v.color = glm::u8vec4(glm::vec4(v.color) * glm::vec4(tint) / 255.0f + 0.5f);
        *to++ = v;
    }
}

void Mesh::append(const Mesh& other, const glm::mat4& transform, glm::u8vec4 tint) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.resize(vertices.size() + other.vertices.size());
    transformVertices(other, vertices.data() + base, transform, tint);
    // A mirrored transform turns triangles inside out; swap their winding back.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0;
    for (std::size_t s = 0; s < other.submeshCount(); ++s) {
        const Submesh sm = other.submesh(s);
        for (std::uint32_t i = 0; i + 2 < sm.indexCount; i += 3) {
            const std::uint32_t* t = &other.indices[sm.firstIndex + i];
            if (mirrored)
                triangle(base + t[0], base + t[2], base + t[1]);
            else
                triangle(base + t[0], base + t[1], base + t[2]);
        }
    }
    touch();
}

Mesh::Submesh Mesh::submesh(std::size_t i) const {
    if (submeshes.empty()) return {0, static_cast<std::uint32_t>(indices.size())};
    return submeshes[std::min(i, submeshes.size() - 1)];
}

Bounds Mesh::bounds() const {
    if (cpuReleased_) return releasedBounds_;
    if (blocks && vertices.empty()) return blocks->bounds();
    if (vertices.empty()) return {};
    Bounds b{vertices[0].position, vertices[0].position};
    for (const Vertex& v : vertices) b.include(v.position);
    return b;
}

void Mesh::releaseCpuCopy() {
    if (cpuReleased_) return;
    // The range and the box are saved before the lists go: submesh() would otherwise count zero
    // indices, and once the flag is set bounds() answers from releasedBounds_.
    if (submeshes.empty()) submeshes.push_back({0, static_cast<std::uint32_t>(indices.size())});
    releasedBounds_ = bounds();
    cpuReleased_ = true;
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    std::vector<Vertex>().swap(vertices);
    std::vector<std::uint32_t>().swap(indices);
    blocks.reset();
}

void Mesh::computeNormals() {
    for (Vertex& v : vertices) v.normal = glm::vec3(0);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vertex& a = vertices[indices[i]];
        Vertex& b = vertices[indices[i + 1]];
        Vertex& c = vertices[indices[i + 2]];
        // Left-handed, clockwise front faces seen from outside: (b - a) x (c - a) points outwards.
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        // The cross product is left unnormalised; its length is twice the triangle's area, so
        // larger triangles weigh more in the smoothed normal.
        a.normal += n;
        b.normal += n;
        c.normal += n;
    }
    for (Vertex& v : vertices) v.normal = glm::length(v.normal) > 0 ? glm::normalize(v.normal) : glm::vec3(0, 1, 0);
    touch();
}

}  // namespace sky
