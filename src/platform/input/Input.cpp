/*
 * Gathers keyboard, game pad, on-screen controls and overrides into two axes and a set of held
 * keys, and hands pointers to the handlers that take them. Events wait in a queue until beginFrame
 * runs them through handle, which updates the device state; beginFrame then takes a snapshot of
 * the held keys and keeps the one before it. axis and key read the live state, while keyDown and
 * keyUp compare the two snapshots, so they change once a frame. Handlers and the input layer point
 * at each other, and whichever is destroyed first undoes the link.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {

// The finite test comes first because std::clamp hands NaN back unchanged. Infinity also reads as
// 0, not as full travel.
float clampUnit(float v) {
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

/// The game pad's face and system buttons stand for these keys.
int padKey(PadButton b) {
    // 0 means the button stands for no key; beginFrame leaves it out of the held set.
    switch (b) {
        case PadButton::South:
            return keys::E;
        case PadButton::West:
            return keys::Q;
        case PadButton::East:
        case PadButton::Back:
            return keys::Escape;
        default:
            return 0;
    }
}

}  // namespace

PointerHandler::~PointerHandler() {
    if (input_) input_->removePointerHandler(this);
}

Input::~Input() {
    for (Handler& h : handlers_) h.handler->input_ = nullptr;
}

// Two keys for the same direction count once, and opposite directions cancel: D with RightArrow
// gives 1, D with A gives 0.
float Input::keyboardAxis(int plus1, int plus2, int minus1, int minus2) const {
    float v = 0;
    if (keyboard_.count(plus1) || keyboard_.count(plus2)) v += 1;
    if (keyboard_.count(minus1) || keyboard_.count(minus2)) v -= 1;
    return v;
}

float Input::axis(std::string_view name) const {
    if (atRest_) return 0;
    // Looked up before the name is checked, so an override answers for any name and hides every
    // device.
    if (auto it = axisOverrides_.find(name); it != axisOverrides_.end()) return it->second;
    const bool horizontal = name == "Horizontal";
    if (!horizontal && name != "Vertical") return 0;

    float v = horizontal ? keyboardAxis(keys::RightArrow, keys::D, keys::LeftArrow, keys::A)
                         : keyboardAxis(keys::UpArrow, keys::W, keys::DownArrow, keys::S);
    if (horizontal)
        v += (padHeld(PadButton::DpadRight) ? 1.0f : 0.0f) - (padHeld(PadButton::DpadLeft) ? 1.0f : 0.0f);
    else
        v += (padHeld(PadButton::DpadUp) ? 1.0f : 0.0f) - (padHeld(PadButton::DpadDown) ? 1.0f : 0.0f);

    // Radial dead zone: a worn stick resting slightly off centre does not steer, and full travel still reads 1.
    const float m = glm::length(padStick_);
    if (m > deadZone && m > 0) {
        // With a dead zone of 0.2, a stick at (0.6, 0) has m = 0.6 and gives (0.6 - 0.2) / 0.8 =
        // 0.5. The 1e-6 floor avoids a division by zero when the dead zone is 1.
        const float scaled = std::min(1.0f, (m - deadZone) / std::max(1e-6f, 1 - deadZone));
        const glm::vec2 s = padStick_ / m * scaled;
        v += horizontal ? s.x : s.y;
    }
    for (const auto& [source, stick] : sticks_) v += horizontal ? stick.x : stick.y;
    // The sources add up before the clamp: a held D and an on-screen stick at -0.5 give 0.5.
    return clampUnit(v);
}

bool Input::key(int code) const {
    if (atRest_) return false;
    if (auto it = keyOverrides_.find(code); it != keyOverrides_.end()) return it->second;
    if (keyboard_.count(code)) return true;
    for (PadButton b : padButtons_)
        if (padKey(b) == code) return true;
    auto it = virtualKeys_.find(code);
    return it != virtualKeys_.end() && !it->second.empty();
}

bool Input::keyDown(int code) const {
    return heldNow_.count(code) && !heldBefore_.count(code);
}
bool Input::keyUp(int code) const {
    return !heldNow_.count(code) && heldBefore_.count(code);
}

void Input::push(const InputEvent& event) {
    queue_.push_back(event);
}

void Input::handle(const InputEvent& event) {
    if (auto* k = std::get_if<input::Key>(&event)) {
        if (k->down)
            keyboard_.insert(k->code);
        else
            keyboard_.erase(k->code);
    } else if (auto* s = std::get_if<input::PadStick>(&event)) {
        (s->axis == PadAxis::LeftX ? padStick_.x : padStick_.y) = clampUnit(s->value);
    } else if (auto* b = std::get_if<input::PadPress>(&event)) {
        if (b->down)
            padButtons_.insert(b->button);
        else
            padButtons_.erase(b->button);
    } else if (std::holds_alternative<input::PadLost>(event)) {
        padButtons_.clear();
        padStick_ = {0, 0};
    } else if (auto* d = std::get_if<input::PointerDown>(&event)) {
        // A pointer that goes down twice without an up (a lost event) starts over.
        if (pointers_.count(d->id)) handle(input::PointerUp{d->id, pointers_[d->id]});
        pointers_[d->id] = d->position;
        // Goes by index because a handler may add or remove handlers when called, which could
        // invalidate an iterator.
        for (std::size_t i = 0; i < handlers_.size(); ++i) {
            PointerHandler* h = handlers_[i].handler;
            if (h->pointerDown(d->id, d->position)) {
                owners_[d->id] = h;
                break;
            }
        }
    } else if (auto* m = std::get_if<input::PointerMove>(&event)) {
        if (!pointers_.count(m->id)) return;  // a mouse moving with no button down
        pointers_[m->id] = m->position;
        if (auto it = owners_.find(m->id); it != owners_.end()) it->second->pointerMove(m->id, m->position);
    } else if (auto* u = std::get_if<input::PointerUp>(&event)) {
        if (!pointers_.count(u->id)) return;
        pointers_.erase(u->id);
        if (auto it = owners_.find(u->id); it != owners_.end()) {
            PointerHandler* h = it->second;
            // Ownership ends before the call, so the handler already finds the pointer gone from
            // pointers().
            owners_.erase(it);
            h->pointerUp(u->id, u->position);
        }
    } else if (std::holds_alternative<input::FocusLost>(event)) {
        releaseAll();
    }
}

void Input::releaseAll() {
    keyboard_.clear();
    padButtons_.clear();
    padStick_ = {0, 0};
    // The maps are emptied before any handler is told, so a callback sees no pointer down and
    // cannot disturb this loop by changing owners_.
    auto owners = std::move(owners_);
    owners_.clear();
    pointers_.clear();
    for (auto& [id, h] : owners) h->pointerCancel(id);
}

void Input::setAxisOverride(std::string_view name, std::optional<float> value) {
    if (value)
        axisOverrides_.insert_or_assign(std::string(name), clampUnit(*value));
    else if (auto it = axisOverrides_.find(name); it != axisOverrides_.end())
        axisOverrides_.erase(it);
}

void Input::setKeyOverride(int code, std::optional<bool> held) {
    if (held)
        keyOverrides_[code] = *held;
    else
        keyOverrides_.erase(code);
}

// Longer offsets are cut back to the rim with their direction kept: (3, 4) has length 5 and
// becomes (0.6, 0.8).
void Input::setVirtualStick(const void* source, glm::vec2 value) {
    const float m = glm::length(value);
    if (!std::isfinite(m))
        value = {0, 0};
    else if (m > 1)
        value /= m;
    sticks_[source] = value;
}

void Input::clearVirtualStick(const void* source) {
    sticks_.erase(source);
}

void Input::holdVirtualKey(const void* source, int code, bool held) {
    // Holders are kept per key, so when two buttons hold the same key it stays down until both let
    // go.
    if (held)
        virtualKeys_[code].insert(source);
    else if (auto it = virtualKeys_.find(code); it != virtualKeys_.end()) {
        it->second.erase(source);
        if (it->second.empty()) virtualKeys_.erase(it);
    }
}

void Input::addPointerHandler(PointerHandler* handler, int priority) {
    // Removed first, so adding a handler again changes its priority instead of listing it twice.
    removePointerHandler(handler);
    handler->input_ = this;
    // Inserts before the first lower priority; handlers of equal priority keep the order they were
    // added in.
    auto at = std::find_if(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return h.priority < priority; });
    handlers_.insert(at, Handler{handler, priority});
}

void Input::removePointerHandler(PointerHandler* handler) {
    if (handler->input_ == this) handler->input_ = nullptr;
    std::erase_if(handlers_, [&](const Handler& h) { return h.handler == handler; });
    // Without this, the next move or release would go through a pointer to a handler that may be
    // destroyed.
    std::erase_if(owners_, [&](const auto& kv) { return kv.second == handler; });
}

void Input::beginFrame(Engine&) {
    // Taken out before handling, so an event pushed by a handler meanwhile waits for the next
    // frame.
    auto events = std::move(queue_);
    queue_.clear();
    for (const InputEvent& e : events) handle(e);

    heldBefore_ = std::move(heldNow_);
    heldNow_.clear();
    for (int k : keyboard_) heldNow_.insert(k);
    for (PadButton b : padButtons_)
        if (padKey(b)) heldNow_.insert(padKey(b));
    for (const auto& [code, holders] : virtualKeys_)
        if (!holders.empty()) heldNow_.insert(code);
    // Applied last so that overrides win over the devices, as they do in key().
    for (const auto& [code, held] : keyOverrides_) {
        if (held)
            heldNow_.insert(code);
        else
            heldNow_.erase(code);
    }
    // Keys held when rest begins thus report keyUp that frame, and those still held when it ends
    // report keyDown.
    if (atRest_) heldNow_.clear();
}

}  // namespace sky
