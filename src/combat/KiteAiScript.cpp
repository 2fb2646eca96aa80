#include "combat/KiteAiScript.h"

#include <algorithm>
#include <cmath>

#include "combat/KiteController.h"
#include "core/AudioScript.h"
#include "level/LevelManagerScript.h"
#include "platform/data/Describe.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"

namespace sky {

namespace {
/// Every drift and rest phase of a rival lasts W seconds, W drawn once from this range (upper bound
/// excluded).
constexpr int kShortestPhaseSeconds = 5;
constexpr int kPhaseSecondsEnd = 10;
/// The drift keeps the rival's pitch in this window, degrees (nose up between 1 and 30 degrees).
constexpr float kLowestPitch = -30.0f;
constexpr float kHighestPitch = -1.0f;
/// Resting, the roll eases back to level at this share per second.
constexpr float kRollEaseRate = 15.0f;
/// A cut rival stays this long, game seconds, before it goes.
constexpr double kCutRivalSeconds = 1.0;

/// An angle brought into [-180, 180).
float signedDegrees(float a) {
    return a - 360.0f * std::floor((a + 180.0f) / 360.0f);
}
}  // namespace

void KiteAiScript::describe(Describe<KiteAiScript>& d) {
    d.field("life", &KiteAiScript::life)
        .field("damageToPlayer", &KiteAiScript::damageToPlayer)
        .field("moveSpeed", &KiteAiScript::moveSpeed)
        .field("isinPeecha", &KiteAiScript::isinPeecha)
        .field("yawRange", &KiteAiScript::yawRange)
        .op("DeductLife", &KiteAiScript::DeductLife);
}

float KiteAiScript::ClampAngle(float angle, float from, float to) {
    if (angle < 0) angle += 360;
    if (angle > 180) return std::max(angle, from + 360);
    return std::min(angle, to);
}

void KiteAiScript::firstRun() {
    wait = static_cast<float>(random().range(kShortestPhaseSeconds, kPhaseSecondsEnd));
    startYaw_ = transform().eulerAngles().y;
    startRoutine(KiteFlyCoroutine());
}

Routine KiteAiScript::KiteFlyCoroutine() {
    co_await gameSeconds(wait);
    for (;;) {
        h = random().range(-1.0f, 1.0f);
        v = random().range(-1.0f, 1.0f);
        co_await gameSeconds(wait);
        h = 0;
        v = 0;
        co_await gameSeconds(wait);
    }
}

void KiteAiScript::update() {
    if (isDead) return;
    const float dt = time().delta;
    if (isinPeecha) {
        LevelManagerScript* lm = LevelManagerScript::instance.get();
        if (lm && lm->levelPrefs == 1 && lm->handPointerImage) lm->handPointerImage->setActive(true);
        DeductLife();
        return;
    }
    Transform& t = transform();
    const glm::quat q = t.rotation();
    const glm::vec3 e = euler::fromQuat(q);
    if (h == 0 && v == 0) {
        // Resting: the roll eases back to level.
        t.setRotation(glm::slerp(q, euler::toQuat({e.x, e.y, 0}), std::clamp(kRollEaseRate * dt, 0.0f, 1.0f)));
        return;
    }
    // Drifting: pitch kept in its window, roll from the drift, then the turn about the world's x and y axes.
    if (h != driftRollH_ || v != driftRollV_) {
        driftRoll_ = std::atan2(v, h) * 180.0f / 3.1415927f;
        driftRollH_ = h;
        driftRollV_ = v;
    }
    const glm::quat facing = euler::toQuat({ClampAngle(e.x, kLowestPitch, kHighestPitch), e.y, driftRoll_});
    t.setRotation(euler::toQuat(glm::vec3(v, h, 0) * dt * moveSpeed) * glm::normalize(facing));
    if (yawRange > 0) {
        // At the edge of its patch of sky the rival turns back, so that it never drifts out of reach.
        const glm::vec3 turned = t.eulerAngles();
        const float off = signedDegrees(turned.y - startYaw_);
        if (std::abs(off) > yawRange) {
            const float edge = startYaw_ + (off > 0 ? yawRange : -yawRange);
            t.setRotation(euler::toQuat({turned.x, edge, turned.z}));
            if ((off > 0) == (h > 0)) h = -h;
        }
    }
}

void KiteAiScript::TakeDamage(float damage) {
    if (isDead) return;
    life = life - time().delta * damage;
    if (life <= 0) {
        if (AudioScript* audio = AudioScript::instance.get()) audio->PlayKiteCutSound();
        engine().service<Device>().vibrate();
        engine().destroy(sceneObject(), kCutRivalSeconds);
    }
}

void KiteAiScript::DeductLife() {
    if (KiteController* kite = KiteController::Instance()) kite->TakeDamage(damageToPlayer);
}

void KiteAiScript::hidden() {
    // When the whole scene goes, the player's kite and the level manager go with it: the rival only stops.
    const bool sceneEnding = engine().unloadingScene();
    LevelManagerScript* lm = sceneEnding ? nullptr : LevelManagerScript::instance.get();
    if (lm && lm->levelPrefs == 1 && lm->handPointerImage) lm->handPointerImage->setActive(false);
    isDead = true;
    // Only a shown player's kite is released: when the game closes, the kite may have gone first.
    if (sceneEnding || !engine().findFirstActive<KiteController>()) return;
    if (KiteController* kite = KiteController::Instance()) kite->ResetValues();
}

SKY_COMPONENT(KiteAiScript);

}  // namespace sky
