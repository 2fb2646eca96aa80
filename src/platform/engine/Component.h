#pragma once
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"

namespace sky {

class Engine;
class SceneObject;
class Transform;
class Gui;
class Random;
class Component;

/// What the engine knows of a component's class: its type, a small number of its own that indexes the
/// engine's tables (so lookups hash nothing), a test of whether a component is one of this class or a
/// subclass (lookups include subclasses), and whether the class has per-frame hooks at all, so that markers
/// and plain data pieces cost the frame nothing.
struct ComponentType {
    std::type_index type;
    std::size_t id;                     ///< dense, from 0, one per class for the whole program
    bool (*holds)(const Component& c);  ///< c is of this class or a subclass of it
    bool updates = true;                ///< the class (or a base between it and Component) has its own update()
    bool drawsGui = true;               ///< ... its own onGui()
};

/// The number of a component class, the same for every copy of its description (handed out in order of first
/// use, under a lock, as descriptions may be made on a loader's thread).
std::size_t componentTypeId(std::type_index type);

template <class T>
const ComponentType& componentTypeOf();

/// A piece of behaviour or data attached to a scene object. Every hook is optional; see the table of
/// hooks in the architecture notes: created, shown, firstRun, update, hidden, destroyed, onGui.
class Component : public Object {
public:
    ~Component() override;

    /// Components of every class come from a pool of their own, in order of making (see BlockPool), so that
    /// the update pass reads them straight through.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
        ::operator delete(p, size, align);
    }

    SceneObject& sceneObject() const { return *owner_; }
    Transform& transform() const { return *transform_; }
    Engine& engine() const;
    const Time& time() const { return *time_; }
    Random& random() const;

    bool enabled() const { return enabled_; }
    /// Turning a component off or on runs its hidden or shown step at once (when its object is shown).
    void setEnabled(bool enabled);
    /// The object is shown and the component is enabled.
    bool isShown() const { return shownNow_; }

    /// Starts a timed routine owned by this component. Its first step runs before this returns.
    void startRoutine(Routine routine);
    /// Calls fn after this many seconds of game time, unless this component's object is destroyed first.
    void callAfter(double seconds, std::function<void()> fn);

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren() const;
    template <class T>
    T* getComponentInParent() const;

    /// Runs once on the start-up worker while the window comes up, after the first scene is built and before it
    /// is shown, for the enabled components of the objects shown from the start: a chance to start making what
    /// the first frame will draw of the objects the component shows then. Only the scene and the services
    /// installed may be read; nothing else uses the engine meanwhile.
    virtual void readyAhead() {}

    const ComponentType& componentType() const { return *type_; }
    std::uint64_t creationOrder() const { return seq_; }

protected:
    virtual void created() {}
    virtual void shown() {}
    virtual void firstRun() {}
    virtual void update() {}
    virtual void hidden() {}
    virtual void destroyed() {}
    virtual void onGui(Gui&) {}

private:
    friend class Engine;
    friend class SceneObject;
    friend struct HookProbe;
    SceneObject* owner_ = nullptr;
    // The owner's transform and its engine's clock, kept at hand: the update hooks of thousands of components
    // read them every frame.
    Transform* transform_ = nullptr;
    const Time* time_ = nullptr;
    const ComponentType* type_ = nullptr;
    std::uint64_t seq_ = 0;
    bool enabled_ = true;
    bool createdDone_ = false;
    bool firstRunDone_ = false;
    bool shownNow_ = false;
};

/// Tells at compile time whether a component class brings its own per-frame hooks. A class that does
/// not declare them names Component's own; one whose override cannot be seen from here counts as having it.
struct HookProbe {
    template <class T>
    static constexpr bool updates() {
        if constexpr (requires { &T::update; })
            return !std::is_same_v<decltype(&T::update), void (Component::*)()>;
        else
            return true;
    }
    template <class T>
    static constexpr bool drawsGui() {
        if constexpr (requires { &T::onGui; })
            return !std::is_same_v<decltype(&T::onGui), void (Component::*)(Gui&)>;
        else
            return true;
    }
};

template <class T>
const ComponentType& componentTypeOf() {
    static const ComponentType info{typeid(T), componentTypeId(typeid(T)),
                                    [](const Component& c) {
                                        if constexpr (std::is_base_of_v<T, Component>)
                                            return true;
                                        else
                                            return dynamic_cast<const T*>(&c) != nullptr;
                                    },
                                    HookProbe::updates<T>(), HookProbe::drawsGui<T>()};
    return info;
}

}  // namespace sky
