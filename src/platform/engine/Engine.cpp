#include "platform/engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/engine/HeapTuning.h"
#include "platform/engine/Log.h"

namespace sky {

namespace {
Engine* gCurrent = nullptr;
}

// ---------------------------------------------------------------- routines

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::get().error(std::string("A timed routine stopped on an exception: ") + e.what());
    } catch (...) {
        Log::get().error("A timed routine stopped on an unknown exception");
    }
}

void Routine::promise_type::beginWait(const Wait& w) {
    wait = w;
    const Time& t = Engine::current().time();
    suspendedFrame = t.frameCount;
    switch (w.kind) {
        case Wait::Kind::GameSeconds:
            deadline = t.time + w.seconds;
            break;
        case Wait::Kind::RealSeconds:
            deadline = t.realTime + w.seconds;
            break;
        case Wait::Kind::NextFrame:
            deadline = 0;
            break;
    }
}

// ---------------------------------------------------------------- engine

Engine::Engine(std::uint64_t seed) : random_(seed) {
    if (gCurrent) Log::get().error("A second engine was made while another is running; the new one is current");
    gCurrent = this;
}

Engine::~Engine() {
    tearingDown_ = true;
    // Every object goes before the services, so that destroyed hooks may still reach them. Objects made by
    // those hooks go too, in a few more passes (a hook that keeps spawning cannot hold the shutdown).
    for (int pass = 0; pass < 8 && !roots_.empty(); ++pass) {
        std::vector<SceneObject*> all = roots_;
        destroyNow(all);
    }
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    scheduled_.clear();
    systems_.clear();
    while (!serviceOrder_.empty()) {
        auto last = serviceOrder_.back();
        serviceOrder_.pop_back();
        for (auto it = services_.begin(); it != services_.end(); ++it)
            if (it->second == last) {
                services_.erase(it);
                break;
            }
    }
    if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::current() {
    assert(gCurrent && "no engine is running");
    return *gCurrent;
}

bool Engine::hasCurrent() {
    return gCurrent != nullptr;
}

SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject& ref = *o;
    addObject(std::move(o), parent, true);
    return ref;
}

SceneObject& Engine::createStagedObject(std::string name, SceneObject* parent) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject& ref = *o;
    addObject(std::move(o), parent, false);
    return ref;
}

void Engine::addObject(std::unique_ptr<SceneObject> o, SceneObject* parent, bool live) {
    SceneObject& ref = *o;
    ref.seq_ = nextSeq_++;
    objects_.emplace(&ref, std::move(o));
    if (parent) {
        ref.transform_->parent_ = parent->transform_.get();
        parent->children_.push_back(ref.transform_.get());
        ref.live_ = live && parent->live_;
    } else {
        roots_.push_back(&ref);
        ref.live_ = live;
    }
    if (ref.live_) refreshShown(ref);
}

void Engine::goLive(SceneObject& root) {
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->live_ = true;
        for (Transform* c : o->children_) stack.push_back(&c->sceneObject());
    }
    refreshShown(root);
}

SceneObject* Engine::findByPath(std::string_view path) const {
    const SceneObject* at = nullptr;
    std::size_t start = 0;
    if (!path.empty() && path.front() == '/') start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        const SceneObject* next = nullptr;
        if (!at) {
            for (SceneObject* r : roots_)
                if (r->name() == part && !r->dying_) {
                    next = r;
                    break;
                }
        } else {
            for (Transform* c : at->children_)
                if (c->sceneObject().name() == part && !c->sceneObject().dying_) {
                    next = &c->sceneObject();
                    break;
                }
        }
        if (!next) return nullptr;
        at = next;
        start = end + 1;
        if (end == path.size()) break;
    }
    return const_cast<SceneObject*>(at);
}

SceneObject* Engine::findActiveObject(std::string_view name) const {
    auto it = shownByName_.find(std::string(name));
    if (it == shownByName_.end() || it->second.empty()) return nullptr;
    return it->second.begin()->second;
}

// ---------------------------------------------------------------- shown state and hooks

void Engine::refreshShown(SceneObject& o) {
    // The whole subtree takes its new shown state first, then the show hooks run parents before children,
    // so that a component setting up can already find the shown children below it.
    std::vector<SceneObject*> newlyShown;
    updateShown(o, newlyShown);
    for (SceneObject* s : newlyShown) {
        if (!objects_.count(s) || s->dying_ || !s->shown_) continue;  // a hook above hid or removed it
        // The list may grow while hooks run; new components run their own steps when added.
        for (std::size_t i = 0; i < s->components_.size(); ++i) {
            Component& c = *s->components_[i];
            if (!s->shown_) break;  // a hook hid the object again
            if (!c.createdDone_) {
                c.createdDone_ = true;
                c.created();
            }
            if (s->shown_ && c.enabled_ && !c.shownNow_) showComponent(c);
        }
    }
}

void Engine::updateShown(SceneObject& o, std::vector<SceneObject*>& newlyShown) {
    if (!o.live_) return;
    const bool parentShown = o.parent() ? o.parent()->shown_ : true;
    const bool want = o.activeSelf_ && parentShown && !o.dying_;
    if (want != o.shown_) {
        o.shown_ = want;
        if (want) {
            shownByName_[o.name_].emplace(o.seq_, &o);
            newlyShown.push_back(&o);
        } else {
            auto it = shownByName_.find(o.name_);
            if (it != shownByName_.end()) {
                it->second.erase(o.seq_);
                if (it->second.empty()) shownByName_.erase(it);
            }
            for (std::size_t i = 0; i < o.components_.size(); ++i) {
                Component& c = *o.components_[i];
                if (c.shownNow_) hideComponent(c);
            }
        }
    }
    // Children follow; the list is copied because hooks may reparent.
    std::vector<Transform*> kids = o.children_;
    for (Transform* k : kids) {
        SceneObject& child = k->sceneObject();
        if (child.transform_->parent_ == o.transform_.get()) updateShown(child, newlyShown);
    }
}

void Engine::showComponent(Component& c) {
    c.shownNow_ = true;
    registerShown(c);
    if (!c.firstRunDone_) pendingFirstRun_.push_back(&c);
    c.shown();
}

void Engine::hideComponent(Component& c) {
    c.shownNow_ = false;
    unregisterShown(c);
    c.hidden();
}

void Engine::componentAdded(Component& c) {
    c.seq_ = nextSeq_++;
    SceneObject& o = *c.owner_;
    if (!o.live_ || !o.shown_) return;
    c.createdDone_ = true;
    c.created();
    if (o.shown_ && c.enabled_ && !c.shownNow_ && c.alive()) showComponent(c);
}

void Engine::setComponentEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    SceneObject& o = *c.owner_;
    if (!o.live_ || !o.shown_ || o.dying_) return;
    if (enabled && !c.shownNow_) {
        if (!c.createdDone_) {
            c.createdDone_ = true;
            c.created();
        }
        showComponent(c);
    } else if (!enabled && c.shownNow_) {
        hideComponent(c);
    }
}

void Engine::Bucket::add(std::uint64_t seq, Component* c) {
    std::size_t at = comps.size();
    if (seqs.empty() || seqs.back() < seq) {
        seqs.push_back(seq);
        comps.push_back(c);
    } else {
        at = static_cast<std::size_t>(std::lower_bound(seqs.begin(), seqs.end(), seq) - seqs.begin());
        if (seqs[at] == seq) {
            if (comps[at]) return;  // already there
            comps[at] = c;
        } else {
            seqs.insert(seqs.begin() + static_cast<std::ptrdiff_t>(at), seq);
            comps.insert(comps.begin() + static_cast<std::ptrdiff_t>(at), c);
        }
    }
    ++live;
    first = std::min(first, at);  // an entry put in before the first one makes it the first
}

namespace {
constexpr std::size_t kMinHolesToSweep = 16;
}  // namespace

void Engine::Bucket::remove(std::uint64_t seq) {
    const auto it = std::lower_bound(seqs.begin(), seqs.end(), seq);
    const auto at = static_cast<std::size_t>(it - seqs.begin());
    if (it == seqs.end() || *it != seq || !comps[at]) return;
    comps[at] = nullptr;
    --live;
    // The newest entries come and go most (a rival shown for a moment, a panel flicked open): a hole at the
    // end goes at once. Elsewhere holes wait for the next lookup, or until they make up an eighth of the live
    // entries, so that memory stays bounded when nothing looks; each sweep is paid for by the removals since
    // the last one.
    while (!comps.empty() && !comps.back()) {
        comps.pop_back();
        seqs.pop_back();
    }
    const std::size_t holes = comps.size() - live;
    if (holes > kMinHolesToSweep && holes * 8 > live) {
        sweep();
        return;
    }
    first = std::min(first, comps.size());
    while (first < comps.size() && !comps[first]) ++first;
}

void Engine::Bucket::sweep() {
    std::size_t kept = 0;
    for (std::size_t i = first; i < comps.size(); ++i)
        if (comps[i]) {
            comps[kept] = comps[i];
            seqs[kept] = seqs[i];
            ++kept;
        }
    comps.resize(kept);
    seqs.resize(kept);
    first = 0;
}

std::span<Component* const> Engine::Bucket::shown() {
    if (comps.size() - first != live) sweep();
    return std::span<Component* const>(comps).subspan(first);
}

std::vector<Component*> Engine::mergeShown(const std::vector<Bucket*>& buckets) {
    struct Entry {
        std::uint64_t seq;
        Component* c;
    };
    std::vector<Entry> merged;
    for (Bucket* b : buckets) {
        const std::span<Component* const> shown = b->shown();
        for (std::size_t i = 0; i < shown.size(); ++i) merged.push_back({b->seqs[b->first + i], shown[i]});
    }
    std::sort(merged.begin(), merged.end(), [](const Entry& x, const Entry& y) { return x.seq < y.seq; });
    std::vector<Component*> out;
    out.reserve(merged.size());
    for (const Entry& e : merged) out.push_back(e.c);
    return out;
}

void Engine::registerShown(Component& c) {
    const std::size_t id = c.type_->id;
    if (id >= bucketById_.size()) bucketById_.resize(id + 1);
    auto& b = bucketById_[id];
    if (!b) {
        b = std::make_unique<Bucket>();
        b->type = c.type_;
        buckets_.push_back(b.get());
        ++bucketVersion_;
    }
    b->add(c.seq_, &c);
    if (b->unresolved && b->live) {  // now there is a component to ask what its class is
        b->unresolved = false;
        ++bucketVersion_;
    }
    auto at = std::lower_bound(shownComponents_.begin(), shownComponents_.end(), c.seq_,
                               [](const ShownEntry& e, std::uint64_t s) { return e.seq < s; });
    if (at != shownComponents_.end() && at->seq == c.seq_) {
        at->c = &c;
        --shownHoles_;
    } else {
        shownComponents_.insert(at, {c.seq_, &c, c.type_->updates, c.type_->drawsGui});
        ++shownVersion_;
    }
}

void Engine::unregisterShown(Component& c) {
    const std::size_t id = c.type_->id;
    if (id < bucketById_.size() && bucketById_[id]) bucketById_[id]->remove(c.seq_);
    auto at = std::lower_bound(shownComponents_.begin(), shownComponents_.end(), c.seq_,
                               [](const ShownEntry& e, std::uint64_t s) { return e.seq < s; });
    if (at != shownComponents_.end() && at->seq == c.seq_ && at->c) {
        at->c = nullptr;
        ++shownHoles_;
        if (passDepth_ == 0 && shownHoles_ > 64 && shownHoles_ * 2 > shownComponents_.size()) compactShown();
    }
}

void Engine::compactShown() {
    std::erase_if(shownComponents_, [](const ShownEntry& e) { return e.c == nullptr; });
    shownHoles_ = 0;
    ++shownVersion_;
}

namespace {
/// How many entries ahead a pass asks for a component, and for its transform.
constexpr std::size_t kPrefetchComponent = 8;
constexpr std::size_t kPrefetchObject = 4;
}  // namespace

template <class Fn>
void Engine::forEachShown(Fn&& fn, bool ShownEntry::*wants) {
    ++passDepth_;
    std::size_t i = 0;
    while (i < shownComponents_.size()) {
        // Most hooks read their object's transform: ask for a component a few places ahead, and for the
        // transform of a nearer one (its component has arrived by then). Components and transforms lie in order
        // of making, but a scene built in another order, or churned, would otherwise wait on each one.
        if (i + kPrefetchComponent < shownComponents_.size())
            if (const Component* ahead = shownComponents_[i + kPrefetchComponent].c) __builtin_prefetch(ahead);
        if (i + kPrefetchObject < shownComponents_.size())
            if (const Component* near = shownComponents_[i + kPrefetchObject].c) __builtin_prefetch(near->transform_);
        const std::uint64_t seq = shownComponents_[i].seq;
        const std::uint64_t version = shownVersion_;
        const ShownEntry& e = shownComponents_[i];
        if (e.c && (!wants || e.*wants)) fn(e.c);
        if (version == shownVersion_) {
            ++i;
        } else {  // the list moved under us: find our place again
            i = static_cast<std::size_t>(
                std::upper_bound(shownComponents_.begin(), shownComponents_.end(), seq,
                                 [](std::uint64_t s, const ShownEntry& e) { return s < e.seq; }) -
                shownComponents_.begin());
        }
    }
    if (--passDepth_ == 0 && shownHoles_ > 64 && shownHoles_ * 2 > shownComponents_.size()) compactShown();
}

const std::vector<Engine::Bucket*>& Engine::bucketsFor(const ComponentType& t) const {
    if (t.id >= views_.size()) views_.resize(t.id + 1);
    TypeView& view = views_[t.id];
    if (view.version == bucketVersion_) return view.buckets;
    view.buckets.clear();
    for (Bucket* b : buckets_) {
        if (b->type->id == t.id) {
            view.buckets.push_back(b);
            continue;
        }
        if (t.id >= b->isA.size()) b->isA.resize(t.id + 1, -1);
        signed char& isA = b->isA[t.id];
        if (isA < 0) {
            // A class is a T when one of its components is: ask a shown one. An empty bucket holds nothing to
            // find now; it is placed once a component of its class is shown again.
            if (!b->live) {
                b->unresolved = true;
                continue;
            }
            isA = t.holds(*b->front()) ? 1 : 0;
        }
        if (isA) view.buckets.push_back(b);
    }
    view.version = bucketVersion_;
    return view.buckets;
}

void Engine::reparent(SceneObject& o, SceneObject* parent, bool keepWorld) {
    for (SceneObject* p = parent; p; p = p->parent())
        if (p == &o) {
            Log::get().error("An object cannot become a child of itself or of its own descendant: " + o.path());
            return;
        }
    const glm::vec3 pos = o.transform_->position();
    const glm::quat rot = o.transform_->rotation();
    const glm::vec3 scale = o.transform_->lossyScale();
    // The watches below the object now count towards the new parent's chain.
    const int watches = o.transform_->watchedBelow_;
    if (Transform* old = o.transform_->parent_) {
        old->countWatches(-watches);
        std::erase(old->sceneObject().children_, o.transform_.get());
    } else {
        std::erase(roots_, &o);
    }
    if (parent) {
        o.transform_->parent_ = parent->transform_.get();
        parent->children_.push_back(o.transform_.get());
        parent->transform_->countWatches(watches);
    } else {
        o.transform_->parent_ = nullptr;
        roots_.push_back(&o);
    }
    if (keepWorld) {
        o.transform_->setPosition(pos);
        o.transform_->setRotation(rot);
        const glm::vec3 ps = parent ? parent->transform_->lossyScale() : glm::vec3(1);
        o.transform_->localScale_ =
            glm::vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                      ps.z != 0 ? scale.z / ps.z : scale.z);
    }
    // A new parent places the subtree anew, whether or not the local values changed.
    o.transform_->moved();
    if (parent && parent->live_ != o.live_) {
        if (parent->live_) {
            goLive(o);
            return;
        }
    }
    refreshShown(o);
}

void Engine::renameShown(SceneObject& o, const std::string& oldName) {
    if (!o.shown_) return;
    auto it = shownByName_.find(oldName);
    if (it != shownByName_.end()) {
        it->second.erase(o.seq_);
        if (it->second.empty()) shownByName_.erase(it);
    }
    shownByName_[o.name_].emplace(o.seq_, &o);
}

// ---------------------------------------------------------------- the frame

void Engine::frame(double realDt) {
    if (!(realDt >= 0)) realDt = 0;
    if (realDt > time_.maxRealDelta) realDt = time_.maxRealDelta;
    ++time_.frameCount;
    // The start is over once its first frame is drawn: the heap hands back what the start freed.
    if (time_.frameCount == 2) settleHeapAfterStart();
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame(*this);
    time_.realDelta = static_cast<float>(realDt);
    time_.delta = static_cast<float>(realDt * time_.effectiveScale());
    time_.time += static_cast<double>(time_.delta);
    time_.realTime += realDt;

    physicsAccumulator_ += time_.delta;
    int steps = 0;
    while (physicsAccumulator_ >= time_.fixedDelta - 1e-9 && steps < time_.maxPhysicsSteps) {
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->physicsStep(*this, time_.fixedDelta);
        physicsAccumulator_ -= time_.fixedDelta;
        ++steps;
    }
    // A long stall is not caught up later: the world would only lurch.
    if (physicsAccumulator_ >= time_.fixedDelta) physicsAccumulator_ = std::fmod(physicsAccumulator_, time_.fixedDelta);

    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->deliverEvents(*this);
    startPass();
    updatePass();
    timersPass();
    flush();
    if (pendingScene_) {
        auto build = std::move(pendingScene_);
        pendingScene_ = nullptr;
        unloading_ = true;
        std::vector<SceneObject*> doomed;
        for (SceneObject* r : roots_)
            if (!r->survives_) doomed.push_back(r);
        destroyNow(doomed);
        unloading_ = false;
        sceneUnloaded();
        build();
    }
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame(*this);
    render();
}

void Engine::render() {
    for (RenderPhase phase : {RenderPhase::Scene3D, RenderPhase::Ui, RenderPhase::Gui, RenderPhase::Overlay})
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->render(*this, phase);
}

void Engine::startPass() {
    // Components shown during a start pass get their first run in the same pass.
    while (!pendingFirstRun_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingFirstRun_);
        std::sort(batch.begin(), batch.end(), [](Component* a, Component* b) { return a->seq_ < b->seq_; });
        for (Component* c : batch) {
            if (c->firstRunDone_ || !c->shownNow_ || !c->alive()) continue;
            c->firstRunDone_ = true;
            c->firstRun();
        }
    }
}

void Engine::updatePass() {
    forEachShown(
        [](Component* c) {
            if (c->firstRunDone_ && c->shownNow_) c->update();
        },
        &ShownEntry::updates);
}

void Engine::runGui(Gui& gui) {
    forEachShown(
        [&gui](Component* c) {
            if (c->shownNow_) c->onGui(gui);
        },
        &ShownEntry::drawsGui);
}

void Engine::timersPass() {
    const std::uint64_t frame = time_.frameCount;
    // Routines started or resumed in this pass wait at least until the next frame.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        const RoutineRecord& r = routines_[i];
        if (!r.handle || r.done) continue;
        if (r.suspendedFrame >= frame) continue;
        bool due = false;
        switch (r.kind) {
            case Wait::Kind::NextFrame:
                due = true;
                break;
            case Wait::Kind::GameSeconds:
                due = time_.time >= r.deadline - 1e-9;
                break;
            case Wait::Kind::RealSeconds:
                due = time_.realTime >= r.deadline - 1e-9;
                break;
        }
        if (!due) continue;
        if (!r.owner) continue;  // its owner is gone; dropped at the flush
        resumeRoutine(i);
    }
    std::erase_if(routines_, [](RoutineRecord& r) {
        if (r.handle && r.done) {
            r.handle.destroy();
            return true;
        }
        return !r.handle;
    });

    // Scheduled calls due by now, in the order they were asked for; calls scheduled meanwhile wait.
    const std::uint64_t limit = scheduleOrder_;
    std::vector<Scheduled> due;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->order < limit && time_.time >= it->due - 1e-9) {
            due.push_back(std::move(*it));
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Scheduled& a, const Scheduled& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& s : due)
        if (!s.owned || s.owner) s.fn();

    for (auto it = pendingDestroy_.begin(); it != pendingDestroy_.end();) {
        if (time_.time >= it->second - 1e-9) {
            flushList_.push_back(it->first);
            it = pendingDestroy_.erase(it);
        } else {
            ++it;
        }
    }
}

void Engine::startRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    routines_.push_back({h, Ref<Component>(&owner)});
    h.promise().started = true;
    resumeRoutine(routines_.size() - 1);
}

void Engine::resumeRoutine(std::size_t i) {
    const Routine::Handle h = routines_[i].handle;
    h.resume();
    // The step may have started routines (the list grew, perhaps into new memory) or destroyed objects (the
    // list was swept): find the record again.
    if (i >= routines_.size() || routines_[i].handle != h) {
        auto it =
            std::find_if(routines_.begin(), routines_.end(), [h](const RoutineRecord& r) { return r.handle == h; });
        if (it == routines_.end()) return;  // dropped with its owner
        i = static_cast<std::size_t>(it - routines_.begin());
    }
    RoutineRecord& r = routines_[i];
    r.done = h.done();
    if (r.done) return;
    const Routine::promise_type& p = h.promise();
    r.kind = p.wait.kind;
    r.deadline = p.deadline;
    r.suspendedFrame = p.suspendedFrame;
}

void Engine::callAfter(double seconds, std::function<void()> fn, Component* owner) {
    scheduled_.push_back(
        {time_.time + seconds, scheduleOrder_++, std::move(fn), Ref<Component>(owner), owner != nullptr});
}

std::size_t Engine::routineCount() const {
    std::size_t n = 0;
    for (const auto& r : routines_) n += r.handle && !r.handle.done() && r.owner;
    return n;
}

void Engine::requestSceneSwitch(std::function<void()> build) {
    pendingScene_ = std::move(build);
}

void Engine::sceneUnloaded() {
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneUnloaded(*this);
    // The old scene's objects, its parsed files and the driver's copies of its meshes leave holes all through the
    // heap, which the next scene fills only in part: they go back to the system now, before the next scene's
    // build reaches its peak on top of them.
    returnFreePages();
}

// ---------------------------------------------------------------- destruction

void Engine::destroy(SceneObject& object, double delaySeconds) {
    if (object.dying_ || object.engine_ != this) return;
    const double due = time_.time + std::max(0.0, delaySeconds);
    auto [it, inserted] = pendingDestroy_.emplace(&object, due);
    if (!inserted && due < it->second) it->second = due;
}

void Engine::destroy(const Ref<SceneObject>& object, double delaySeconds) {
    if (SceneObject* o = object.get()) destroy(*o, delaySeconds);
}

void Engine::destroyImmediate(SceneObject& object) {
    destroyNow({&object});
}
void Engine::destroyImmediate(std::vector<SceneObject*> objects) {
    destroyNow(std::move(objects));
}

void Engine::flush() {
    while (!flushList_.empty()) {
        std::vector<SceneObject*> list;
        list.swap(flushList_);
        destroyNow(list);
    }
}

void Engine::destroyNow(std::vector<SceneObject*> requested) {
    // Collect each requested object with its subtree once; skip ones already gone.
    std::vector<SceneObject*> order;  // parents before children
    for (SceneObject* r : requested) {
        if (!objects_.count(r) || r->dying_) continue;
        std::vector<SceneObject*> stack{r};
        std::size_t start = order.size();
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            if (o->dying_) continue;
            o->dying_ = true;
            order.push_back(o);
            for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
                stack.push_back(&(*it)->sceneObject());
        }
        (void)start;
    }
    if (order.empty()) return;

    // From here on every ref to them reads as none, and lookups no longer find them.
    for (SceneObject* o : order) {
        pendingDestroy_.erase(o);
        o->invalidate();
        for (auto& c : o->components_) {
            c->invalidate();
            if (c->shownNow_) unregisterShown(*c);
        }
        if (o->shown_) {
            auto it = shownByName_.find(o->name_);
            if (it != shownByName_.end()) {
                it->second.erase(o->seq_);
                if (it->second.empty()) shownByName_.erase(it);
            }
        }
    }
    // Hidden steps, then destroyed steps, children first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        SceneObject* o = *it;
        o->shown_ = false;
        for (auto& c : o->components_)
            if (c->shownNow_) {
                c->shownNow_ = false;
                c->hidden();
            }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (auto& c : (*it)->components_)
            if (c->createdDone_) c->destroyed();

    // Routines whose owners die end here; their frames are freed.
    std::erase_if(routines_, [](RoutineRecord& r) {
        if (!r.owner) {
            if (r.handle) r.handle.destroy();
            return true;
        }
        return false;
    });
    std::erase_if(scheduled_, [](const Scheduled& s) { return s.owned && !s.owner; });
    std::erase_if(pendingFirstRun_, [](Component* c) { return !c->alive(); });

    // Detach the requested roots from what remains, then free everything. Each list is swept once, however
    // many of its entries go, so tearing down a scene of many roots (or many children of one object) is linear.
    bool rootsDie = false;
    std::vector<Transform*> survivingParents;
    for (SceneObject* o : order) {
        Transform* p = o->transform_->parent_;
        if (!p) {
            rootsDie = true;
        } else if (!p->sceneObject().dying_ && !p->sweepPending_) {
            p->sweepPending_ = true;
            survivingParents.push_back(p);
        }
    }
    if (rootsDie) std::erase_if(roots_, [](const SceneObject* r) { return r->dying_; });
    for (Transform* p : survivingParents) {
        p->sweepPending_ = false;
        std::erase_if(p->sceneObject().children_, [](const Transform* c) { return c->sceneObject().dying_; });
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) objects_.erase(*it);
}

}  // namespace sky
