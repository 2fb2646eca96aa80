/*
 * Each frame advances a turn angle and a clock, then sets the whole pose from the angles stored at
 * creation, so the designer's placement stays the base of both motions.
 */
#include "shop/ShowcaseTurntable.h"

#include <cmath>

#include "platform/data/Describe.h"
#include "platform/engine/Transform.h"

namespace sky {

void ShowcaseTurntable::describe(Describe<ShowcaseTurntable>& d) {
    d.field("degreesPerSecond", &ShowcaseTurntable::degreesPerSecond)
        .field("swayDegrees", &ShowcaseTurntable::swayDegrees)
        .field("swaySeconds", &ShowcaseTurntable::swaySeconds);
}

void ShowcaseTurntable::created() {
    rest_ = transform().localEulerAngles();
}

void ShowcaseTurntable::update() {
    const float dt = time().delta;
    turned_ = std::fmod(turned_ + degreesPerSecond * dt, 360.0f);
    clock_ += dt;
    // A swaySeconds of 0 means no rock, not a division by zero.
    const float sway = swaySeconds > 0 ? swayDegrees * std::sin(clock_ * 6.2831853f / swaySeconds) : 0.0f;
    transform().setLocalEulerAngles({rest_.x + sway, rest_.y + turned_, rest_.z});
}

SKY_COMPONENT(ShowcaseTurntable);

}  // namespace sky
