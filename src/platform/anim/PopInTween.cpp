/*
 * Scales an object up from zero along a back-ease curve. Restart() rewinds the clock, update()
 * advances it in real time and applies easeAt() to the remembered scale, and Complete() sets that
 * scale exactly.
 */
#include "platform/anim/PopInTween.h"

#include <algorithm>

#include "platform/engine/Transform.h"

namespace sky {

void PopInTween::describe(Describe<PopInTween>& d) {
    d.field("duration", &PopInTween::duration)
        .field("overshoot", &PopInTween::overshoot)
        .field("playOnShown", &PopInTween::playOnShown)
        .op("Restart", &PopInTween::Restart)
        .op("Complete", &PopInTween::Complete);
}
SKY_COMPONENT(PopInTween);

void PopInTween::captureTarget() {
    // Captured once, before the first scale is written; a later capture could take a half-grown
    // scale as the target.
    if (haveTarget_) return;
    target_ = transform().localScale();
    haveTarget_ = true;
}

void PopInTween::created() {
    captureTarget();
}

void PopInTween::shown() {
    if (playOnShown) Restart();
}

float PopInTween::easeAt(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    const float c1 = std::max(0.0f, overshoot);
    const float c3 = c1 + 1;
    const float u = t - 1;
    // At t = 0 the terms cancel to 0; with overshoot 1.2, t = 0.8 gives about 1.03.
    return 1 + c3 * u * u * u + c1 * u * u;
}

void PopInTween::applyScale() {
    const float d = duration > 1e-4f ? duration : 1e-4f;
    transform().setLocalScale(target_ * easeAt(elapsed_ / d));
}

void PopInTween::Restart() {
    captureTarget();
    elapsed_ = 0;
    playing_ = true;
    applyScale();
}

void PopInTween::Complete() {
    captureTarget();
    elapsed_ = std::max(duration, 0.0f);
    playing_ = false;
    transform().setLocalScale(target_);
}

void PopInTween::update() {
    if (!playing_) return;
    elapsed_ += time().realDelta;
    // Written as a negation so that a NaN duration finishes at once.
    if (!(elapsed_ < duration)) {
        Complete();
        return;
    }
    applyScale();
}

}  // namespace sky
