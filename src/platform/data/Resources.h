#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"

namespace sky {

/// Prefabs loaded by path: `engine.service<Resources>().load("Prefab/PopUptextparent")` reads
/// assets/resources/Prefab/PopUptextparent.json once and keeps its objects as a template that never runs
/// hooks, is never shown and outlives scene loads; game code copies it with instantiate().
class Resources {
public:
    /// The template's root object, or nullptr with an error line naming the file, JSON path and problem.
    SceneObject* load(std::string_view path);
    /// The first T on the template's root object (nullptr when it cannot be loaded or has none).
    template <class T>
    T* load(std::string_view path) {
        SceneObject* o = load(path);
        return o ? o->getComponent<T>() : nullptr;
    }

private:
    std::unordered_map<std::string, Ref<SceneObject>> templates_;
};

}  // namespace sky
