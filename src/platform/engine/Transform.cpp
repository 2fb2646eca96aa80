#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/BlockPool.h"
#include "platform/engine/SceneObject.h"

namespace sky {

namespace euler {

float wrap360(float a) {
    // Angles read back from a turn lie within a turn of zero already, where the remainder is the angle itself.
    float w = a > -360.0f && a < 360.0f ? a : std::fmod(a, 360.0f);
    if (w < 0) w += 360.0f;
    if (w >= 360.0f) w -= 360.0f;
    // Values a rounding error below 360 read as 0, as a designer would expect.
    if (360.0f - w < 1e-4f) w = 0;
    return w;
}

glm::vec3 fromQuat(const glm::quat& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row]. With R = Ry Rx Rz, R(1,2) = -sin x.
    const float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1], m00 = m[0][0], m20 = m[0][2];
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x, y, z;
    if (std::abs(sx) < 0.999999f) {
        x = std::asin(sx);
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: roll and yaw turn about the same axis; keep it all in yaw.
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m20, m00);
        z = 0;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

}  // namespace euler

glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorld() const {
    glm::mat4 m = localMatrix();
    for (const Transform* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

glm::vec3 Transform::position() const {
    glm::vec3 p = localPosition_;
    for (const Transform* t = parent_; t; t = t->parent_)
        p = t->localPosition_ + t->localRotation_ * (t->localScale_ * p);
    return p;
}

void Transform::setPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? glm::vec3(parent_->worldToLocal() * glm::vec4(p, 1)) : p;
    moved();
}

void Transform::setRotation(const glm::quat& q) {
    // The parent's turn is a unit one: its conjugate undoes it, and the result is brought back to unit length.
    localRotation_ = renormalized(parent_ ? glm::conjugate(parent_->rotation()) * q : q);
    moved();
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s *= t->localScale_;
    return s;
}

void Transform::rotate(const glm::vec3& degrees, Space space) {
    if (degrees.x == 0 && degrees.z == 0 && (space == Space::Self || !parent_)) {
        // A turn about y alone, the most common one (spinning props, headings): the products with its zero parts
        // written out of the quaternion product, which gives the same numbers.
        float c, s;
        euler::halfAngle(degrees.y, c, s);
        const glm::quat q = localRotation_;
        localRotation_ =
            renormalized(space == Space::Self
                             ? glm::quat(q.w * c - q.y * s, q.x * c - q.z * s, q.w * s + q.y * c, q.z * c + q.x * s)
                             : glm::quat(c * q.w - s * q.y, c * q.x + s * q.z, c * q.y + s * q.w, c * q.z - s * q.x));
        moved();
        return;
    }
    const glm::quat turn = euler::toQuat(degrees);
    if (space == Space::Self) {
        localRotation_ = renormalized(localRotation_ * turn);
        moved();
    } else if (!parent_) {
        localRotation_ = renormalized(turn * localRotation_);  // a root's world turn is its own
        moved();
    } else {
        setRotation(turn * rotation());
    }
}

void Transform::translate(const glm::vec3& delta, Space space) {
    setPosition(position() + (space == Space::World ? delta : rotation() * delta));
}

static_assert(sizeof(Transform) <= 64, "a transform keeps to one cache line");

void* Transform::operator new(std::size_t size) {
    return BlockPool::transforms().allocate(size);
}
void Transform::operator delete(void* p, std::size_t size) noexcept {
    BlockPool::transforms().release(p, size);
}

const std::vector<Transform*>& Transform::children() const {
    return owner_->children_;
}

Transform* Transform::find(std::string_view name) const {
    for (Transform* c : children())
        if (c->owner_->name() == name) return c;
    return nullptr;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children();
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::reportMove() {
    for (PlacementWatch* w = owner_->watches_; w; w = w->next_) w->placementChanged();
    for (Transform* c : owner_->children_)
        if (c->watchedBelow_ != 0) c->reportMove();
}

void Transform::countWatches(int n) {
    for (Transform* t = this; t; t = t->parent_) t->watchedBelow_ += n;
}

void Transform::watch(PlacementWatch& w) {
    w.next_ = owner_->watches_;
    owner_->watches_ = &w;
    countWatches(1);
}

void Transform::unwatch(PlacementWatch& w) {
    for (PlacementWatch** at = &owner_->watches_; *at; at = &(*at)->next_)
        if (*at == &w) {
            *at = w.next_;
            w.next_ = nullptr;
            countWatches(-1);
            return;
        }
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    owner_->setParent(parent ? &parent->sceneObject() : nullptr, keepWorld);
}

}  // namespace sky
