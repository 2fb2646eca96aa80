/*
 * Looks up a line's points by index, as stored or in world space, and lists by name the fields
 * that make up the component's data.
 */
#include "platform/render/LineRenderer.h"

#include "platform/data/Describe.h"
#include "platform/engine/Transform.h"

namespace sky {

glm::vec3 LineRenderer::getPosition(int index) const {
    if (index < 0 || index >= positionCount()) return glm::vec3(0);
    return positions[static_cast<std::size_t>(index)];
}

void LineRenderer::setPosition(int index, const glm::vec3& p) {
    if (index < 0 || index >= positionCount()) return;
    positions[static_cast<std::size_t>(index)] = p;
}

// An index out of range reads as (0,0,0) from getPosition(), so with useWorldSpace off the result
// is the object's own origin placed in the world.
glm::vec3 LineRenderer::worldPosition(int index) const {
    const glm::vec3 p = getPosition(index);
    return useWorldSpace ? p : transform().transformPoint(p);
}

void LineRenderer::describe(Describe<LineRenderer>& d) {
    d.field("positions", &LineRenderer::positions)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth)
        .field("material", &LineRenderer::material)
        .field("useWorldSpace", &LineRenderer::useWorldSpace);
}
SKY_COMPONENT(LineRenderer);

}  // namespace sky
