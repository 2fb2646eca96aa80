/*
 * Builds a prefab file into objects and keeps the root in templates_, so that a later call for the
 * same path returns the same object. A path whose reference has gone empty is built again, and a
 * failed load stores nothing.
 */
#include "platform/data/Resources.h"

#include "platform/data/SceneFile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky {

SceneObject* Resources::load(std::string_view path) {
    const std::string key(path);
    if (auto it = templates_.find(key); it != templates_.end() && it->second) return it->second.get();
    if (!validResourcePath(path)) {
        logError("Resources: \"" + key + "\" is not a resource path such as \"Prefab/Name\"");
        return nullptr;
    }
    try {
        auto file = std::make_shared<const JsonFile>(readJsonFile(resourceFile(path)));
        auto builder = SceneBuilder::prefab(Engine::current(), file, cachedPrefabSource());
        builder->finish();
        // The builder destroys the roots it still holds when it goes.
        std::vector<SceneObject*> roots = builder->release();
        if (roots.empty()) return nullptr;
        templates_[key] = Ref<SceneObject>(roots.front());
        return roots.front();
    } catch (const DataError& e) {
        logError(std::string("Resources: cannot load \"") + key + "\": " + e.what());
        return nullptr;
    }
}

}  // namespace sky
