#pragma once
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Random.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace sky {

class Gui;

/// The steps of drawing a frame, in order.
enum class RenderPhase { Scene3D, Ui, Gui, Overlay };

/// A part of the platform that takes part in every frame (physics, input, ads, rendering...). Systems
/// are services that the engine calls at their fixed points of the frame.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// Input for the frame is read here, before the clock moves.
    virtual void beginFrame(Engine&) {}
    /// One fixed step of game time.
    virtual void physicsStep(Engine&, float /*dt*/) {}
    /// Main-thread delivery of events queued by other threads (ads, loaders).
    virtual void deliverEvents(Engine&) {}
    /// After the destruction flush and any scene switch.
    virtual void endFrame(Engine&) {}
    /// A scene switch has destroyed the old scene's objects and the new scene is about to take over: what only
    /// the old scene used can go now, before the new one builds its own.
    virtual void sceneUnloaded(Engine&) {}
    virtual void render(Engine&, RenderPhase) {}
};

/// The running game world: every scene object, the clock, timed routines, scheduled calls, delayed
/// destruction, the registries behind lookups, and the platform services. One engine is current at
/// a time; tests make a fresh one for each case.
class Engine {
public:
    explicit Engine(std::uint64_t seed = 12345);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine the game is running in. Class-wide lookups of the game use it.
    static Engine& current();
    static bool hasCurrent();

    // ---- objects ----
    /// Makes a shown root (or child of parent) object that is part of the running world at once.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    /// Makes an object that runs no hooks until goLive() is called on its root (loaders build trees so).
    SceneObject& createStagedObject(std::string name, SceneObject* parent = nullptr);
    /// Makes a staged tree part of the running world: created and shown steps run for every object that
    /// is shown, parents before children.
    void goLive(SceneObject& root);
    /// Destroys an object and its children at the end of the frame in which `delaySeconds` of game time
    /// have run out. Several requests for one object keep the earliest.
    void destroy(SceneObject& object, double delaySeconds = 0);
    void destroy(const Ref<SceneObject>& object, double delaySeconds = 0);
    /// Destroys at once (hidden and destroyed steps, children first). For loaders and teardown.
    void destroyImmediate(SceneObject& object);
    /// Destroys all of them at once, as one end-of-frame flush would: cost in proportion to what goes.
    void destroyImmediate(std::vector<SceneObject*> objects);

    const std::vector<SceneObject*>& roots() const { return roots_; }
    /// Object by path from the scene root ("Canvas/Panel/Button"), shown or not.
    SceneObject* findByPath(std::string_view path) const;

    // ---- lookups (shown components only, in creation order, subclasses included) ----
    template <class T>
    T* findFirstActive() const {
        const Bucket* best = nullptr;
        for (const Bucket* b : bucketsFor(componentTypeOf<T>()))
            if (b->live && (!best || b->frontSeq() < best->frontSeq())) best = b;
        return best ? static_cast<T*>(best->front()) : nullptr;  // every bucket searched holds Ts
    }
    template <class T>
    std::vector<T*> findAllActive() const {
        std::vector<T*> out;
        const auto& bs = bucketsFor(componentTypeOf<T>());
        if (bs.size() == 1) {
            copyAs(bs[0]->shown(), out);
            return out;
        }
        std::vector<Component*> merged = mergeShown(bs);
        copyAs(std::span<Component* const>(merged), out);
        return out;
    }
    template <class T>
    std::size_t countActive() const {
        std::size_t n = 0;
        for (const Bucket* b : bucketsFor(componentTypeOf<T>())) n += b->live;
        return n;
    }
    /// The first shown object of that name, in creation order.
    SceneObject* findActiveObject(std::string_view name) const;

    // ---- time ----
    Time& clock() { return time_; }
    const Time& time() const { return time_; }
    void setTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
    /// The full-screen ads' pause (0 paused, 1 running); it multiplies the game's own time scale.
    void setPauseFactor(float factor) { time_.pauseFactor = factor < 0 ? 0 : factor; }
    Random& random() { return random_; }

    /// Runs one frame: input, clock, physics, events, start pass, update pass, timers pass, destruction
    /// flush and scene switch, then drawing. realDt is capped at the clock's maxRealDelta.
    void frame(double realDt);
    /// The immediate-mode pass: onGui of every shown component, in creation order.
    void runGui(Gui& gui);

    // ---- timed routines and scheduled calls ----
    void startRoutine(Component& owner, Routine routine);
    /// Calls fn after `seconds` of game time; with an owner, only while the owner's object exists.
    void callAfter(double seconds, std::function<void()> fn, Component* owner = nullptr);
    std::size_t routineCount() const;

    // ---- scenes ----
    /// At the end of this frame, after the destruction flush: destroys every root that does not survive
    /// scene loads, then calls build to make the new scene.
    void requestSceneSwitch(std::function<void()> build);
    /// True while a scene switch tears the old scene down.
    bool unloadingScene() const { return unloading_; }
    /// Tells every system that the old scene's objects are gone (EngineSystem::sceneUnloaded) and hands the pages
    /// they freed back to the system. Scene switches call it between tearing down and building.
    void sceneUnloaded();

    // ---- services ----
    /// The engine's service of that type, made on first use. Services that are EngineSystems take part
    /// in every frame, in the order they were made.
    template <class T>
    T& service() {
        auto it = services_.find(typeid(T));
        if (it != services_.end()) return *static_cast<T*>(it->second.get());
        return installService<T>(std::make_unique<T>());
    }
    template <class T>
    T* findService() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    /// Installs a service under type T (replacing any earlier one), e.g. a backend's own implementation.
    template <class T, class U>
    T& installService(std::unique_ptr<U> s) {
        T& ref = *s;
        EngineSystem* sys = nullptr;
        if constexpr (std::is_base_of_v<EngineSystem, U>) sys = s.get();
        auto holder = std::shared_ptr<void>(s.release(), [](void* p) { delete static_cast<U*>(p); });
        auto old = services_.find(typeid(T));
        if (old != services_.end()) {
            std::erase_if(systems_, [&](EngineSystem* e) { return static_cast<void*>(e) == old->second.get(); });
            serviceOrder_.erase(std::find(serviceOrder_.begin(), serviceOrder_.end(), old->second));
        }
        services_[typeid(T)] = holder;
        serviceOrder_.push_back(holder);
        if (sys) systems_.push_back(sys);
        return ref;
    }
    template <class T>
    T& installService() {
        return installService<T>(std::make_unique<T>());
    }
    const std::vector<EngineSystem*>& systems() const { return systems_; }

    /// Draws the frame without moving time (the renderer's screenshot path uses it too).
    void render();

private:
    friend class SceneObject;
    friend class Component;

    /// Shown components of one class in creation order, as two arrays side by side (creation order, and the
    /// component) so that a lookup copies the components straight out. Hiding leaves a hole (null) that keeps
    /// its place, so hiding thousands of rivals shifts nothing per rival; the next lookup sweeps the holes out
    /// before it reads, so a lookup after any amount of churn reads exactly what a clean one does. Holes are
    /// also swept once they make up an eighth of the live entries, for a scene that hides much and looks
    /// little.
    struct Bucket {
        const ComponentType* type = nullptr;
        std::vector<std::uint64_t> seqs;  ///< ascending
        std::vector<Component*> comps;    ///< null for a hole
        std::size_t first = 0;            ///< the first entry that is not a hole (comps.size() when none)
        std::size_t live = 0;
        /// Whether this class is (1) or is not (0) the class of each type id looked up, -1 not known yet. It is
        /// learnt by asking a shown component of this class.
        std::vector<signed char> isA;
        bool unresolved = false;  ///< a lookup met this bucket empty and could not ask

        void add(std::uint64_t seq, Component* c);
        void remove(std::uint64_t seq);
        void sweep();
        /// The shown components, holes swept out first.
        std::span<Component* const> shown();
        Component* front() const { return comps[first]; }  ///< only while live
        std::uint64_t frontSeq() const { return seqs[first]; }
    };
    /// The buckets of the class and its subclasses, kept per class and made again only when a bucket is added.
    struct TypeView {
        std::size_t version = ~std::size_t{0};
        std::vector<Bucket*> buckets;
    };
    const std::vector<Bucket*>& bucketsFor(const ComponentType& t) const;
    /// The shown components of several buckets in creation order.
    static std::vector<Component*> mergeShown(const std::vector<Bucket*>& buckets);
    template <class T>
    static void copyAs(std::span<Component* const> from, std::vector<T*>& out) {
        if (from.empty()) return;
        // A T whose Component part lies at its start has the same address as that part (true for every
        // class but an odd multiple inheritance): then the pointers copy as they are, in one block. Copied one
        // at a time, a lookup took up to 1.7 times as long whenever the heap put the result a little past the
        // registry's entries modulo 4 KiB (the CPU holds back a load that looks like an earlier store's address
        // on those low bits), so the same lookup swung between runs with nothing else changed.
        if (static_cast<const void*>(static_cast<T*>(from[0])) == static_cast<const void*>(from[0])) {
            out.resize(from.size());
            std::memcpy(out.data(), from.data(), from.size() * sizeof(Component*));
            return;
        }
        out.reserve(from.size());
        for (Component* c : from) out.push_back(static_cast<T*>(c));
    }
    void registerShown(Component& c);
    void unregisterShown(Component& c);

    void addObject(std::unique_ptr<SceneObject> o, SceneObject* parent, bool live);
    void refreshShown(SceneObject& o);
    void updateShown(SceneObject& o, std::vector<SceneObject*>& newlyShown);
    void showComponent(Component& c);
    void hideComponent(Component& c);
    void componentAdded(Component& c);
    void setComponentEnabled(Component& c, bool enabled);
    void reparent(SceneObject& o, SceneObject* parent, bool keepWorld);
    void renameShown(SceneObject& o, const std::string& oldName);

    void startPass();
    void updatePass();
    void timersPass();
    void flush();
    void destroyNow(std::vector<SceneObject*> roots);

    Time time_;
    Random random_;
    std::uint64_t nextSeq_ = 1;
    double physicsAccumulator_ = 0;

    std::unordered_map<SceneObject*, std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::unordered_map<std::string, std::map<std::uint64_t, SceneObject*>> shownByName_;

    std::vector<std::unique_ptr<Bucket>> bucketById_;  ///< by ComponentType::id; null where none was shown yet
    std::vector<Bucket*> buckets_;                     ///< every bucket, in order of making
    /// Moves on when a bucket is added, or one that a lookup could not place gets a component to ask.
    std::size_t bucketVersion_ = 0;
    mutable std::vector<TypeView> views_;  ///< by ComponentType::id of the class looked up
    /// Shown components in creation order (the update order). Hidden ones leave a hole (null) that a
    /// later compaction removes, so hiding a whole level does not shift the list once per component.
    struct ShownEntry {
        std::uint64_t seq;
        Component* c;
        bool updates = true;  ///< copied from the class, so the passes skip without touching the component
        bool drawsGui = true;
    };
    std::vector<ShownEntry> shownComponents_;
    std::size_t shownHoles_ = 0;
    std::uint64_t shownVersion_ = 0;  ///< moves on when entries are inserted or compacted
    int passDepth_ = 0;
    template <class Fn>
    void forEachShown(Fn&& fn, bool ShownEntry::*wants = nullptr);
    void compactShown();
    std::vector<Component*> pendingFirstRun_;

    /// A running routine, with a copy of what it waits for taken each time it stops, so that the timers pass
    /// reads this list alone and touches a routine's own frame only when it is due.
    struct RoutineRecord {
        Routine::Handle handle;
        Ref<Component> owner;
        double deadline = 0;
        std::uint64_t suspendedFrame = 0;
        Wait::Kind kind = Wait::Kind::NextFrame;
        bool done = false;
    };
    std::vector<RoutineRecord> routines_;
    /// Runs the routine of record i on to its next wait (or its end), then copies what it waits for.
    void resumeRoutine(std::size_t i);
    struct Scheduled {
        double due;
        std::uint64_t order;
        std::function<void()> fn;
        Ref<Component> owner;
        bool owned;
    };
    std::vector<Scheduled> scheduled_;
    std::uint64_t scheduleOrder_ = 0;
    std::unordered_map<SceneObject*, double> pendingDestroy_;  ///< object -> game time due
    std::vector<SceneObject*> flushList_;
    std::function<void()> pendingScene_;
    bool unloading_ = false;
    bool tearingDown_ = false;

    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::shared_ptr<void>> serviceOrder_;
    std::vector<EngineSystem*> systems_;
};

}  // namespace sky
