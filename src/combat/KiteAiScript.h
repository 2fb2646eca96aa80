#pragma once
#include <limits>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace sky {

template <class T>
class Describe;

/// A rival kite. It drifts on its own (a routine alternates random drift and rest, each phase W seconds,
/// W drawn once from 5 to 9), and once the player's string finds it the two are entangled for good:
/// the rival stops drifting and drains the player's life every frame. When its own life runs out it is
/// cut: the cut sound, a vibration, and its object goes one second later.
///
/// Turning is all it does to its own object; the scene hangs the kite body off it so that the turns
/// swing the body across the sky.
class KiteAiScript : public Component {
public:
    float life = 100;
    float damageToPlayer = 15;  ///< passed to the player's kite every frame of an entanglement
    float moveSpeed = 0;        ///< degrees of turn per second per unit of drift input
    bool isinPeecha = false;    ///< set by the player's kite only, never cleared
    /// How far the drift may swing the rival's heading either side of the heading it starts with,
    /// degrees; at the edge it turns back. 0 lets it turn all the way round.
    float yawRange = 0;

    /// The player's kite loses damageToPlayer (through its own damage rule).
    void DeductLife();
    /// The player's let-out fight: life goes down by damage per second; the first time it is at 0 or below
    /// the rival is cut (sound, vibration, destruction one second later). Until it is gone it stays
    /// entangled and later calls only lower its life.
    void TakeDamage(float damage);

    /// Keeps an angle (degrees) in a window: below 0 it is taken +360 first; above 180 the result is the
    /// larger of it and from + 360, otherwise the smaller of it and to.
    static float ClampAngle(float angle, float from, float to);

    /// The pause of every drift and rest phase, seconds (0 until the rival first runs).
    float phaseSeconds() const { return wait; }
    bool dead() const { return isDead; }
    float driftH() const { return h; }
    float driftV() const { return v; }

    static void describe(Describe<KiteAiScript>& d);

protected:
    void firstRun() override;
    void update() override;
    void hidden() override;

private:
    Routine KiteFlyCoroutine();

    bool isDead = false;
    bool isCut_ = false;  ///< the cut's sound, vibration and destruction have been started
    float h = 0;
    float v = 0;
    float wait = 0;
    float startYaw_ = 0;  ///< heading at the first run, degrees: the middle of the yaw window
    float startYawCos_ = 1;
    float startYawSin_ = 0;
    /// Cosine of yawRange, worked out again only when the range changes.
    float yawRangeCos_ = 1;
    float yawRangeCosFor_ = std::numeric_limits<float>::quiet_NaN();
    /// Cosine and sine of half the roll of the present drift, worked out once per drift direction (h and v
    /// hold for seconds).
    float driftRollCos_ = 1;
    float driftRollSin_ = 0;
    float driftRollH_ = std::numeric_limits<float>::quiet_NaN();
    float driftRollV_ = std::numeric_limits<float>::quiet_NaN();
};

}  // namespace sky
