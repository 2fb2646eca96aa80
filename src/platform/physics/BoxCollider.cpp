/*
 * Finds where a ray enters a box by clipping it, in the object's space, to the stretch between
 * each pair of faces. The latest entry over the axes is the hit, and its face gives the normal.
 * boundingRadius() sizes the world ball that decides whether a cast reaches this test.
 */
#include "platform/physics/BoxCollider.h"

#include <cmath>
#include <limits>

#include "platform/data/Describe.h"

namespace sky {

float BoxCollider::boundingRadius() const {
    return glm::length(size_) * 0.5f;
}

bool BoxCollider::intersectRay(const glm::mat4& toWorld, const glm::vec3& o, const glm::vec3& d, float& distance,
                               glm::vec3& normal) const {
    // Slabs in the box's own space; the ray parameter is the same there because the map is affine.
    const glm::mat4 toLocal = glm::inverse(toWorld);
    const glm::vec3 lo = glm::vec3(toLocal * glm::vec4(o, 1)) - center();
    const glm::vec3 ld = glm::vec3(toLocal * glm::vec4(d, 0));
    const glm::vec3 half = glm::abs(size_) * 0.5f;
    if (glm::all(glm::lessThan(glm::abs(lo), half))) return false;  // starts inside
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, so it misses unless it starts
        // between them.
        if (std::abs(ld[i]) < 1e-12f) {
            if (lo[i] < -half[i] || lo[i] > half[i]) return false;
            continue;
        }
        float t1 = (-half[i] - lo[i]) / ld[i];
        float t2 = (half[i] - lo[i]) / ld[i];
        // With lo = -3, half = 0.5 and ld = 1, t1 is 2.5 and t2 is 3.5: entry by the low face,
        // normal -1. A ray going the other way swaps them.
        float s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    // Starts inside have already returned, so a negative entry means the box lies behind.
    if (axis < 0 || tNear < 0) return false;
    distance = tNear;
    glm::vec3 ln(0);
    ln[axis] = sign;
    // Normals map with the inverse transpose.
    normal = glm::normalize(glm::vec3(glm::transpose(toLocal) * glm::vec4(ln, 0)));
    return true;
}

void BoxCollider::describe(Describe<BoxCollider>& d) {
    d.inherit<Collider>().property("size", &BoxCollider::size, &BoxCollider::setSize);
}
SKY_COMPONENT(BoxCollider);

}  // namespace sky
