/*
 * Registers callbacks with the browser and turns what they report into input events. Each callback
 * is a free function that finds the live WebInput through one shared pointer and calls its method
 * for keys, mouse, touches, lost focus or back; the method converts positions and pushes events to
 * Input. The game pad and the release of the back key have no callback, so beforeFrame handles
 * them once per frame. The bridge remembers which fingers, mouse button and pad controls it has
 * reported as active, so that releases match presses and only pad changes are pushed.
 */
#include "platform/backend/web/WebInput.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cstring>
#include <string_view>

#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Window.h"

namespace sky {

namespace {

// Plain int values, since they travel through the int phase parameter of mouse() and touch(). Both
// methods treat whatever is neither down nor move as up.
enum Phase { kDown = 0, kMove = 1, kUp = 2 };

/// The back key stays down this many frames, so the game sees one press however quickly the page lets go.
constexpr int kBackHoldFrames = 2;

// Null before a bridge exists and after it is destroyed; every callback tests it before use.
WebInput* gInput = nullptr;  // the page's callbacks reach the one live bridge through this

EM_JS(void, trapBackGesture, (), {
    // One extra history entry: the browser's back button or gesture lands on it and comes back as the
    // game's back key instead of leaving the page.
    if (!window.history || !window.history.pushState) return;
    window.history.pushState({skycut : true}, "");
    Module.skycutBackPresses = 0;
    Module.skycutBackTrap = function() {
        // Going back has just used up the extra entry, so a new one is pushed at once; without it
        // the next back press would leave the page.
        window.history.pushState({skycut : true}, "");
        Module.skycutBackPresses++;
        Module._skycut_back_pressed();
    };
    window.addEventListener("popstate", Module.skycutBackTrap);
});

// Clearing the stored function makes a second call do nothing. The listener has to be removed with
// the same function object that was added, which is why it is kept on Module.
EM_JS(void, releaseBackGesture, (), {
    if (Module.skycutBackTrap) window.removeEventListener("popstate", Module.skycutBackTrap);
    Module.skycutBackTrap = null;
});

/// The canvas's top-left corner on the page, in CSS pixels (document events report page coordinates).
EM_JS(void, canvasOrigin, (const char* selector, double* x, double* y), {
    var c = document.querySelector(UTF8ToString(selector));
    var r = c ? c.getBoundingClientRect() : {left : 0, top : 0};
    HEAPF64[x >> 3] = r.left;
    HEAPF64[y >> 3] = r.top;
});

// Returning true makes Emscripten cancel the browser's default action, so that happens only for
// keys that key() accepts.
EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    if (!gInput) return EM_FALSE;
    const bool modifier = e->ctrlKey || e->metaKey || e->altKey;
    return gInput->key(e->key, e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat, modifier) ? EM_TRUE : EM_FALSE;
}

EM_BOOL onCanvasMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (!gInput || type != EMSCRIPTEN_EVENT_MOUSEDOWN) return EM_FALSE;
    gInput->mouse(e->button, {static_cast<float>(e->targetX), static_cast<float>(e->targetY)}, kDown);
    return EM_TRUE;
}

// Listens on the whole document so that a drag or release outside the canvas is still seen. Its
// positions are therefore made relative to the canvas here: a clientX of 300 with the canvas's
// left edge at 100 gives 200. The user data is the canvas selector text.
EM_BOOL onPageMouse(int type, const EmscriptenMouseEvent* e, void* canvas) {
    if (!gInput) return EM_FALSE;
    double left = 0, top = 0;
    canvasOrigin(static_cast<const char*>(canvas), &left, &top);
    const glm::vec2 at{static_cast<float>(e->clientX - left), static_cast<float>(e->clientY - top)};
    gInput->mouse(e->button, at, type == EMSCRIPTEN_EVENT_MOUSEUP ? kUp : kMove);
    return EM_FALSE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    if (!gInput) return EM_FALSE;
    // A cancelled touch ends up as kUp too, so the finger is let go rather than left down.
    const int phase = type == EMSCRIPTEN_EVENT_TOUCHSTART ? kDown : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? kMove : kUp;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers that merely rest on the screen; only those this event is
        // about are passed on.
        if (!t.isChanged) continue;
        gInput->touch(t.identifier, {static_cast<float>(t.targetX), static_cast<float>(t.targetY)}, phase);
    }
    return EM_TRUE;  // no scrolling, zooming or mouse events made up from the fingers
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    if (gInput) gInput->focusLost();
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (gInput && e->hidden) gInput->focusLost();
    return EM_FALSE;
}

/// Buttons of the browser's standard game pad layout, by index.
constexpr std::array<std::pair<int, PadButton>, 10> kPadButtons{{{0, PadButton::South},
                                                                 {1, PadButton::East},
                                                                 {2, PadButton::West},
                                                                 {3, PadButton::North},
                                                                 {8, PadButton::Back},
                                                                 {9, PadButton::Start},
                                                                 {12, PadButton::DpadUp},
                                                                 {13, PadButton::DpadDown},
                                                                 {14, PadButton::DpadLeft},
                                                                 {15, PadButton::DpadRight}}};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void skycut_back_pressed() {
    if (gInput) gInput->back();
}

// Letters give the same code with or without Shift or Caps Lock: "A" and "a" both give 'a'. Longer
// names not listed here, such as "Shift" or "F1", and punctuation give 0, which key() leaves to
// the browser.
int webKeyCode(const char* key) {
    const std::string_view k(key);
    if (k == "ArrowUp") return keys::UpArrow;
    if (k == "ArrowDown") return keys::DownArrow;
    if (k == "ArrowLeft") return keys::LeftArrow;
    if (k == "ArrowRight") return keys::RightArrow;
    if (k == "Escape" || k == "GoBack" || k == "BrowserBack") return keys::Escape;  // a phone's back key
    if (k == "Enter") return keys::Return;
    if (k == "Backspace") return keys::Backspace;
    if (k == "Tab") return keys::Tab;
    if (k == " " || k == "Spacebar") return keys::Space;
    if (k.size() == 1) {
        const char c = k[0];
        if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
    }
    return 0;
}

// The mouse callbacks keep a raw pointer to the text of canvas_ as their user data, so canvas_
// must not change while they are registered.
WebInput::WebInput(Input& input, const Window& window, std::string canvas)
    : input_(input), window_(window), canvas_(std::move(canvas)) {
    gInput = this;
    const char* c = canvas_.c_str();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onKey);
    emscripten_set_mousedown_callback(c, nullptr, EM_TRUE, onCanvasMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, const_cast<char*>(c), EM_TRUE, onPageMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, const_cast<char*>(c), EM_TRUE, onPageMouse);
    emscripten_set_touchstart_callback(c, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(c, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(c, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(c, nullptr, EM_TRUE, onTouch);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onBlur);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
    trapBackGesture();
}

// Registering a null callback removes the earlier one for the same target, so the targets here
// must match those in the constructor. This has to happen while canvas_ is still alive.
WebInput::~WebInput() {
    releaseBackGesture();
    const char* c = canvas_.c_str();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchstart_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(c, nullptr, EM_TRUE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
    if (gInput == this) gInput = nullptr;
}

// Scales CSS pixels to drawable pixels and flips y. With an 800x600 window and a 1600x1200
// drawable, (100, 50) becomes (200, 1200 - 100) = (200, 1100). A window side of zero uses a ratio
// of 1 instead of dividing by zero.
glm::vec2 WebInput::toDrawable(glm::vec2 css) const {
    const glm::ivec2 px = window_.drawableSize();
    const glm::ivec2 pt = window_.windowSize();
    const glm::vec2 ratio{pt.x > 0 ? static_cast<float>(px.x) / static_cast<float>(pt.x) : 1.0f,
                          pt.y > 0 ? static_cast<float>(px.y) / static_cast<float>(pt.y) : 1.0f};
    return {css.x * ratio.x, static_cast<float>(px.y) - css.y * ratio.y};
}

bool WebInput::key(const char* key, const char*, bool down, bool repeat, bool modifier) {
    // Browser shortcuts (copy, reload, switching tabs) belong to the browser.
    if (modifier) return false;
    const int code = webKeyCode(key);
    if (!code) return false;
    // Auto-repeats are not pushed but still count as handled, so holding an arrow key does not
    // start scrolling the page.
    if (!repeat) input_.push(input::Key{code, down});
    return true;  // the page does not scroll on arrows and space
}

void WebInput::mouse(int button, glm::vec2 css, int phase) {
    if (phase == kMove) {
        input_.push(input::PointerMove{input::kMouse, toDrawable(css)});
        return;
    }
    // Only the left button presses and releases; moves are passed on above whatever the button
    // state.
    if (button != 0) return;
    if (phase == kDown) {
        mouseDown_ = true;
        // mouseDown_ pairs each release with a press on the canvas. The release is heard
        // page-wide, so one whose press began elsewhere on the page is dropped.
        input_.push(input::PointerDown{input::kMouse, toDrawable(css)});
    } else if (mouseDown_) {
        mouseDown_ = false;
        input_.push(input::PointerUp{input::kMouse, toDrawable(css)});
    }
}

// Gives each browser touch identifier a finger number of its own, counted up from 1 and not reused
// after the finger lifts. Moves and lifts of an identifier not in the map are ignored, which
// covers fingers still on the screen after focusLost() emptied it.
void WebInput::touch(long identifier, glm::vec2 css, int phase) {
    auto it = fingers_.find(identifier);
    if (phase == kDown) {
        if (it == fingers_.end()) it = fingers_.emplace(identifier, nextFinger_++).first;
        input_.push(input::PointerDown{it->second, toDrawable(css)});
        return;
    }
    if (it == fingers_.end()) return;
    if (phase == kMove) {
        input_.push(input::PointerMove{it->second, toDrawable(css)});
    } else {
        input_.push(input::PointerUp{it->second, toDrawable(css)});
        fingers_.erase(it);
    }
}

// Pushes a single FocusLost instead of a release per finger or button. Forgetting them here means
// their late releases push nothing more.
void WebInput::focusLost() {
    fingers_.clear();
    mouseDown_ = false;
    input_.push(input::FocusLost{});
}

// The press is pushed at once. The release follows from beforeFrame: the count goes 2, 1, 0, and
// reaching 0 on the second call lets the key go.
void WebInput::back() {
    input_.push(input::Key{keys::Escape, true});
    backFrames_ = kBackHoldFrames;
}

void WebInput::beforeFrame() {
    // The first test keeps the count at 0 while idle, so the release is pushed once per countdown.
    if (backFrames_ > 0 && --backFrames_ == 0) input_.push(input::Key{keys::Escape, false});
    readPad();
}

// Compares the pad's present state with the state last reported and pushes the differences.
void WebInput::readPad() {
    // Emscripten needs a fresh sample before the pad count and status can be read. If sampling
    // fails, the last reported state stands.
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    EmscriptenGamepadEvent pad{};
    bool found = false;
    // Stops at the first connected pad with the standard mapping, because the button indices in
    // kPadButtons mean nothing for other layouts; pad then holds that one's state.
    for (int i = 0, n = emscripten_get_num_gamepads(); i < n && !found; ++i)
        found = emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected &&
                std::strcmp(pad.mapping, "standard") == 0;
    // PadLost goes out once per disconnection. The remembered state is reset with it, so a button
    // already held when a pad returns is reported as a new press.
    if (!found) {
        if (padSeen_) {
            padSeen_ = false;
            padButtons_.clear();
            padStick_ = glm::vec2{0};
            input_.push(input::PadLost{});
        }
        return;
    }
    if (!padSeen_) {
        padSeen_ = true;
        logInfo(std::string("Game pad connected: ") + pad.id);
    }
    for (const auto& [index, button] : kPadButtons) {
        // A pad with fewer buttons than the table expects reads as not holding the missing ones.
        const bool held = index < pad.numButtons && pad.digitalButton[index];
        // The map creates a missing entry as false, so the first look at a button pushes an event
        // only if it is held.
        bool& was = padButtons_[index];
        if (held != was) input_.push(input::PadPress{button, held});
        was = held;
    }
    // The page's y axis runs down; ours runs up.
    const glm::vec2 stick{pad.numAxes > 0 ? static_cast<float>(pad.axis[0]) : 0.0f,
                          pad.numAxes > 1 ? -static_cast<float>(pad.axis[1]) : 0.0f};
    // Each axis is pushed separately and only when its value differs from the last frame's, so a
    // stick at rest adds no events. No dead zone is applied here.
    if (stick.x != padStick_.x) input_.push(input::PadStick{PadAxis::LeftX, stick.x});
    if (stick.y != padStick_.y) input_.push(input::PadStick{PadAxis::LeftY, stick.y});
    padStick_ = stick;
}

}  // namespace sky
