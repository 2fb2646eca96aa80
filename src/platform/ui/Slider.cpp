/*
 * Keeps a number within a range and draws it as a filled bar, with a round handle if wanted. A
 * press or drag turns the pointer's x into a fraction of the rectangle on screen,
 * setNormalizedValue turns that into a value, and setValue limits it, stores it and tells the
 * listeners. The range fields are public and may change at any time, so reading the value limits
 * it afresh.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/ui/CanvasGroup.h"

namespace sky {

float Slider::limited(float v) const {
    float lo = std::isfinite(minValue) ? minValue : 0;
    float hi = std::isfinite(maxValue) ? maxValue : lo;
    if (hi < lo) std::swap(lo, hi);
    // std::clamp would pass a NaN through, since each comparison with it is false.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    // Rounding alone could leave the range: in 0.5 to 3.5, 3.5 rounds to 4 and is brought back to
    // 3. The max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, when no whole number lies in the range.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::max(std::ceil(lo), std::floor(hi)));
    return v;
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    const float before = value();
    value_ = limited(v);
    // Listeners hear only of a change in the limited value, and are called from a copy so that one
    // may add another meanwhile.
    if (value_ != before)
        for (auto& fn : std::vector(listeners_)) fn(value_);
}

float Slider::normalizedValue() const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // An empty or infinite range has no meaningful fraction and would divide by zero or give NaN.
    if (!(hi - lo > 0) || !std::isfinite(hi - lo)) return 0;
    return std::clamp((value() - lo) / (hi - lo), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float f) {
    if (!std::isfinite(f)) return;
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    setValue(lo + (hi - lo) * std::clamp(f, 0.0f, 1.0f));
}

bool Slider::acceptsPointer() const {
    return interactable && showHandle && isShown() && !refusingGroup(sceneObject());
}

void Slider::pointerDragged(int, glm::vec2 p) {
    const Rect r = screenRect();
    if (r.width > 0) setNormalizedValue((p.x - r.x) / r.width);
}

void Slider::draw(Painter& p, const UiDrawState& st) {
    value_ = value();  // a range changed since keeps the stored value inside it
    const Rect& r = st.rect;
    if (r.empty()) return;
    const float s = st.scale;
    const Rect track = showHandle ? Rect{r.x, r.center().y - r.height * 0.3f, r.width, r.height * 0.6f} : r;
    const float radius = track.height * 0.5f;
    const glm::vec4 bg = color * st.tint;
    const glm::vec4 fill = fillColor * st.tint;
    // A recessed groove: darker at the top, like a slot cut into the panel.
    p.roundedRect(track.offset({0, -2 * s}), radius, {1, 1, 1, 0.10f * bg.a}, {1, 1, 1, 0.10f * bg.a});
    p.roundedRect(track, radius, darken(bg, 0.25f), bg);
    const float f = normalizedValue();
    const float inset = std::max(2.0f * s, 1.0f);
    Rect filled = track.inflated(-inset);
    // Never narrower than it is high, so a small value still shows as a full round dot; at zero
    // nothing is drawn.
    filled.width = std::max(filled.height, filled.width * f);
    if (f > 0) {
        p.roundedRect(filled, filled.height * 0.5f, lighten(fill, 0.25f), darken(fill, 0.12f));
        const Rect gloss{filled.x + filled.height * 0.25f, filled.center().y, filled.width - filled.height * 0.5f,
                         filled.height * 0.4f};
        p.roundedRect(gloss, gloss.height * 0.5f, {1, 1, 1, 0.35f * fill.a}, {1, 1, 1, 0.05f * fill.a});
    }
    if (showHandle) {
        const float hr = r.height * 0.5f;
        // The centre stops one radius short of either end: on a track 200 wide with a radius of 10
        // it travels from 10 to 190.
        const glm::vec2 c{track.x + hr + (track.width - 2 * hr) * f, r.center().y};
        const glm::vec4 h = handleColor * st.tint;
        p.circle(c + glm::vec2(0, -3 * s), hr, {0, 0, 0, 0.3f * h.a});
        p.circle(c, hr, darken(h, 0.2f));
        p.roundedRect({c.x - hr + 2 * s, c.y - hr + 2 * s, 2 * hr - 4 * s, 2 * hr - 4 * s}, hr - 2 * s, h,
                      darken(h, 0.08f));
        p.circle(c, hr * 0.35f, fill);
    }
}

void Slider::describe(Describe<Slider>& d) {
    d.inherit<Graphic>()
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value_)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .field("showHandle", &Slider::showHandle)
        .field("fillColor", &Slider::fillColor)
        .field("handleColor", &Slider::handleColor);
}

SKY_COMPONENT(Slider);

}  // namespace sky
