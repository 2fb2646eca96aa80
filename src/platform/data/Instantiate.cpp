/*
 * Copies an object with its children and components, in two passes. The first builds the staged
 * tree and records in a RefRemap which copy stands for which original; the second copies the
 * described field values, using that map to redirect references. Only then is the copy placed and,
 * where its parent allows, made live.
 */
#include "platform/data/Instantiate.h"

#include <vector>

#include "platform/data/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky {

namespace {

SceneObject& copyTree(const SceneObject& original, SceneObject* parent, RefRemap& map) {
    Engine& engine = original.engine();
    const ComponentRegistry& reg = ComponentRegistry::get();
    struct Pair {
        const Component* from;
        Component* to;
        const ComponentClass* cls;
    };
    // Components wait here until the whole tree exists, since a field may refer to an object that
    // is created later in the walk.
    std::vector<Pair> pairs;
    SceneObject* root = nullptr;

    // Staged first, so that no hook runs before every value is in place.
    std::vector<std::pair<const SceneObject*, SceneObject*>> stack{{&original, parent}};
    // A parent is popped and created before its children are pushed, so the object to create under
    // already exists.
    while (!stack.empty()) {
        auto [from, under] = stack.back();
        stack.pop_back();
        SceneObject& to = engine.createStagedObject(from->name(), under);
        if (!root) root = &to;
        map[from] = &to;
        to.setTag(from->tag());
        to.setLayer(from->layer());
        to.setActive(from->activeSelf());
        to.transform().setLocalPosition(from->transform().localPosition());
        to.transform().setLocalRotation(from->transform().localRotation());
        to.transform().setLocalScale(from->transform().localScale());
        for (const auto& c : from->components()) {
            if (!c->alive()) continue;
            const ComponentClass* cls = reg.classOf(*c);
            // An undescribed class has neither an addTo nor a field list to copy with, so the
            // component is logged and skipped while the rest of the copy goes on.
            if (!cls) {
                logError("A copy of " + from->path() + " leaves out its " + reg.nameOf(c->componentType().type) +
                         ": the class is not described");
                continue;
            }
            Component& made = cls->addTo(to);
            made.setEnabled(c->enabled());
            map[c.get()] = &made;
            pairs.push_back({c.get(), &made, cls});
        }
        // Pushed in reverse because the stack pops the last entry first: children A, B, C go on as
        // C, B, A and are created as A, B, C. Those about to be destroyed are left out with
        // everything below them.
        const auto& kids = from->transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (!(*it)->sceneObject().pendingDestroy()) stack.emplace_back(&(*it)->sceneObject(), &to);
    }
    // The map is complete by now. References to something inside the copied tree move to its copy;
    // those pointing outside have no entry and keep their target.
    for (const Pair& p : pairs)
        for (const FieldInfo& f : p.cls->fields) f.copy(*p.from, *p.to, map);
    return *root;
}

/// Copies, places, and lets the copy go live unless it was made under a staged parent.
SceneObject& copyAndPlace(const SceneObject& original, const glm::vec3* position, const glm::quat* rotation,
                          SceneObject* parent, RefRemap& map) {
    SceneObject& copy = copyTree(original, parent, map);
    // Placed before goLive, so hooks that run then already see the final position and rotation. A
    // null pointer keeps the local value taken from the original.
    if (position) copy.transform().setPosition(*position);
    if (rotation) copy.transform().setRotation(*rotation);
    if (!parent || parent->live()) copy.engine().goLive(copy);
    return copy;
}

}  // namespace

SceneObject& instantiate(const SceneObject& original, SceneObject* parent) {
    RefRemap map;
    return copyAndPlace(original, nullptr, nullptr, parent, map);
}

SceneObject& instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                         SceneObject* parent) {
    RefRemap map;
    return copyAndPlace(original, &position, &rotation, parent, map);
}

namespace detail {
// Copies the component's whole object and its children, then looks up the counterpart of the one
// component. The result is null if that component was skipped as not alive or not described,
// although the copied tree exists all the same.
Component* copyOf(const Component& original, const glm::vec3* position, const glm::quat* rotation,
                  SceneObject* parent) {
    RefRemap map;
    copyAndPlace(original.sceneObject(), position, rotation, parent, map);
    auto it = map.find(&original);
    return it == map.end() ? nullptr : static_cast<Component*>(it->second);
}
}  // namespace detail

}  // namespace sky
