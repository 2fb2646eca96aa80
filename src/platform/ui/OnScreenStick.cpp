/*
 * Turns one pointer's position into a vector within the unit circle, hands it to Input and draws
 * the knob from it. A press claims the stick, and drags by the same id recompute the vector in
 * follow(). Release, cancel and hiding go through letGo(), which centres the knob and clears the
 * stick in Input.
 */
#include "platform/ui/OnScreenStick.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/CanvasGroup.h"

namespace sky {

bool OnScreenStick::acceptsPointer() const {
    // pointerPressed() takes over pointer_ without a check, so refusing here is what keeps a
    // second finger from stealing the stick.
    return isShown() && !pointer_ && !refusingGroup(sceneObject());
}

void OnScreenStick::pointerPressed(int id, glm::vec2 p) {
    pointer_ = id;
    follow(p);
}

void OnScreenStick::pointerDragged(int id, glm::vec2 p) {
    if (pointer_ == id) follow(p);
}

void OnScreenStick::pointerReleased(int id, glm::vec2, bool) {
    if (pointer_ == id) letGo();
}

void OnScreenStick::pointerCancelled(int id) {
    if (pointer_ == id) letGo();
}

void OnScreenStick::follow(glm::vec2 p) {
    const Rect r = screenRect();
    // std::clamp would pass a NaN through, hence the fallback to 0.55. A 200 by 200 rectangle then
    // gives a reach of 55 pixels.
    const float reach =
        std::min(r.width, r.height) * 0.5f * std::clamp(std::isfinite(travel) ? travel : 0.55f, 0.05f, 1.0f);
    glm::vec2 v = reach > 0 ? (p - r.center()) / reach : glm::vec2(0);
    const float m = glm::length(v);
    // With a reach of 55, a pull of 110 pixels has length 2 and is cut to 1, keeping its
    // direction. A NaN length would fail that comparison and reach Input, so it is caught first.
    if (!std::isfinite(m))
        v = {0, 0};
    else if (m > 1)
        v /= m;
    value_ = v;
    engine().service<Input>().setVirtualStick(this, v);
}

void OnScreenStick::letGo() {
    pointer_.reset();
    value_ = {0, 0};
    if (Engine::hasCurrent())
        if (auto* in = engine().findService<Input>()) in->clearVirtualStick(this);
}

void OnScreenStick::draw(Painter& p, const UiDrawState& st) {
    const Rect& r = st.rect;
    if (r.empty()) return;
    const glm::vec4 c = color * st.tint;
    const float radius = std::min(r.width, r.height) * 0.5f;
    const glm::vec2 centre = r.center();
    const float s = st.scale;
    const bool held = pointer_.has_value();
    p.circle(centre + glm::vec2(0, -4 * s), radius, {0, 0, 0, 0.22f * c.a});
    p.circle(centre, radius, {0.05f, 0.08f, 0.18f, (held ? 0.50f : 0.38f) * c.a});
    p.ring(centre, radius, 4 * s, {c.r, c.g, c.b, 0.65f * c.a});
    // Four faint chevrons mark the directions.
    const float tick = radius * 0.78f;
    for (glm::vec2 d : {glm::vec2(1, 0), glm::vec2(-1, 0), glm::vec2(0, 1), glm::vec2(0, -1)})
        p.circle(centre + d * tick, 5 * s, {c.r, c.g, c.b, 0.45f * c.a});
    const float reach = radius * std::clamp(std::isfinite(travel) ? travel : 0.55f, 0.05f, 1.0f);
    // At full pull the default travel puts the knob's edge at 0.55 + 0.42 = 0.97 of the radius,
    // just inside the rim.
    const glm::vec2 knob = centre + value_ * reach;
    const float kr = radius * 0.42f;
    p.circle(knob + glm::vec2(0, -5 * s), kr, {0, 0, 0, 0.3f * c.a});
    p.roundedRect({knob.x - kr, knob.y - kr, 2 * kr, 2 * kr}, kr, lighten(c, held ? 0.0f : 0.1f),
                  darken(c, held ? 0.3f : 0.15f));
    p.ring(knob, kr, 3 * s, {1, 1, 1, 0.8f * c.a});
}

void OnScreenStick::describe(Describe<OnScreenStick>& d) {
    d.inherit<Graphic>().field("travel", &OnScreenStick::travel);
}

SKY_COMPONENT(OnScreenStick);

}  // namespace sky
