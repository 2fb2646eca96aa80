/*
 * Waits for the rival found at the first run to be flagged as entangled, then lowers the alpha of
 * the body's materials a single time.
 */
#include "combat/SeeThroughWhileCaught.h"

#include <algorithm>
#include <cmath>

#include "combat/KiteAiScript.h"
#include "platform/data/Describe.h"
#include "platform/render/MeshRenderer.h"

namespace sky {

void SeeThroughWhileCaught::describe(Describe<SeeThroughWhileCaught>& d) {
    d.field("alpha", &SeeThroughWhileCaught::alpha);
}

void SeeThroughWhileCaught::firstRun() {
    rival_ = getComponentInParent<KiteAiScript>();
}

void SeeThroughWhileCaught::update() {
    if (faded_) return;
    const KiteAiScript* rival = rival_.get();
    if (!rival || !rival->isinPeecha) return;
    // Set before the renderer lookup, so a body without one is not tried again. A second pass
    // would multiply alpha twice: 0.45 would become about 0.2.
    faded_ = true;
    MeshRenderer* body = getComponent<MeshRenderer>();
    if (!body) return;
    // std::clamp lets NaN through, so a non-finite alpha becomes 1 and leaves the colour
    // unchanged.
    const float keep = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    // Every submesh needs a material of its own to fade; one left without takes the plain white default.
    const std::size_t parts =
        body->mesh ? body->mesh->submeshCount() : std::max<std::size_t>(1, body->materials.size());
    for (std::size_t i = 0; i < parts; ++i) {
        Material m = body->material(i);
        m.transparent = true;
        m.color.a *= keep;
        // With three submeshes and one material, index 0 is overwritten, then 1 and 2 are appended
        // in order.
        if (i < body->materials.size())
            body->materials[i] = m;
        else
            body->materials.push_back(m);
    }
}

SKY_COMPONENT(SeeThroughWhileCaught);

}  // namespace sky
