#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace sky {

/// Layer numbers with a meaning to the engine.
namespace layers {
constexpr int kDefault = 0;
constexpr int kIgnoreRaycast = 2;
constexpr int kUi = 5;
/// "Default", "Ignore Raycast", "UI" or a number; -1 for an unknown name.
int fromName(std::string_view name);
std::string name(int layer);
}  // namespace layers

/// A node of the scene: name, tag, layer, active flag, transform and components. Its own active flag
/// and those of its ancestors decide whether it is shown.
class SceneObject : public Object {
public:
    ~SceneObject() override;

    /// Objects come from a pool of their own, in order of making (see BlockPool).
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
        ::operator delete(p, size, align);
    }

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    /// Its own flag; takes effect at once: every component whose shown state flips runs its hooks
    /// before this returns, parents before children.
    void setActive(bool active);
    bool activeSelf() const { return activeSelf_; }
    /// Shown: its own flag and every ancestor's are on, and it is part of the running scene.
    bool shown() const { return shown_; }
    /// Part of the running world; false while a loader or a copy is still building it (staged).
    bool live() const { return live_; }

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    SceneObject* parent() const;
    /// Moves under a new parent (nullptr: a root), keeping the world placement by default.
    void setParent(SceneObject* parent, bool keepWorld = true);
    /// The path from the scene root, names joined with '/'.
    std::string path() const;

    /// Kept when another scene is loaded (roots only; children go with their root).
    void setSurvivesSceneLoads(bool keep);
    bool survivesSceneLoads() const;

    Engine& engine() const { return *engine_; }
    bool pendingDestroy() const { return dying_; }
    std::uint64_t creationOrder() const { return seq_; }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), componentTypeOf<T>());
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// This object or its shown descendants, depth first.
    template <class T>
    T* getComponentInChildren(bool includeHidden = false) const {
        if (auto* t = getComponent<T>(); t && (includeHidden || shown_ || !live_)) return t;
        for (Transform* c : children_) {
            SceneObject& o = c->sceneObject();
            if (!includeHidden && live_ && !o.shown_) continue;
            if (auto* t = o.getComponentInChildren<T>(includeHidden)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeHidden = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeHidden);
        return out;
    }
    /// This object or its nearest ancestor that carries a T.
    template <class T>
    T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent())
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Adds a component made elsewhere (the data layer's class registry).
    Component& attach(std::unique_ptr<Component> c, const ComponentType& type);

private:
    friend class Engine;
    friend class Transform;
    SceneObject(Engine& engine, std::string name);

    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeHidden) const {
        if (!includeHidden && live_ && !shown_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* c : children_) c->sceneObject().collectInChildren<T>(out, includeHidden);
    }

    Engine* engine_;
    /// Made with the object and gone with it; it lies among the other transforms (see Transform).
    std::unique_ptr<Transform> transform_;
    std::vector<Transform*> children_;   ///< the transform's children, in order
    PlacementWatch* watches_ = nullptr;  ///< the watches on the transform
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = layers::kDefault;
    bool activeSelf_ = true;
    bool shown_ = false;
    bool live_ = false;  ///< part of the running world (false while a loader is still building it)
    bool dying_ = false;
    bool survives_ = false;
    std::uint64_t seq_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren() const {
    return owner_->getComponentInChildren<T>();
}
template <class T>
T* Component::getComponentInParent() const {
    return owner_->getComponentInParent<T>();
}

}  // namespace sky
