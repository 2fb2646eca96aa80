// The driver's commands that press and read the interface as a player's finger and eyes would.
#include <cmath>
#include <limits>

#include "platform/drive/DriveCommands.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace sky::drive {

namespace {

using nlohmann::json;

/// The finger a script holds down across commands (a tap's own finger goes down and up at once).
constexpr int kHeldFinger = Ui::kScriptedPointer - 1;
/// At most this many frames for one tap's finger to stay down.
constexpr long long kMaxTapFrames = 100'000;

/// What a press at p (screen pixels, origin bottom-left) reaches, in the order the interface routes it.
std::string reachAt(Ui& ui, glm::vec2 p) {
    ui.refresh();
    if (const Overlay* o = ui.overlayAt(p)) return "the \"" + o->name + "\" overlay";
    if (ui.gui().covers(p)) {
        const glm::vec2 tl{p.x, ui.screenSize().y - p.y};
        for (const Gui::DrawnButton& b : ui.gui().buttons())
            if (b.rect.contains(tl)) return "the immediate-mode button \"" + b.label + "\"";
        return "immediate-mode controls";
    }
    const Ui::Hit hit = ui.hitTest(p);
    if (hit.target) return hit.target->sceneObject().path();
    if (hit.graphic) return hit.graphic->sceneObject().path() + " (it takes the press to no effect)";
    return "nothing";
}

/// The point a tap names, as screen pixels from the bottom-left: "x" and "y" in window pixels from the
/// top-left, or with "space": "canvas" in the reference pixels of the canvas at "canvas" (default "Canvas").
glm::vec2 tapPoint(DriveSession& s, const DriveArgs& a) {
    Ui& ui = s.engine().service<Ui>();
    const double x = a.number("x"), y = a.number("y");
    const std::string space = a.text("space", "window");
    const glm::vec2 screen = ui.screenSize();
    glm::vec2 p;
    if (space == "window") {
        p = {static_cast<float>(x), static_cast<float>(y)};
    } else if (space == "canvas") {
        const std::string path = a.text("canvas", "Canvas");
        SceneObject* o = s.engine().findByPath(path);
        if (!o) a.fail("no object at \"" + path + "\"");
        Canvas* canvas = o->getComponent<Canvas>();
        if (!canvas) a.fail("\"" + path + "\" has no Canvas");
        ui.refresh();  // the canvas's scale follows the screen as it is now
        p = glm::vec2(static_cast<float>(x), static_cast<float>(y)) * canvas->scaleFactor();
    } else {
        a.fail("\"space\" must be \"window\" or \"canvas\", got \"" + space + "\"");
    }
    if (p.x < 0 || p.y < 0 || p.x > screen.x || p.y > screen.y)
        a.fail("(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") is off the " +
               std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y)) +
               " screen");
    return {p.x, screen.y - p.y};
}

Json windowPoint(Ui& ui, glm::vec2 p) {
    return Json::array({p.x, ui.screenSize().y - p.y});
}

Json cmdTap(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "tap");
    Ui& ui = s.engine().service<Ui>();
    Input& input = s.engine().service<Input>();
    const std::string state = a.text("state", "tap");
    if (state == "up") {
        // The held finger lifts where it is, or where the command says after sliding there.
        auto it = input.pointers().find(kHeldFinger);
        if (it == input.pointers().end()) a.fail("no finger is held down (put one down with \"state\": \"down\")");
        glm::vec2 p = it->second;
        if (a.has("x") || a.has("y")) {
            p = tapPoint(s, a);
            input.handle(input::PointerMove{kHeldFinger, p});
        }
        input.handle(input::PointerUp{kHeldFinger, p});
        return {{"at", windowPoint(ui, p)}, {"held", false}};
    }
    if (state != "tap" && state != "down") a.fail("\"state\" must be \"down\" or \"up\", got \"" + state + "\"");
    const glm::vec2 p = tapPoint(s, a);
    const std::string reached = reachAt(ui, p);
    if (state == "down") {
        if (a.has("frames")) a.fail("a held finger stays down until \"state\": \"up\"; give no \"frames\"");
        input.handle(input::PointerDown{kHeldFinger, p});
        return {{"at", windowPoint(ui, p)}, {"reached", reached}, {"held", true}};
    }
    const long long frames = a.whole("frames", 0, kMaxTapFrames, 0);
    if (frames == 0) {
        ui.tap(p);
        return {{"at", windowPoint(ui, p)}, {"reached", reached}};
    }
    // A finger that stays down while time moves: on-screen keys are held for that long.
    input.handle(input::PointerDown{Ui::kScriptedPointer, p});
    const long long ran = s.step(frames);
    input.handle(input::PointerUp{Ui::kScriptedPointer, p});
    return {{"at", windowPoint(ui, p)}, {"reached", reached}, {"frames", ran}, {"frame", s.engine().time().frameCount}};
}

/// The shown buttons of the canvases whose label (their own Text or the first one below them) reads `label`.
void collectLabelled(SceneObject& o, const std::string& label, std::vector<Button*>& out) {
    if (!o.shown() || o.pendingDestroy()) return;
    if (Button* b = o.getComponent<Button>())
        if (const Text* t = o.getComponentInChildren<Text>(false); t && t->text == label) out.push_back(b);
    for (Transform* t : o.transform().children()) collectLabelled(t->sceneObject(), label, out);
}

/// Presses a button by the words on it: a canvas button, or an immediate-mode button drawn in the last frame.
Json pressByLabel(DriveSession& s, const DriveArgs& a) {
    const std::string label = a.text("label");
    Ui& ui = s.engine().service<Ui>();
    std::vector<Button*> canvasButtons;
    for (SceneObject* r : s.engine().roots()) collectLabelled(*r, label, canvasButtons);
    std::vector<const Gui::DrawnButton*> guiButtons;
    for (const Gui::DrawnButton& b : ui.gui().buttons())
        if (b.label == label) guiButtons.push_back(&b);
    const std::size_t found = canvasButtons.size() + guiButtons.size();
    const std::string quoted = json(label).dump();
    if (found == 0) a.fail("no shown button reads " + quoted);
    if (found > 1) {
        std::string which;
        for (Button* b : canvasButtons) which += (which.empty() ? "" : ", ") + b->sceneObject().path();
        if (!guiButtons.empty())
            which += (which.empty() ? "" : ", ") + std::to_string(guiButtons.size()) + " immediate-mode";
        a.fail(std::to_string(found) + " shown buttons read " + quoted + " (" + which + "); press one by \"path\"");
    }
    if (!canvasButtons.empty()) {
        Button& b = *canvasButtons.front();
        const std::string path = b.sceneObject().path();
        const PressResult r = ui.pressButton(b);
        if (!r) a.fail(r.reason);
        return {{"path", path}, {"pressed", true}};
    }
    // A finger on the middle of the button as it was drawn; the button acts in the next frame's interface pass.
    const Rect r = guiButtons.front()->rect;
    const glm::vec2 p{r.x + r.width / 2, ui.screenSize().y - (r.y + r.height / 2)};
    const std::string reached = reachAt(ui, p);
    if (reached.rfind("the immediate-mode button", 0) != 0) a.fail(quoted + " is covered by " + reached);
    ui.tap(p);
    return {{"label", label}, {"pressed", true}};
}

Json cmdPress(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "press");
    if (a.has("label")) {
        if (a.has("path")) a.fail("give \"path\" or \"label\", not both");
        return pressByLabel(s, a);
    }
    const std::string path = a.text("path");
    SceneObject* o = s.engine().findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    Button* button = o->getComponent<Button>();
    if (!button) a.fail("\"" + path + "\" has no Button");
    // A pointer down and up at the button's centre, routed as a finger's: whatever would stop a player stops this.
    const PressResult r = s.engine().service<Ui>().pressButton(*button);
    if (!r) a.fail(r.reason);
    return {{"path", path}, {"pressed", true}};
}

Json cmdText(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "text");
    const std::string path = a.text("path");
    SceneObject* o = s.engine().findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    // A button's label usually sits on a child: the object's own Text, else the first one below it.
    const Text* t = o->getComponentInChildren<Text>(true);
    if (!t) a.fail("\"" + path + "\" has no Text on it or below it");
    return {{"text", t->text}, {"path", t->sceneObject().path()}, {"shown", t->isShown()}};
}

}  // namespace

SKY_DRIVE_COMMAND("press", cmdPress);
SKY_DRIVE_COMMAND("text", cmdText);
SKY_DRIVE_COMMAND("tap", cmdTap);

}  // namespace sky::drive
