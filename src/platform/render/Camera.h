#pragma once
#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace sky {

class Display;
template <class T>
class Describe;

/// A perspective camera looking along its object's forward axis (+z), with y up.
///
/// Screen points are in drawable pixels with the origin at the BOTTOM-LEFT of the screen, x to the right and
/// y up; their z is the distance in world units in front of the camera (negative behind it).
class Camera : public Component {
public:
    float fieldOfView = 60;      ///< vertical, degrees
    float nearClipPlane = 0.3f;  ///< world units
    float farClipPlane = 2000;   ///< world units
    /// Among the shown cameras the one of highest depth draws the scene, so a camera shown over another (a
    /// shop's preview of its kites) takes the view while it is shown and gives it back when hidden.
    float depth = 0;
    /// How far the drawn picture is nudged this frame (a camera shake), in fractions of the screen's height, x to
    /// the right and y up; at most kMostShake either way. The camera itself stays put, so aiming and screen points
    /// do not shake, and the still scenery's kept picture stays good: it is only copied a few pixels over.
    glm::vec2 shake{0};
    static constexpr float kMostShake = 0.015f;

    /// The scene's main camera: of the shown cameras with the highest depth, the first on an object tagged
    /// "MainCamera", else the first of them; nullptr when there is none.
    static Camera* main(const Engine& engine);

    /// World to camera space (left-handed: the camera looks along +z).
    glm::mat4 viewMatrix() const;
    /// Camera space to clip space for a screen of this aspect (width / height).
    glm::mat4 projectionMatrix(float aspect) const;

    /// Where a world point lands on the screen (see the class comment). A point behind the camera still
    /// gives a point, mirrored through the centre as the projection makes it.
    glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
    /// The world point at screen point (x, y) and distance z in front of the camera: the inverse of
    /// worldToScreenPoint for points in front of the camera.
    glm::vec3 screenPointToWorld(const glm::vec3& screen) const;

    /// The size of the screen this camera draws to, in pixels (the Display, or 1280x720 without one).
    glm::vec2 screenSize() const;

    static void describe(Describe<Camera>& d);
};

}  // namespace sky
