/*
 * Lays out, draws and routes pointers for three kinds of interface: canvases of scene objects,
 * overlays, and immediate-mode controls. One walk of the canvas trees computes screen rectangles,
 * draws when given a painter, and records in hits_ what can be pressed, in drawing order. A press
 * looks for a taker among overlays, then controls, then canvases, and stores it in captures_ under
 * the pointer's id; moves, release and cancel go by that entry. Scripted presses run the same
 * tests first, to explain a refusal, and then send a real press and release through the input
 * service.
 */
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/render/Display.h"
#include "platform/render/TextureCache.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiGl.h"

namespace sky {

/// Where an object's layout puts things: its local units map to screen pixels by scale and offset, and
/// its own rectangle in those units (relative to its pivot).
struct UiFrame {
    // Pixels per local unit on each axis. Objects' own scales multiply into it, so a negative one
    // mirrors what lies below.
    glm::vec2 scale{1};
    glm::vec2 offset{0};
    Rect local;
    glm::vec2 sink{0};  ///< a held button's children sink by this, in local units
    glm::vec4 tint{1, 1, 1, 1};
    glm::vec2 apply(glm::vec2 p) const { return offset + scale * p; }
};

namespace {

// Replaces each non-finite component on its own, so one bad number in a field can't spread NaN
// through a whole subtree's layout.
glm::vec2 finite2(glm::vec2 v, glm::vec2 fallback) {
    return {std::isfinite(v.x) ? v.x : fallback.x, std::isfinite(v.y) ? v.y : fallback.y};
}

UiPointerTarget* asTarget(Component* c) {
    return c ? dynamic_cast<UiPointerTarget*>(c) : nullptr;
}

}  // namespace

Ui::Ui() : engine_(&Engine::current()) {
    engine_->service<Input>().addPointerHandler(this, 100);
}

Ui::~Ui() = default;

// Without a display of positive size, layout still gets a usable screen of 1280 by 720.
glm::vec2 Ui::screenSize() const {
    if (const Display* d = engine_->findService<Display>(); d && d->width > 0 && d->height > 0)
        return {static_cast<float>(d->width), static_cast<float>(d->height)};
    return {1280, 720};
}

// A canvas with another one among its ancestors is left out, because the walk from the outer
// canvas reaches it; listing it too would lay it out and draw it twice. The stable sort keeps the
// found order among equal sorting orders.
std::vector<Canvas*> Ui::rootCanvases() const {
    std::vector<Canvas*> roots;
    for (Canvas* c : engine_->findAllActive<Canvas>()) {
        bool nested = false;
        for (SceneObject* p = c->sceneObject().parent(); p && !nested; p = p->parent())
            nested = p->getComponent<Canvas>() != nullptr;
        if (!nested) roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

// Layout without drawing: brings rectangles and hits_ up to date before they are tested against a
// point.
void Ui::refresh() {
    layoutAll(nullptr);
}

// Rebuilds hits_ from nothing. The painter may be null, and then only positions and hits are
// worked out.
void Ui::layoutAll(Painter* painter) {
    hits_.clear();
    const glm::vec2 screen = screenSize();
    for (Canvas* c : rootCanvases()) {
        c->fit(static_cast<int>(screen.x), static_cast<int>(screen.y));
        UiFrame f;
        f.scale = glm::vec2(c->scaleFactor());
        f.local = c->rect();
        layoutTree(c->sceneObject(), f, painter, true, 0);
    }
}

// Parents come before children, since a child's place is computed from the parent's frame. The
// canvas's own object, at depth 0, keeps the frame that layoutAll made for it; an object without a
// RectTransform passes its parent's frame on.
void Ui::layoutTree(SceneObject& o, const UiFrame& parent, Painter* painter, bool blocks, int depth) {
    if (!o.shown() || depth > 256) return;
    UiFrame f = parent;
    f.sink = {0, 0};
    auto* rt = depth > 0 ? o.getComponent<RectTransform>() : nullptr;
    if (rt) {
        const Rect& R = parent.local;
        const glm::vec2 aMin = R.min() + R.size() * finite2(rt->anchorMin, {0.5f, 0.5f});
        const glm::vec2 aMax = R.min() + R.size() * finite2(rt->anchorMax, {0.5f, 0.5f});
        const glm::vec2 pivot = finite2(rt->pivot, {0.5f, 0.5f});
        Transform& t = o.transform();
        const glm::vec3 lp = t.localPosition();
        // Someone moved the object since the last layout: the anchored position follows the move.
        if (rt->laidOut_ && std::isfinite(lp.x) && std::isfinite(lp.y) &&
            glm::length(glm::vec2(lp) - rt->written_) > 1e-4f)
            rt->anchoredPosition += glm::vec2(lp) - rt->written_;
        // In a parent spanning -100 to 100, anchors 0 and 1 with a pivot of 0.5 give 0, and the
        // anchored position is added to that. The sink is part of what written_ remembers, so a
        // held button's children aren't mistaken for moved ones at the next layout.
        const glm::vec2 at = aMin + (aMax - aMin) * pivot + finite2(rt->anchoredPosition, {0, 0}) + parent.sink;
        const glm::vec2 size = (aMax - aMin) + finite2(rt->sizeDelta, {0, 0});
        t.setLocalPosition({at.x, at.y, std::isfinite(lp.z) ? lp.z : 0});
        rt->written_ = at;
        rt->laidOut_ = true;
        const glm::vec2 s = finite2(glm::vec2(t.localScale()), {1, 1});
        f.offset = parent.apply(at);
        f.scale = parent.scale * s;
        // The pivot is the origin of local units, so scale acts about it: a width of 100 with a
        // pivot of 0.25 spans -25 to 75.
        f.local = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
        const glm::vec2 a = f.apply(f.local.min()), b = f.apply(f.local.max());
        // A negative scale swaps the corners; min and max keep the width and height from turning
        // negative.
        rt->screenRect_ = Rect::fromMinMax(glm::min(a, b), glm::max(a, b));
        rt->size_ = size;
    }
    const Rect screen = Rect::fromMinMax(glm::min(f.apply(f.local.min()), f.apply(f.local.max())),
                                         glm::max(f.apply(f.local.min()), f.apply(f.local.max())));

    const float opacityBefore = painter ? painter->opacity : 1;
    for (const CanvasGroup* g : o.getComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        // Nested groups multiply: 0.5 inside 0.5 draws at 0.25. The value from before is put back
        // after the children, so siblings aren't faded.
        if (painter) painter->opacity *= std::isfinite(g->alpha) ? std::clamp(g->alpha, 0.0f, 1.0f) : 1.0f;
        // blocks is this call's own copy, so the change reaches this object's graphics and its
        // descendants but not its siblings.
        if (!g->blocksRaycasts) blocks = false;
    }

    const Button* button = o.getComponent<Button>();
    if (button && !button->isShown()) button = nullptr;
    UiDrawState st;
    st.rect = screen;
    st.scale = std::abs(f.scale.y);
    st.tint = parent.tint;
    st.look = button ? button->look() : ButtonLook::None;
    for (Graphic* g : o.getComponents<Graphic>()) {
        if (!g->isShown()) continue;
        if (painter) g->draw(*painter, st);
        if (g->raycastTarget && blocks) hits_.push_back({Ref<Component>(g), screen});
    }

    // Set after the button's own rectangle is computed, so its own graphics stay in place and only
    // its children move down.
    if (button && button->isHeld()) f.sink = {0, -(std::isfinite(button->pressDepth) ? button->pressDepth : 0)};
    if (button && st.look == ButtonLook::Disabled) f.tint = parent.tint * glm::vec4(0.78f, 0.78f, 0.8f, 0.85f);
    // Children are visited over a copy: a graphic's draw may not reorder the tree, but be safe if it does.
    const std::vector<Transform*> children = o.transform().children();
    for (Transform* c : children) layoutTree(c->sceneObject(), f, painter, blocks, depth + 1);
    if (painter) painter->opacity = opacityBefore;
}

// Walks hits_ backwards, so what was drawn last is found first. From that graphic it climbs to the
// nearest shown component that takes pointers, up to and including the nearest canvas's object: an
// icon on a button yields the button. A graphic with no such component still counts as hit, with
// an empty target.
Ui::Hit Ui::hitTest(glm::vec2 p) const {
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
        auto* g = static_cast<Graphic*>(it->graphic.get());
        if (!g || !g->isShown() || !it->rect.contains(p)) continue;
        Hit h;
        h.graphic = g;
        for (SceneObject* o = &g->sceneObject(); o; o = o->parent()) {
            for (Component* c : o->getComponents<Component>())
                if (c->isShown() && asTarget(c)) {
                    h.target = c;
                    return h;
                }
            if (o->getComponent<Canvas>()) break;
        }
        return h;
    }
    return {};
}

const Overlay* Ui::overlayAt(glm::vec2 p) const {
    const Overlay* best = nullptr;
    for (const auto& [id, o] : overlays_) {
        if (!o.takesInput || !o.takesInput->contains(p)) continue;
        // Compares phase first, then order. On a tie the later entry wins, matching drawOverlays,
        // whose stable sort draws it on top.
        if (!best ||
            std::pair(static_cast<int>(o.phase), o.order) >= std::pair(static_cast<int>(best->phase), best->order))
            best = &o;
    }
    return best;
}

int Ui::addOverlay(Overlay overlay) {
    const int id = nextOverlay_++;
    overlays_.emplace(id, std::move(overlay));
    return id;
}

void Ui::removeOverlay(int id) {
    overlays_.erase(id);
    // Captures held by the overlay go with it, so the rest of that press is ignored.
    std::erase_if(captures_,
                  [&](const auto& kv) { return kv.second.kind == Capture::Overlay && kv.second.overlay == id; });
}

Overlay* Ui::overlay(int id) {
    auto it = overlays_.find(id);
    return it == overlays_.end() ? nullptr : &it->second;
}

// Returns whether the interface took the press. An earlier press still open under the same id is
// cancelled first, so its target isn't left held.
bool Ui::pointerDown(int id, glm::vec2 p) {
    pointerCancel(id);
    refresh();
    for (const auto& [oid, o] : overlays_)
        if (&o == overlayAt(p)) {
            captures_[id] = {Capture::Overlay, {}, oid, {}};
            return true;
        }
    if (gui_.covers(p)) {
        gui_.pointerDown(id, p);
        captures_[id] = {Capture::Gui, {}, 0, {}};
        return true;
    }
    const Hit hit = hitTest(p);
    if (!hit.graphic) return false;
    Capture cap{Capture::Canvas, {}, 0, Ref<Component>(hit.graphic)};
    if (UiPointerTarget* t = asTarget(hit.target); t && t->acceptsPointer()) {
        cap.target = Ref<Component>(hit.target);
        // Stored before the call, so that code run by the press already finds the capture in
        // place.
        captures_[id] = cap;
        t->pointerPressed(id, p);
    } else {
        captures_[id] = cap;  // taken by what lies on top, to no effect
    }
    return true;
}

// Goes to whatever took the press, wherever the pointer is now, so a slider can be dragged from
// outside its rectangle. Overlays get no moves.
void Ui::pointerMove(int id, glm::vec2 p) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    if (it->second.kind == Capture::Gui)
        gui_.pointerMove(id, p);
    else if (it->second.kind == Capture::Canvas)
        if (UiPointerTarget* t = asTarget(it->second.target.get())) t->pointerDragged(id, p);
}

void Ui::pointerUp(int id, glm::vec2 p) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    // Copied and erased before any handler runs, because a handler may change captures_ and
    // invalidate the iterator.
    const Capture cap = it->second;
    captures_.erase(it);
    switch (cap.kind) {
        case Capture::Gui:
            gui_.pointerUp(id, p);
            break;
        case Capture::Overlay:
            if (Overlay* o = overlay(cap.overlay); o && o->takesInput && o->takesInput->contains(p) && o->onPress) {
                auto fn = o->onPress;  // the call may remove the overlay
                fn(p);
            }
            break;
        case Capture::Canvas: {
            // Things may have moved since the press, so the release is tested against a fresh
            // layout. The target is told whether it is still the one under the pointer.
            refresh();
            const Hit hit = hitTest(p);
            if (Component* c = cap.target.get()) asTarget(c)->pointerReleased(id, p, hit.target == c);
            // A tap needs the same graphic on top at press and release, whether or not anything
            // there takes presses. Observers are told after the target.
            if (Component* g = cap.graphic.get(); g && hit.graphic == g && !tapObservers_.empty()) {
                const Ref<Component> still(g);
                auto observers = tapObservers_;  // an observer may leave while it is told
                for (auto& [oid, fn] : observers)
                    if (still && tapObservers_.count(oid)) fn(still->sceneObject(), p);
            }
            break;
        }
    }
}

int Ui::addTapObserver(std::function<void(SceneObject&, glm::vec2)> observer) {
    const int id = nextTapObserver_++;
    tapObservers_.emplace(id, std::move(observer));
    return id;
}

void Ui::removeTapObserver(int id) {
    tapObservers_.erase(id);
}

void Ui::pointerCancel(int id) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    const Capture cap = it->second;
    captures_.erase(it);
    if (cap.kind == Capture::Gui)
        gui_.pointerCancel(id);
    else if (cap.kind == Capture::Canvas)
        if (UiPointerTarget* t = asTarget(cap.target.get())) t->pointerCancelled(id);
}

// An empty string means a press would reach the button. State is checked first, then position, in
// the same order as pointerDown: overlays, controls, canvases.
std::string Ui::pressRefusal(const Button& b) {
    const SceneObject& o = b.sceneObject();
    const std::string path = o.path();
    if (!o.shown()) {
        const SceneObject* off = nullptr;
        // Overwritten on the way up, so the outermost inactive object is the one named.
        for (const SceneObject* p = &o; p; p = p->parent())
            if (!p->activeSelf()) off = p;
        if (off == &o || !off) return path + " is hidden: it is not active";
        return path + " is hidden: " + off->path() + " is not active";
    }
    if (!b.enabled()) return path + " is not pressable: its Button is disabled";
    if (!b.interactable) return path + " is not pressable: it is not interactable";
    if (const CanvasGroup* g = refusingGroup(o))
        return path + " is not pressable: the canvas group on " + g->sceneObject().path() + " is not interactable";
    bool underCanvas = false;
    for (const SceneObject* p = &o; p && !underCanvas; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) underCanvas = c->isShown();
    if (!underCanvas) return path + " is not under a shown Canvas";
    refresh();
    const Rect r = b.pressArea();
    if (r.empty()) return path + " has no area on screen";
    const glm::vec2 c = r.center();
    const glm::vec2 screen = screenSize();
    if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) return path + " is off screen";
    if (const Overlay* ov = overlayAt(c)) return path + " is covered by the \"" + ov->name + "\" overlay";
    if (gui_.covers(c)) return path + " is covered by immediate-mode controls";
    const Hit hit = hitTest(c);
    if (hit.target == &b) return "";
    if (!hit.graphic) return path + " does not take presses (no graphic under its centre takes them)";
    return path + " is covered by " + hit.graphic->sceneObject().path();
}

PressResult Ui::pressButton(std::string_view path) {
    SceneObject* o = engine_->findByPath(path);
    if (!o) return {false, "no object at " + std::string(path)};
    Button* b = o->getComponent<Button>();
    if (!b) return {false, std::string(path) + " has no Button"};
    return pressButton(*b);
}

PressResult Ui::pressButton(Button& b) {
    std::string reason = pressRefusal(b);
    if (!reason.empty()) return {false, std::move(reason)};
    // The count shows whether the click arrived. The path is copied now because the press may
    // destroy the button.
    const std::uint64_t before = b.clickCount();
    const std::string path = b.sceneObject().path();
    const Ref<Component> ref(&b);
    tap(b.pressArea().center());
    // The button's own calls may have destroyed it; then it was clicked.
    auto* still = static_cast<Button*>(ref.get());
    if (still && still->clickCount() == before) return {false, path + " did not take the press"};
    return {true, ""};
}

// Uses the input service and a pointer id of its own, so the press takes the usual route through
// the registered handlers.
void Ui::tap(glm::vec2 p) {
    Input& in = engine_->service<Input>();
    in.handle(input::PointerDown{kScriptedPointer, p});
    in.handle(input::PointerUp{kScriptedPointer, p});
}

void Ui::drawOverlays(Painter& p, RenderPhase phase) {
    std::vector<const Overlay*> list;
    for (const auto& [id, o] : overlays_)
        if (o.phase == phase && o.draw) list.push_back(&o);
    std::stable_sort(list.begin(), list.end(), [](const Overlay* a, const Overlay* b) { return a->order < b->order; });
    const glm::vec2 screen = screenSize();
    for (const Overlay* o : list) {
        // Reset for each overlay, so one that changes the opacity doesn't fade the next.
        p.opacity = 1;
        o->draw(p, screen);
    }
    p.opacity = 1;
}

// Each phase records into its own painter. In the Ui phase canvases are drawn over the overlays;
// in the Gui phase overlays are drawn over the controls.
void Ui::render(Engine& engine, RenderPhase phase) {
    if (phase == RenderPhase::Scene3D) return;
    Painter& p = painters_[static_cast<int>(phase)];
    p.clear();
    const Display* d = engine_->findService<Display>();
    p.glyphQuads = !(d && d->headless);
    if (phase == RenderPhase::Ui) {
        drawOverlays(p, phase);
        layoutAll(&p);
    } else if (phase == RenderPhase::Gui) {
        gui_.beginPass(p, screenSize());
        engine.runGui(gui_);
        gui_.endPass();
        drawOverlays(p, phase);
    } else {
        drawOverlays(p, phase);
    }
    present(phase);
}

void Ui::present(RenderPhase phase) {
    const Display* d = engine_->findService<Display>();
    // Without GL the frame has still been laid out and recorded, so presses work; only the drawing
    // is skipped. The GL side is created at the first frame that needs it.
    if (!d || !d->hasGl) return;
    if (!gl_) gl_ = std::make_unique<UiGl>();
    // Each phase keeps a picture of its own: what one phase drew says nothing of the next one's drawing.
    gl_->draw(painters_[static_cast<int>(phase)], d->width, d->height, engine_->service<TextureCache>(),
              static_cast<int>(phase));
}

}  // namespace sky
