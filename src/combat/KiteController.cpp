#include "combat/KiteController.h"

#include <algorithm>
#include <cmath>

#include "combat/GameManager.h"
#include "combat/KiteAiScript.h"
#include "level/LevelManagerScript.h"
#include "platform/anim/Animator.h"
#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Slider.h"

namespace sky {

namespace {
/// The stick's speed is written for this frame time: a full stick flies moveSpeed × this metres per
/// second of game time at any frame rate.
constexpr float kFlightFrameSeconds = 1.0f / 60.0f;
/// A let-out or pull-in step covers this share of its length per second (all of it in a frame of
/// 1/15 s or longer).
constexpr float kStepRate = 15.0f;
/// Life per second the player wins back while fighting, and the life above which nothing comes back.
constexpr float kFightRegainPerSecond = 20.0f;
constexpr float kRegainCeiling = 100.0f;
/// A rival's hit costs the player this many times its damage per second.
constexpr float kHitMultiplier = 3.0f;
/// How near and how far the string lets the kite go along z, metres.
constexpr float kNearestZ = -5.0f;
constexpr float kFarthestZ = 100.0f;
/// A cut kite's body falls this fast, metres per second of game time.
constexpr float kFallSpeed = 1.0f;

// Below the low end gives the low end, above the high end the high end, even in a box drawn inside out.
float boxClamp(float a, float lo, float hi) {
    return a < lo ? lo : (a > hi ? hi : a);
}
}  // namespace

FoundInstance<KiteController> KiteController::instance{"There is no gameObject with KiteCOntroller Attached"};

KiteController* KiteController::Instance() {
    return instance.get();
}

void KiteController::describe(Describe<KiteController>& d) {
    d.field("moveSpeed", &KiteController::moveSpeed)
        .field("minX", &KiteController::minX)
        .field("minY", &KiteController::minY)
        .field("maxX", &KiteController::maxX)
        .field("maxY", &KiteController::maxY)
        .field("dheelSpeed", &KiteController::dheelSpeed)
        .field("khenchSpeed", &KiteController::khenchSpeed)
        .field("kiteDamageToOtherKites", &KiteController::kiteDamageToOtherKites)
        .field("isKiteCut", &KiteController::isKiteCut)
        .field("isInPeecha", &KiteController::isInPeecha)
        .field("life", &KiteController::life)
        .op("ResetValues", &KiteController::ResetValues);
}

void KiteController::created() {
    kiteRigidBody = getComponent<Rigidbody>();
    if (Camera* cam = Camera::main(engine())) mainCamera = &cam->sceneObject();
    kiteAnimator = getComponent<Animator>();
    if (kiteAnimator) kiteAnimator->setBool("idle", true);
    dorLineRenderer = getComponentInChildren<LineRenderer>();
    gameManager = GameManager::Instance();
}

void KiteController::update() {
    const float dt = time().delta;
    Input& input = engine().service<Input>();
    // The camera may come later than the kite in a scene's file, and the kite's children are shown just
    // after the kite itself: what set-up could not find yet is looked for again until found.
    if (!mainCamera)
        if (Camera* cam = Camera::main(engine())) mainCamera = &cam->sceneObject();
    if (!gameManager) gameManager = GameManager::Instance();
    if (!dorLineRenderer) dorLineRenderer = getComponentInChildren<LineRenderer>();

    h = input.axis("Horizontal");
    v = input.axis("Vertical");

    Transform* body = transform().child(0);
    if (dorLineRenderer && body) dorLineRenderer->setPosition(0, body->position());

    if (gameManager && gameManager->kiteHealthSlider) gameManager->kiteHealthSlider->setValue(life);

    // Flight.
    if ((v == 0 && h == 0) || isKiteCut || isInPeecha) {
        if (kiteRigidBody) kiteRigidBody->velocity = glm::vec3(0);
        if (kiteAnimator) kiteAnimator->setBool("idle", true);
    } else {
        // The speed is per second of game time: a fast screen flies as far in a second as a 60 Hz one.
        const float rt = time().realDelta;
        const float scale = rt > 0 ? dt / rt : 0.0f;
        if (kiteRigidBody) kiteRigidBody->velocity = glm::vec3(h, v, 0) * moveSpeed * kFlightFrameSeconds * scale;
        if (kiteAnimator) kiteAnimator->setBool("idle", false);
        const glm::vec3 cam = mainCamera ? mainCamera->transform().eulerAngles() : glm::vec3(0);
        transform().setEulerAngles({cam.x, cam.y, std::atan2(v, h) * 180.0f / 3.1415927f - 90.0f});
    }

    // The string keys: let out wins over pull in.
    const bool dheel = input.key(keys::E);
    const bool khench = input.key(keys::Q);
    const float stepFactor = std::clamp(kStepRate * dt, 0.0f, 1.0f);
    if (dheel && !isKiteCut) {
        if (isInPeecha) {
            if (kiteAnimator) kiteAnimator->setBool("dheelKhench", true);
            peechaFight = true;
        } else {
            const glm::vec3 p = transform().position();
            transform().setPosition(glm::mix(p, p + transform().forward() * dheelSpeed, stepFactor));
            if (kiteAnimator) kiteAnimator->setBool("dheelKhench", true);
        }
    } else if (khench && !isKiteCut) {
        // Pulling in while entangled does nothing at all: a fight goes on as it was.
        if (!isInPeecha) {
            const glm::vec3 p = transform().position();
            transform().setPosition(glm::mix(p, p - transform().forward() * khenchSpeed, stepFactor));
            if (kiteAnimator) kiteAnimator->setBool("dheelKhench", true);
        }
    } else {
        if (kiteAnimator) kiteAnimator->setBool("dheelKhench", false);
        peechaFight = false;
    }

    if (!isKiteCut) {
        const glm::vec3 p = transform().position();
        transform().setPosition(
            {boxClamp(p.x, minX, maxX), boxClamp(p.y, minY, maxY), boxClamp(p.z, kNearestZ, kFarthestZ)});
    }

    // The string ray, from the string's own object towards its far end.
    hitSomething_ = false;
    if (dorLineRenderer) {
        const glm::vec3 p0 = dorLineRenderer->getPosition(0);
        const glm::vec3 p1 = dorLineRenderer->getPosition(1);
        hitSomething_ = engine().service<Physics>().raycast(dorLineRenderer->transform().position(), p1 - p0, hit);
    }
    Collider* onString = nullptr;
    if (hitSomething_) {
        if (isKiteCut) {
            MoveKiteDownAfterCut();
            return;
        }
        if (hit.collider->sceneObject().compareTag("Enemy_Kite")) onString = hit.collider;
    }
    // Entangled strings stay crossed: a frame whose ray slips past the caught body (the kite body sways
    // the ray's direction a little) still finds it, so a fight is never lost to a grazing touch.
    if (!onString && isInPeecha && !isKiteCut && lockedBody_ && lockedBody_->sceneObject().shown())
        onString = lockedBody_.get();
    if (onString) {
        SceneObject& other = onString->sceneObject();
        logInfo(other.name());
        isInPeecha = true;
        KiteAiScript* rival = other.getComponentInParent<KiteAiScript>();
        lockedBody_ = onString;
        lockedRival_ = rival;
        if (rival) rival->isinPeecha = true;
        if (peechaFight) {
            if (gameManager && gameManager->kiteHealthSlider)
                gameManager->kiteHealthSlider->sceneObject().setActive(true);
            if (life < kRegainCeiling) life = life + kFightRegainPerSecond * dt;
            if (rival) rival->TakeDamage(kiteDamageToOtherKites);
        }
    }
    if (isKiteCut) MoveKiteDownAfterCut();
}

void KiteController::TakeDamage(float damageAmmount) {
    if (life > 0) {
        life = life - time().delta * damageAmmount * kHitMultiplier;
        return;
    }
    isKiteCut = true;
    if (LevelManagerScript* lm = LevelManagerScript::instance.get()) lm->LevelFailed();
}

KiteAiScript* KiteController::lockedRival() const {
    return isInPeecha ? lockedRival_.get() : nullptr;
}

void KiteController::ResetValues() {
    isKiteCut = false;
    isInPeecha = false;
}

void KiteController::MoveKiteDownAfterCut() {
    if (Transform* body = transform().child(0))
        body->setPosition(body->position() + glm::vec3(0, -kFallSpeed, 0) * time().delta);
    if (dorLineRenderer) dorLineRenderer->sceneObject().setActive(false);
    if (kiteAnimator) kiteAnimator->setEnabled(false);
}

SKY_COMPONENT(KiteController);

}  // namespace sky
