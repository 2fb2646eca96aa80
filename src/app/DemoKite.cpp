/*
 * Sways an object around its starting pose on sine waves and keeps the first point of a line tied
 * to it. firstRun() must record the home pose before update() runs, since each pose is worked out
 * from home and the clock, not from the previous frame.
 */
#include "app/DemoKite.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/data/Describe.h"
#include "platform/render/LineRenderer.h"

namespace sky {

void DemoKite::describe(Describe<DemoKite>& d) {
    d.field("swing", &DemoKite::swing)
        .field("period", &DemoKite::period)
        .field("rock", &DemoKite::rock)
        .field("phase", &DemoKite::phase)
        .field("body", &DemoKite::body)
        .field("string", &DemoKite::string);
}
SKY_COMPONENT(DemoKite);

void DemoKite::firstRun() {
    home_ = transform().position();
    homeAngles_ = transform().eulerAngles();
    update();
}

void DemoKite::update() {
    // The floor of 0.1 keeps a zero period from dividing by zero.
    const float w = glm::two_pi<float>() / std::max(period, 0.1f);
    const float t = static_cast<float>(time().time);
    // The unequal rates 1, 1.7 and 0.6 keep the axes out of step.
    const glm::vec3 offset{std::sin(w * t + phase), std::sin(w * 1.7f * t + phase * 1.3f),
                           std::sin(w * 0.6f * t + phase)};
    transform().setPosition(home_ + swing * offset);
    transform().setEulerAngles(homeAngles_ + glm::vec3(0, 0, rock * std::sin(w * 0.9f * t + phase + 1.0f)));
    if (string) {
        const glm::vec3 tie = body ? body->transform().position() : transform().position();
        // Without world space, the line expects the point in its own local coordinates.
        string->setPosition(0, string->useWorldSpace ? tie : string->transform().inverseTransformPoint(tie));
    }
}

}  // namespace sky
