#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace sky {

namespace {
constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
/// How much the ball test widens each ball, as a share of its radius plus its distance along the ray: float
/// rounding in the test must never drop a collider that the exact test would hit, so the ball test errs
/// towards letting a few more through.
constexpr float kBallSlack = 1e-4f;
/// The exact tests lose about a float's precision of the squared distance to a shape far along the ray
/// (a ball of radius 0.5 some 5,000 units out is hit from about 2 units wide of it), and so does the ball
/// test's own distance from the line; it lets several times that much through, as a share of the squared
/// distance to the ball.
constexpr float kFarSlack = 32 * std::numeric_limits<float>::epsilon();
/// The sweep tests the balls a block at a time and writes down the ones that pass only in blocks where any
/// did; within a block it tests runs of a fixed length (vector code) up to the last collider. The ball
/// arrays grow by whole blocks, so that a run never reads past their end.
constexpr std::size_t kBallBlock = 64;
constexpr std::size_t kBallLanes = 8;
}  // namespace

void Physics::addCollider(Collider& c) {
    c.physicsIndex_ = colliders_.size();
    colliders_.push_back(&c);
    if (ballX_.size() < colliders_.size())
        for (std::vector<float>* a : {&ballX_, &ballY_, &ballZ_, &ballR_}) a->resize(a->size() + kBallBlock);
    writeBall(c);
    c.stale_ = false;
}

void Physics::removeCollider(Collider& c) {
    if (c.staleSlot_ < stale_.size()) {
        stale_[c.staleSlot_] = stale_.back();
        stale_[c.staleSlot_]->staleSlot_ = c.staleSlot_;
        stale_.pop_back();
    }
    c.staleSlot_ = kNowhere;
    const std::size_t i = c.physicsIndex_;
    if (i >= colliders_.size()) return;
    const std::size_t last = colliders_.size() - 1;
    colliders_[i] = colliders_[last];
    colliders_[i]->physicsIndex_ = i;
    colliders_.pop_back();
    for (std::vector<float>* a : {&ballX_, &ballY_, &ballZ_, &ballR_}) (*a)[i] = (*a)[last];
    c.physicsIndex_ = kNowhere;
}

void Physics::writeBall(const Collider& c) const {
    const glm::vec4 ball = c.worldBall();
    const std::size_t i = c.physicsIndex_;
    ballX_[i] = ball.x;
    ballY_[i] = ball.y;
    ballZ_[i] = ball.z;
    ballR_[i] = ball.w;
}

void Physics::refreshStale() const {
    for (Collider* c : stale_) {
        writeBall(*c);
        c->stale_ = false;
        c->staleSlot_ = kNowhere;
    }
    stale_.clear();
}

bool Physics::raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, int layerMask, float maxDistance) const {
    const float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len)) return false;
    const glm::vec3 d = direction / len;
    refreshStale();

    // The broad phase: every ball the ray passes through, ahead of the origin and within reach. The balls
    // are tested a block at a time in a loop without branches, which the compiler turns into vector code,
    // and only the ones that pass are written down.
    const std::size_t count = colliders_.size();
    if (candidates_.size() < count) candidates_.resize(count);
    Candidate* out = candidates_.data();
    std::size_t kept = 0;
    alignas(16) float along[kBallBlock];
    alignas(16) float reachSq[kBallBlock];
    alignas(16) std::int32_t through[kBallBlock];
    for (std::size_t base = 0; base < count; base += kBallBlock) {
        // The last run may reach past the last collider; those balls are tested and dropped.
        const float* xs = ballX_.data() + base;
        const float* ys = ballY_.data() + base;
        const float* zs = ballZ_.data() + base;
        const float* rs = ballR_.data() + base;
        const std::size_t n = std::min(kBallBlock, count - base);
        const std::size_t tested = (n + kBallLanes - 1) / kBallLanes * kBallLanes;
        std::int32_t any = 0;
        for (std::size_t lane = 0; lane < tested; lane += kBallLanes) {
            for (std::size_t j = lane; j < lane + kBallLanes; ++j) {
                const float tx = xs[j] - origin.x, ty = ys[j] - origin.y, tz = zs[j] - origin.z;
                const float a = tx * d.x + ty * d.y + tz * d.z;
                const float t2 = tx * tx + ty * ty + tz * tz;
                const float reach = rs[j] + kBallSlack * (rs[j] + std::abs(a));
                const float r2 = reach * reach + kFarSlack * t2;
                const float past = a - maxDistance;
                along[j] = a;
                reachSq[j] = r2;
                // Through the ball's side (the squared distance of its centre from the ray's line is t2 - a²),
                // not wholly behind the origin, not wholly beyond the ray's end.
                through[j] = (t2 - a * a <= r2) & ((a >= 0) | (a * a <= r2)) & ((past <= 0) | (past * past <= r2));
                any |= through[j];
            }
        }
        if (!any) continue;  // most blocks, for a ray that passes few balls
        for (std::size_t j = 0; j < n; ++j)
            if (through[j]) out[kept++] = {along[j] - std::sqrt(reachSq[j]), static_cast<std::uint32_t>(base + j)};
    }
    std::sort(out, out + kept, [](const Candidate& a, const Candidate& b) { return a.entry < b.entry; });

    // The exact tests, nearest ball first, until the balls start beyond the best hit.
    bool found = false;
    float best = maxDistance;
    for (std::size_t k = 0; k < kept; ++k) {
        const Candidate& cand = out[k];
        if (cand.entry > best) break;
        Collider* c = colliders_[cand.index];
        const int layer = c->sceneObject().layer();
        if (layer < 0 || layer > 31 || !((layerMask >> layer) & 1)) continue;
        float t = 0;
        glm::vec3 n{0};
        if (!c->intersectRay(c->transform().localToWorld(), origin, d, t, n) || !(t <= best)) continue;
        // Equal distances keep the collider that was shown first, so a tie never flickers.
        if (found && t == best && c->creationOrder() > hit.collider->creationOrder()) continue;
        best = t;
        found = true;
        hit.collider = c;
        hit.distance = t;
        hit.normal = n;
    }
    if (found) hit.point = origin + d * hit.distance;
    return found;
}

void Physics::physicsStep(Engine&, float dt) {
    // A body's step may hide or show others; walk a copy of the list.
    const std::vector<Rigidbody*> bodies = bodies_;
    for (Rigidbody* b : bodies)
        if (b->alive() && b->isShown()) b->integrate(dt, gravity);
}

}  // namespace sky
