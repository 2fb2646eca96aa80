#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"

namespace sky {

template <class T>
class Describe;

/// A straight line between two points, drawn as a ribbon that always faces the camera: kite strings.
/// Never thinner on screen than about a pixel, so a far string stays visible (it fades instead).
class LineRenderer : public Component {
public:
    std::vector<glm::vec3> positions{{0, 0, 0}, {0, 0, 1}};  ///< the two points
    float startWidth = 0.04f;                                ///< world units at point 0
    float endWidth = 0.04f;                                  ///< world units at point 1
    Material material = Material::unlit({0.95f, 0.95f, 0.92f, 1});
    /// true: the points are world positions; false: they are in the object's own space.
    bool useWorldSpace = true;

    int positionCount() const { return static_cast<int>(positions.size()); }
    /// Point i as given (no transform); (0,0,0) for an index out of range.
    glm::vec3 getPosition(int index) const;
    /// Sets point i; an index out of range is ignored.
    void setPosition(int index, const glm::vec3& p);
    /// Point i in world space.
    glm::vec3 worldPosition(int index) const;

    static void describe(Describe<LineRenderer>& d);
};

}  // namespace sky
