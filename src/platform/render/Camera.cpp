/*
 * Picks the camera that draws the scene and converts points between world and screen. Going to the
 * screen runs through the view matrix, the projection and the divide by w; coming back undoes
 * those steps by hand from the field of view and aspect. Both directions take their size from
 * screenSize(), so they agree only while the display and camera stay unchanged.
 */
#include "platform/render/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/render/Display.h"

namespace sky {

void Camera::describe(Describe<Camera>& d) {
    d.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("depth", &Camera::depth);
}
SKY_COMPONENT(Camera);

Camera* Camera::main(const Engine& engine) {
    Camera* best = nullptr;
    bool bestTagged = false;
    for (Camera* c : engine.findAllActive<Camera>()) {
        const bool tagged = c->sceneObject().compareTag("MainCamera");
        // At equal depth a tagged camera replaces an untagged one but not another tagged one, so
        // the first tagged wins.
        if (!best || c->depth > best->depth || (c->depth == best->depth && tagged && !bestTagged)) {
            best = c;
            bestTagged = tagged;
        }
    }
    return best;
}

glm::mat4 Camera::viewMatrix() const {
    // The camera's own scale does not stretch the picture.
    const Transform& t = transform();
    const glm::mat4 world = glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    const float fov = glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f));
    const float nearZ = std::max(nearClipPlane, 1e-4f);
    // The far plane stays beyond the near one, since equal planes would make the projection divide
    // by zero.
    const float farZ = std::max(farClipPlane, nearZ * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect > 0 ? aspect : 1.0f, nearZ, farZ);
}

glm::vec2 Camera::screenSize() const {
    if (const Display* d = engine().findService<Display>()) return {d->width, d->height};
    return {1280, 720};
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world) const {
    const glm::vec2 size = screenSize();
    const glm::vec4 view = viewMatrix() * glm::vec4(world, 1);
    // Here w equals the depth view.z, so it is near zero beside the camera as well as at it.
    glm::vec4 clip = projectionMatrix(size.x / size.y) * view;
    // On the camera's own plane the point has no place on the screen; keep it finite.
    if (std::abs(clip.w) < 1e-6f) clip.w = clip.w < 0 ? -1e-6f : 1e-6f;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // From -1..1 to pixels: on a 1280x720 screen, ndc (0, 0) lands at (640, 360).
    return {(ndc.x * 0.5f + 0.5f) * size.x, (ndc.y * 0.5f + 0.5f) * size.y, view.z};
}

glm::vec3 Camera::screenPointToWorld(const glm::vec3& screen) const {
    const glm::vec2 size = screenSize();
    // The clamp must match projectionMatrix(), or the two conversions stop being inverses.
    const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
    const float aspect = size.x / size.y;
    const glm::vec2 ndc{screen.x / size.x * 2 - 1, screen.y / size.y * 2 - 1};
    // At 60 degrees on 1280x720, screen point (1280, 360, 10) gives x = 10 * 0.577 * 1.778, about
    // 10.26, and y = 0.
    const glm::vec3 view{ndc.x * screen.z * tanHalf * aspect, ndc.y * screen.z * tanHalf, screen.z};
    return glm::vec3(glm::inverse(viewMatrix()) * glm::vec4(view, 1));
}

}  // namespace sky
