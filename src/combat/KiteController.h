#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SharedInstance.h"
#include "platform/physics/Physics.h"

namespace sky {

template <class T>
class Describe;
class Animator;
class GameManager;
class KiteAiScript;
class LineRenderer;
class Rigidbody;

/// The player's kite: flies from the stick, lets the string out (dheel) with E and pulls it in (khench)
/// with Q inside a box, draws the string (dor) from the kite body to its far end, and casts a ray along
/// the string to catch a rival lying across it (peecha). While entangled and holding E the player fights:
/// life comes back and the rival's life goes down, while the rival drains the player every frame.
///
/// The kite's own object carries the rigid body, the animator and this component; its first child is the
/// kite body; the string is a two-point line on a shown child.
class KiteController : public Component {
public:
    /// Stick speed factor: a full stick flies moveSpeed / 60 metres per second of game time, whatever the
    /// frame rate (the feel of the game at 60 frames a second).
    float moveSpeed = 0;
    float minX = 0;  ///< lowest x of the kite's position
    float minY = 0;  ///< lowest y
    float maxX = 0;  ///< highest x
    float maxY = 0;  ///< highest y
    /// Length of one let-out step along the kite's forward axis, metres; a held E lets out about
    /// 15 steps a second.
    float dheelSpeed = 0;
    float khenchSpeed = 0;             ///< length of one pull-in step against the forward axis, metres
    float kiteDamageToOtherKites = 5;  ///< life per second the player takes from a rival while fighting
    bool isKiteCut = false;            ///< the player's string is cut
    bool isInPeecha = false;           ///< entangled with a rival
    float life = 0;                    ///< the player's life, shown on the health slider

    /// The scene's player kite, found on first use; logs an error line and yields none without one.
    static KiteController* Instance();

    /// A rival's hit, once per frame of an entanglement: the player loses three times the damage per
    /// second. With no life left the string is cut and the level manager hears of the failure, again
    /// at every later call.
    void TakeDamage(float damageAmmount);
    /// Releases the kite from an entanglement and clears the cut flag; nothing else.
    void ResetValues();

    /// The let-out fight is on (E held while entangled).
    bool fighting() const { return peechaFight; }
    /// The collider found by the last string ray (none when it found nothing).
    Collider* lastHit() const { return hitSomething_ ? hit.collider : nullptr; }
    /// The rival the kite is entangled with (none when free): the one the string fights.
    KiteAiScript* lockedRival() const;

    static void describe(Describe<KiteController>& d);

protected:
    void created() override;
    void update() override;

private:
    /// One frame of the fall after the cut: the body drops, the string goes, the animator stops.
    void MoveKiteDownAfterCut();

    Ref<Rigidbody> kiteRigidBody;
    float h = 0;
    float v = 0;
    Ref<SceneObject> mainCamera;
    Ref<Animator> kiteAnimator;
    Ref<LineRenderer> dorLineRenderer;
    RaycastHit hit;
    bool hitSomething_ = false;
    Ref<GameManager> gameManager;
    bool peechaFight = false;
    // The rival body the string caught: the two strings stay crossed there for as long as the kite is
    // entangled, even in a frame where the ray only grazes the body and slips past it.
    Ref<Collider> lockedBody_;
    Ref<KiteAiScript> lockedRival_;

    static FoundInstance<KiteController> instance;
};

}  // namespace sky
