#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <type_traits>

#include "platform/engine/SceneObject.h"

namespace sky {

/// Copies an object with its children and every described value of their components (a template
/// copy). References that point inside the original tree point at the matching objects and components
/// of the copy; references to anything else are kept. Components whose class is not described are left
/// out, with an error line. The copy keeps the original's local placement and goes live at once (its
/// created and shown steps run before this returns) unless its parent is itself still staged.
SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);
/// The same, placed at a world position and rotation.
SceneObject& instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                         SceneObject* parent = nullptr);

/// Copies the component's object and returns the copy's matching component (nullptr only when its
/// class is not described, so that the copy could not take it along).
template <class T>
T* instantiate(const T& original, SceneObject* parent = nullptr);
template <class T>
T* instantiate(const T& original, const glm::vec3& position, const glm::quat& rotation, SceneObject* parent = nullptr);

namespace detail {
Component* copyOf(const Component& original, const glm::vec3* position, const glm::quat* rotation, SceneObject* parent);
}  // namespace detail

template <class T>
T* instantiate(const T& original, SceneObject* parent) {
    static_assert(std::is_base_of_v<Component, T>);
    return dynamic_cast<T*>(detail::copyOf(original, nullptr, nullptr, parent));
}
template <class T>
T* instantiate(const T& original, const glm::vec3& position, const glm::quat& rotation, SceneObject* parent) {
    static_assert(std::is_base_of_v<Component, T>);
    return dynamic_cast<T*>(detail::copyOf(original, &position, &rotation, parent));
}

}  // namespace sky
