/*
 * Turns the pointers held on a round button into one held virtual key. A set keeps the ids of the
 * pointers that are down: the first to arrive holds the key in Input, and the last to leave lets
 * it go. Release, cancel and hiding all end in release(), and draw() takes its pressed look from
 * the same set.
 */
#include "platform/ui/OnScreenKey.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/CanvasGroup.h"

namespace sky {

bool OnScreenKey::acceptsPointer() const {
    return isShown() && key > 0 && !refusingGroup(sceneObject());
}

void OnScreenKey::pointerPressed(int id, glm::vec2) {
    if (holders_.empty()) {
        heldKey_ = key;
        engine().service<Input>().holdVirtualKey(this, heldKey_, true);
    }
    holders_.insert(id);
}

void OnScreenKey::pointerReleased(int id, glm::vec2, bool) {
    release(id);
}
void OnScreenKey::pointerCancelled(int id) {
    release(id);
}

void OnScreenKey::release(int id) {
    // An id not in the set changes nothing, and lifting one of two fingers keeps the key held.
    if (!holders_.erase(id) || !holders_.empty()) return;
    if (Engine::hasCurrent())
        if (auto* in = engine().findService<Input>()) in->holdVirtualKey(this, heldKey_, false);
}

void OnScreenKey::hidden() {
    // A copy, because release() erases from holders_ and would invalidate a loop running over the
    // set itself.
    auto ids = holders_;
    for (int id : ids) release(id);
}

void OnScreenKey::draw(Painter& p, const UiDrawState& st) {
    const Rect& r = st.rect;
    if (r.empty()) return;
    const float s = st.scale;
    const bool held = isHeld();
    const glm::vec4 c = color * st.tint;
    const float radius = std::min(r.width, r.height) * 0.5f;
    const float lip = 7 * s;
    const glm::vec2 centre = r.center();
    p.circle(centre + glm::vec2(0, -(held ? 2 : 6) * s), radius, {0, 0, 0, 0.3f * c.a});
    p.circle(centre + glm::vec2(0, -lip * 0.5f), radius - lip * 0.5f, darken(c, 0.4f));
    // The y axis points up: at scale 1 the lip is 7, so the face rests 1.4 pixels above the centre
    // and sinks to 2.45 below it when held.
    const glm::vec2 face = centre + glm::vec2(0, held ? -lip * 0.35f : lip * 0.2f);
    const float fr = radius - lip * 0.5f;
    p.roundedRect({face.x - fr, face.y - fr, 2 * fr, 2 * fr}, fr, held ? darken(c, 0.1f) : lighten(c, 0.25f),
                  held ? darken(c, 0.25f) : c);
    p.ring(face, fr, 3 * s, {1, 1, 1, (held ? 0.9f : 0.55f) * c.a});
    TextLook look;
    look.size = fr * 1.05f;
    look.style = FontStyle::Bold;
    look.color = {1, 1, 1, c.a};
    look.effect = TextEffect::Shadow;
    look.effectColor = {0, 0, 0, 0.45f * c.a};
    look.effectSize = 3 * s;
    look.wrap = false;
    p.text(label, {face.x - fr, face.y - fr, 2 * fr, 2 * fr}, look);
}

void OnScreenKey::describe(Describe<OnScreenKey>& d) {
    d.inherit<Graphic>().field("key", &OnScreenKey::key).field("label", &OnScreenKey::label);
}

SKY_COMPONENT(OnScreenKey);

}  // namespace sky
