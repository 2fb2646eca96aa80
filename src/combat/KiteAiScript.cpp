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

void KiteAiScript::describe(Describe<KiteAiScript>& d) {
    d.field("life", &KiteAiScript::life)
        .field("damageToPlayer", &KiteAiScript::damageToPlayer)
        .field("moveSpeed", &KiteAiScript::moveSpeed)
        .field("isinPeecha", &KiteAiScript::isinPeecha)
        .op("DeductLife", &KiteAiScript::DeductLife);
}

float KiteAiScript::ClampAngle(float angle, float from, float to) {
    if (angle < 0) angle += 360;
    if (angle > 180) return std::max(angle, from + 360);
    return std::min(angle, to);
}

void KiteAiScript::firstRun() {
    wait = static_cast<float>(random().range(5, 10));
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
        t.setRotation(glm::slerp(q, euler::toQuat({e.x, e.y, 0}), std::clamp(15.0f * dt, 0.0f, 1.0f)));
        return;
    }
    // Drifting: pitch kept in its window, roll from the drift, then the turn about the world's x and y axes.
    const glm::quat facing = euler::toQuat({ClampAngle(e.x, -30, -1), e.y, std::atan2(v, h) * 180.0f / 3.1415927f});
    t.setRotation(euler::toQuat(glm::vec3(v, h, 0) * dt * moveSpeed) * glm::normalize(facing));
}

void KiteAiScript::TakeDamage(float damage) {
    if (isDead) return;
    life = life - time().delta * damage;
    if (life <= 0) {
        if (AudioScript* audio = AudioScript::instance.get()) audio->PlayKiteCutSound();
        engine().service<Device>().vibrate();
        engine().destroy(sceneObject(), 1.0);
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
