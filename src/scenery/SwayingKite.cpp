/*
 * Moves a kite about the spot where the scene placed it by adding sine waves of the clock to a
 * saved pose, then ties its string to the result.
 */
#include "scenery/SwayingKite.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/data/Describe.h"
#include "platform/render/LineRenderer.h"

namespace sky {

void SwayingKite::describe(Describe<SwayingKite>& d) {
    d.field("swing", &SwayingKite::swing)
        .field("period", &SwayingKite::period)
        .field("rock", &SwayingKite::rock)
        .field("phase", &SwayingKite::phase)
        .field("body", &SwayingKite::body)
        .field("string", &SwayingKite::string);
}
SKY_COMPONENT(SwayingKite);

void SwayingKite::firstRun() {
    // The rest pose must be read before update() first overwrites the transform.
    home_ = transform().position();
    homeAngles_ = transform().eulerAngles();
    update();
}

void SwayingKite::update() {
    // The floor of 0.1 s keeps a zero or negative period from dividing by zero or reversing the
    // sway.
    const float w = glm::two_pi<float>() / std::max(period, 0.1f);
    const float t = static_cast<float>(time().time);
    const glm::vec3 offset{std::sin(w * t + phase), std::sin(w * 1.7f * t + phase * 1.3f),
                           std::sin(w * 0.6f * t + phase)};
    // Worked out from home_, not from the last position, so errors never add up.
    transform().setPosition(home_ + swing * offset);
    transform().setEulerAngles(homeAngles_ + glm::vec3(0, 0, rock * std::sin(w * 0.9f * t + phase + 1.0f)));
    if (string) {
        const glm::vec3 tie = body ? body->transform().position() : transform().position();
        string->setPosition(0, string->useWorldSpace ? tie : string->transform().inverseTransformPoint(tie));
    }
}

}  // namespace sky
