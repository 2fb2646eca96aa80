/*
 * Intersects a ray with a ball in world space, where uneven scales still leave it round because a
 * single scaled radius is used.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/intersect.hpp>

#include "platform/data/Describe.h"

namespace sky {

float SphereCollider::boundingRadius() const {
    return std::abs(radius_);
}

bool SphereCollider::intersectRay(const glm::mat4& toWorld, const glm::vec3& o, const glm::vec3& d, float& distance,
                                  glm::vec3& normal) const {
    const glm::vec3 c = glm::vec3(toWorld * glm::vec4(center(), 1));
    const glm::vec3 s = axisScale(toWorld);
    const float r = radius_ * std::max(s.x, std::max(s.y, s.z));
    if (!(r > 0)) return false;
    const glm::vec3 oc = o - c;
    // An origin inside must leave here, as glm would otherwise report the far side, where the ray
    // comes out.
    if (glm::dot(oc, oc) < r * r) return false;
    glm::vec3 position;
    if (!glm::intersectRaySphere(o, d, c, r, position, normal)) return false;
    // d has unit length, so this projection is the distance along the ray.
    distance = glm::dot(position - o, d);
    return distance >= 0;
}

void SphereCollider::describe(Describe<SphereCollider>& d) {
    d.inherit<Collider>().property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
}
SKY_COMPONENT(SphereCollider);

}  // namespace sky
