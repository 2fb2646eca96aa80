/*
 * Intersects a ray with a capsule in world space, taken as the points within r of a core segment
 * from a to b. The round side is solved first as an endless cylinder; when that hit falls beyond
 * the segment's ends, or the ray runs along the axis, the spheres at a and b decide. Scale goes
 * into r and the segment beforehand, so the caps stay round under uneven scales.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Describe.h"

namespace sky {

float CapsuleCollider::boundingRadius() const {
    return std::max(std::abs(radius_), std::abs(height_) * 0.5f);
}

bool CapsuleCollider::intersectRay(const glm::mat4& toWorld, const glm::vec3& o, const glm::vec3& d, float& distance,
                                   glm::vec3& normal) const {
    const int ax = direction_ < 0 || direction_ > 2 ? 1 : direction_;
    const glm::vec3 s = axisScale(toWorld);
    const float r = radius_ * std::max(s[(ax + 1) % 3], s[(ax + 2) % 3]);
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
    if (!(r > 0)) return false;
    glm::vec3 axisLocal(0);
    axisLocal[ax] = 1;
    const glm::vec3 axisWorld = glm::normalize(glm::vec3(toWorld * glm::vec4(axisLocal, 0)));
    // The height includes the caps: unscaled, radius 0.5 and height 2 leave 0.5 each way. A height
    // below the diameter clamps to 0, which leaves a sphere.
    const float segHalf = std::max(0.0f, height_ * 0.5f * s[ax] - r);
    const glm::vec3 c = glm::vec3(toWorld * glm::vec4(center(), 1));
    const glm::vec3 a = c - axisWorld * segHalf;
    const glm::vec3 b = c + axisWorld * segHalf;

    // Starting inside: the nearest point of the core segment is closer than the radius.
    const glm::vec3 ba = b - a;
    const glm::vec3 oa = o - a;
    const float baba = glm::dot(ba, ba);
    const float h0 = baba > 0 ? glm::clamp(glm::dot(oa, ba) / baba, 0.0f, 1.0f) : 0.0f;
    const glm::vec3 toCore = oa - ba * h0;
    if (glm::dot(toCore, toCore) < r * r) return false;

    // The round side first, then the caps.
    const float bard = glm::dot(ba, d);
    const float baoa = glm::dot(ba, oa);
    const float rdoa = glm::dot(d, oa);
    const float oaoa = glm::dot(oa, oa);
    const float qa = baba - bard * bard;
    if (baba > 0 && qa > 1e-12f) {
        const float qb = baba * rdoa - baoa * bard;
        const float qc = baba * oaoa - baoa * baoa - r * r * baba;
        const float disc = qb * qb - qa * qc;
        // The caps lie within the endless cylinder, so a ray that misses it misses them too.
        if (disc < 0) return false;
        const float tt = (-qb - std::sqrt(disc)) / qa;
        // Place along the segment scaled by its squared length: 0 is a, baba is b.
        const float y = baoa + tt * bard;
        if (y > 0 && y < baba) {
            // The shape is convex and the origin is outside it, so an entry behind the origin
            // means the ray has already left.
            if (tt < 0) return false;
            distance = tt;
            const glm::vec3 p = o + d * tt;
            normal = glm::normalize(p - (a + ba * (y / baba)));
            return true;
        }
    }
    // A cap: the sphere at whichever end the ray meets first.
    bool any = false;
    for (const glm::vec3& end : {a, b}) {
        const glm::vec3 oc = o - end;
        const float qb = glm::dot(d, oc);
        const float qc = glm::dot(oc, oc) - r * r;
        const float disc = qb * qb - qc;
        if (disc < 0) continue;
        const float tt = -qb - std::sqrt(disc);
        if (tt < 0 || (any && tt >= distance)) continue;
        any = true;
        distance = tt;
        normal = glm::normalize(o + d * tt - end);
    }
    return any;
}

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    d.inherit<Collider>()
        .property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius)
        .property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight)
        .property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
}
SKY_COMPONENT(CapsuleCollider);

}  // namespace sky
