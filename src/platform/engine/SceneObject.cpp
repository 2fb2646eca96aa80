/*
 * Implements the scene node, the layer names and the component calls that need the engine. A node
 * keeps its own name, flags and components, and calls the engine for what reaches beyond it, such
 * as shown state, parent links and timers. Name and active flag are stored before the engine is
 * told, so it finds the new value in the object.
 */
#include "platform/engine/SceneObject.h"

#include <charconv>

#include "platform/engine/BlockPool.h"
#include "platform/engine/Engine.h"

namespace sky {

namespace layers {
int fromName(std::string_view name) {
    if (name == "Default") return kDefault;
    if (name == "Ignore Raycast") return kIgnoreRaycast;
    if (name == "UI") return kUi;
    int n = -1;
    auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    // The whole text must be a number from 0 to 31: "7" gives 7, but "7a" leaves a character
    // unread and "32" is out of range, so both give -1.
    if (ec != std::errc() || p != name.data() + name.size() || n < 0 || n > 31) return -1;
    return n;
}
std::string name(int layer) {
    switch (layer) {
        case kDefault:
            return "Default";
        case kIgnoreRaycast:
            return "Ignore Raycast";
        case kUi:
            return "UI";
        default:
            return std::to_string(layer);
    }
}
}  // namespace layers

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(&engine), transform_(std::make_unique<Transform>(*this)), name_(std::move(name)) {}

// Members go in reverse order of declaration, so the components are destroyed while the transform
// they point to still exists.
SceneObject::~SceneObject() = default;

void* SceneObject::operator new(std::size_t size) {
    return BlockPool::objects().allocate(size);
}
void SceneObject::operator delete(void* p, std::size_t size) noexcept {
    BlockPool::objects().release(p, size);
}
void* Component::operator new(std::size_t size) {
    return BlockPool::components().allocate(size);
}
void Component::operator delete(void* p, std::size_t size) noexcept {
    BlockPool::components().release(p, size);
}

void SceneObject::setName(std::string name) {
    // The old name is kept because the engine is given both, and name_ already holds the new one
    // by then.
    std::string old = std::move(name_);
    name_ = std::move(name);
    engine_->renameShown(*this, old);
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A staged or dying object only records the flag.
    if (live_ && !dying_) engine_->refreshShown(*this);
}

SceneObject* SceneObject::parent() const {
    return transform_->parent_ ? &transform_->parent_->sceneObject() : nullptr;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == this->parent() || dying_) return;
    engine_->reparent(*this, parent, keepWorld);
}

std::string SceneObject::path() const {
    std::string p = name_;
    for (const SceneObject* o = parent(); o; o = o->parent()) p = o->name_ + "/" + p;
    return p;
}

void SceneObject::setSurvivesSceneLoads(bool keep) {
    // The flag is kept on the root alone, so a call on a child marks the whole tree, and a child
    // moved elsewhere follows its new root.
    SceneObject* root = this;
    while (root->parent()) root = root->parent();
    root->survives_ = keep;
}

bool SceneObject::survivesSceneLoads() const {
    const SceneObject* root = this;
    while (root->parent()) root = root->parent();
    return root->survives_;
}

Component& SceneObject::attach(std::unique_ptr<Component> c, const ComponentType& type) {
    Component& ref = *c;
    // These links must be set before componentAdded(), since the component's engine() and random()
    // go through owner_. Its constructor has already run without them.
    ref.owner_ = this;
    ref.transform_ = transform_.get();
    ref.time_ = &engine_->time();
    ref.type_ = &type;
    components_.push_back(std::move(c));
    engine_->componentAdded(ref);
    return ref;
}

Component::~Component() = default;

Engine& Component::engine() const {
    return owner_->engine();
}
Random& Component::random() const {
    return owner_->engine().random();
}
void Component::setEnabled(bool enabled) {
    owner_->engine().setComponentEnabled(*this, enabled);
}
void Component::startRoutine(Routine routine) {
    owner_->engine().startRoutine(*this, std::move(routine));
}
void Component::callAfter(double seconds, std::function<void()> fn) {
    owner_->engine().callAfter(seconds, std::move(fn), this);
}

}  // namespace sky
