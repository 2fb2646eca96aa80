#include "platform/render/GpuVertex.h"

#include <glm/gtc/packing.hpp>

namespace sky {

GpuVertex GpuVertex::of(const Vertex& v) {
    GpuVertex g;
    g.position = v.position;
    // A zero normal (a line's ribbon) stays zero; any other is made unit length first, so that its 10 bits a
    // component go to its direction.
    const float len = glm::length(v.normal);
    const glm::vec3 n = len > 0 ? v.normal / len : glm::vec3(0);
    g.normal = glm::packSnorm3x10_1x2(glm::vec4(n, 0));
    g.uv = glm::packHalf2x16(v.uv);
    g.color = v.color;
    return g;
}

glm::vec3 GpuVertex::unpackedNormal() const {
    return glm::vec3(glm::unpackSnorm3x10_1x2(normal));
}

glm::vec2 GpuVertex::unpackedUv() const {
    return glm::unpackHalf2x16(uv);
}

}  // namespace sky
