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

/// Cosine and sine of half an angle: what a turn about one axis is built from.
struct HalfAngle {
    float c = 1;
    float s = 0;
};
HalfAngle halfAngleOf(float degrees) {
    HalfAngle a;
    euler::halfAngle(degrees, a.c, a.s);
    return a;
}
/// Half of the angle atan2(s, c) reads, straight from s and c (any positive multiple of its sine and cosine):
/// two square roots instead of an arc tangent, a sine and a cosine. It comes out in (-90, 90] degrees, where the
/// angle read back in [0, 360) would halve to 180 more: the same turn, its quaternion's sign flipped.
HalfAngle halfOf(float s, float c) {
    const float r = std::sqrt(s * s + c * c);
    if (!(r > 0)) return {};
    const float cn = c / r, sn = s / r;
    if (cn >= 0) {
        const float ch = std::sqrt(0.5f * (1 + cn));
        return {ch, sn / (2 * ch)};
    }
    const float sh = std::copysign(std::sqrt(0.5f * (1 - cn)), sn);  // at least the root of a half: no 0 / 0
    return {sn / (2 * sh), sh};
}
/// Half of an angle between -90 and 90 degrees, from its sine.
HalfAngle halfOfSine(float s) {
    const float ch = std::sqrt(0.5f * (1 + std::sqrt(1 - s * s)));
    return {ch, s / (2 * ch)};
}

/// Beyond this sine of the pitch the kite looks straight up or down, and the angles read back put all of the
/// heading into yaw (as euler::fromQuat does).
constexpr float kStraightUpSine = 0.999999f;
/// A pitch this close below level reads back as level (the angles read back round a hair below 360 to 0).
const float kLevelSine = std::sin(glm::radians(1e-4f));
const float kLowestPitchSine = std::sin(glm::radians(kLowestPitch));
const HalfAngle kLowestPitchHalf = halfAngleOf(kLowestPitch);
const HalfAngle kHighestPitchHalf = halfAngleOf(kHighestPitch);
/// The yaw window's quick test lets through headings this close inside the edge (cosine of the offset), so
/// that the exact test in degrees has the last word at the edge.
constexpr float kYawEdgeSlack = 1e-5f;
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
    startYawCos_ = std::cos(glm::radians(startYaw_));
    startYawSin_ = std::sin(glm::radians(startYaw_));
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
    // The angles are read from the rotation's matrix entries (R = Ry Rx Rz: R(1,2) is minus the sine of the
    // pitch) and the turns rebuilt from their half angles, which gives the same flight as reading the angles
    // back in degrees and turning by them, at a fraction of the arc tangents, sines and cosines.
    Transform& t = transform();
    const glm::quat q = t.rotation();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float m00 = 1 - 2 * (yy + zz), m11 = 1 - 2 * (xx + zz), m22 = 1 - 2 * (xx + yy);
    const float m10 = 2 * (q.x * q.y + q.w * q.z), m02 = 2 * (q.x * q.z + q.w * q.y);
    const float m20 = 2 * (q.x * q.z - q.w * q.y), m12 = 2 * (q.y * q.z - q.w * q.x);
    const float sinPitch = std::clamp(-m12, -1.0f, 1.0f);
    const bool straightUpOrDown = !(std::abs(sinPitch) < kStraightUpSine);
    if (h == 0 && v == 0) {
        // Resting: the roll eases back to level, a slerp towards the same pitch and yaw without the roll. That
        // slerp turns about the kite's own z by a share of the roll, so it is that turn.
        const float ease = std::clamp(kRollEaseRate * dt, 0.0f, 1.0f);
        if (straightUpOrDown) {
            const HalfAngle yaw = halfOf(-m20, m00);
            const HalfAngle pitch = sinPitch > 0 ? halfAngleOf(90) : halfAngleOf(-90);
            t.setRotation(glm::slerp(q, euler::fromHalfAngles(pitch.c, pitch.s, yaw.c, yaw.s, 1, 0), ease));
            return;
        }
        const float back = -0.5f * ease * std::atan2(m10, m11);
        t.setRotation(q * glm::quat(std::cos(back), 0, 0, std::sin(back)));
        return;
    }
    // Drifting: pitch kept in its window, roll from the drift, then the turn about the world's x and y axes.
    if (h != driftRollH_ || v != driftRollV_) {
        euler::halfAngle(std::atan2(v, h) * 180.0f / 3.1415927f, driftRollCos_, driftRollSin_);
        driftRollH_ = h;
        driftRollV_ = v;
    }
    HalfAngle pitch, yaw;
    if (straightUpOrDown) {
        yaw = halfOf(-m20, m00);
        pitch = sinPitch > 0 ? kHighestPitchHalf : kLowestPitchHalf;
    } else {
        yaw = halfOf(m02, m22);
        if (!(sinPitch < -kLevelSine))
            pitch = kHighestPitchHalf;  // level or nose down: up to the window's top
        else if (sinPitch <= kLowestPitchSine)
            pitch = kLowestPitchHalf;
        else
            pitch = halfOfSine(sinPitch);
    }
    const glm::quat facing = euler::fromHalfAngles(pitch.c, pitch.s, yaw.c, yaw.s, driftRollCos_, driftRollSin_);
    t.setRotation(euler::toQuat(glm::vec3(v, h, 0) * dt * moveSpeed) * facing);
    if (yawRange > 0 && yawRange < 180) {
        // At the edge of its patch of sky the rival turns back, so that it never drifts out of reach. A quick
        // test on the cosine of the heading's offset first: most frames are well inside.
        if (yawRange != yawRangeCosFor_) {
            yawRangeCos_ = std::cos(glm::radians(yawRange));
            yawRangeCosFor_ = yawRange;
        }
        const glm::quat r = t.rotation();
        const float rxx = r.x * r.x, ryy = r.y * r.y, rzz = r.z * r.z;
        const bool rStraight = !(std::abs(2 * (r.y * r.z - r.w * r.x)) < kStraightUpSine);
        const float sy = rStraight ? -2 * (r.x * r.z - r.w * r.y) : 2 * (r.x * r.z + r.w * r.y);
        const float cy = rStraight ? 1 - 2 * (ryy + rzz) : 1 - 2 * (rxx + ryy);
        const float len = std::sqrt(sy * sy + cy * cy);
        if (len > 0 && (cy * startYawCos_ + sy * startYawSin_) / len >= yawRangeCos_ + kYawEdgeSlack) return;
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
    // The fight goes on through the cut rival's last second, but it is cut only once: one cut sound, one
    // vibration, one destruction.
    if (life <= 0 && !isCut_) {
        isCut_ = true;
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
