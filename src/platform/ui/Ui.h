#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/PointerHandler.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Painter.h"

namespace sky {

class Canvas;
class UiGl;
struct UiFrame;

/// 2D drawing by another part of the platform on top of the interface: ad creatives, toasts.
struct Overlay {
    /// Named in the refusals of presses it covers ("covered by the \"interstitial\" overlay").
    std::string name;
    /// RenderPhase::Ui (under the frame's canvases), Gui or Overlay.
    RenderPhase phase = RenderPhase::Overlay;
    /// Within its phase, higher draws later and takes presses first.
    int order = 0;
    /// Records the overlay's drawing; called once per frame while the overlay is registered.
    std::function<void(Painter&, glm::vec2 screenSize)> draw;
    /// While set, every press inside this rectangle (screen pixels, origin bottom-left) goes to the
    /// overlay and nothing below it sees it.
    std::optional<Rect> takesInput;
    /// A pointer went down and came up inside takesInput, at this point.
    std::function<void(glm::vec2)> onPress;
};

/// The interface service (`engine.service<Ui>()`): lays out every canvas, draws the canvases, the
/// immediate-mode gui and overlays in their render phases (recorded always, drawn only with a GL
/// context), and routes pointers from the input layer: overlays that take input first, then
/// immediate-mode controls, then canvases (highest sorting order first, the topmost graphic under the
/// pointer). A graphic that is hit takes the press even when nothing there reacts to it, so a shown
/// panel covers what lies below it.
class Ui : public EngineSystem, public PointerHandler {
public:
    Ui();
    ~Ui() override;

    /// Screen size in drawable pixels (from the Display; 1280×720 without one).
    glm::vec2 screenSize() const;
    /// Lays every canvas out for the current screen and rebuilds the list of graphics that take presses.
    void refresh();

    struct Hit {
        Graphic* graphic = nullptr;   ///< topmost graphic that takes presses there (null: none)
        Component* target = nullptr;  ///< the nearest pointer target at or above it (null: the press is just taken)
    };
    /// What a press at p (screen pixels, origin bottom-left) would reach in the canvases, as last laid out.
    Hit hitTest(glm::vec2 p) const;
    /// The overlay that takes presses at p, or null.
    const Overlay* overlayAt(glm::vec2 p) const;

    /// Presses the button at that path from the scene root as a player would, or says why not.
    PressResult pressButton(std::string_view path);
    PressResult pressButton(Button& button);
    /// Empty when a press at the button's centre would reach it; else why not.
    std::string pressRefusal(const Button& button);
    /// A pointer down and up at p, routed now as a player's would be.
    void tap(glm::vec2 p);

    /// Told of every tap that went down and came up on the same graphic of a canvas (the graphic's object and the
    /// point, screen pixels from the bottom-left), after the graphic's own target has had it. Ad networks count
    /// clicks on the parts of an ad this way. Returns an id for removeTapObserver.
    int addTapObserver(std::function<void(SceneObject& graphicObject, glm::vec2 p)> observer);
    void removeTapObserver(int id);

    int addOverlay(Overlay overlay);
    void removeOverlay(int id);
    /// Null when there is no such overlay.
    Overlay* overlay(int id);

    Gui& gui() { return gui_; }
    /// What was recorded in a phase of the last frame drawn.
    const Painter& drawn(RenderPhase phase) const { return painters_[static_cast<int>(phase)]; }

    void render(Engine& engine, RenderPhase phase) override;

    bool pointerDown(int id, glm::vec2 p) override;
    void pointerMove(int id, glm::vec2 p) override;
    void pointerUp(int id, glm::vec2 p) override;
    void pointerCancel(int id) override;

    /// The pointer id that pressButton and tap use (never a finger's or the mouse's).
    static constexpr int kScriptedPointer = -1000;

private:
    void layoutTree(SceneObject& o, const UiFrame& parent, Painter* painter, bool blocks, int depth);
    void layoutAll(Painter* painter);
    void drawOverlays(Painter& p, RenderPhase phase);
    std::vector<Canvas*> rootCanvases() const;
    void present(RenderPhase phase);

    Engine* engine_;
    Gui gui_;
    Painter painters_[4];
    std::unique_ptr<UiGl> gl_;

    struct HitEntry {
        Ref<Component> graphic;
        Rect rect;
    };
    std::vector<HitEntry> hits_;  ///< in draw order

    std::map<int, Overlay> overlays_;
    int nextOverlay_ = 1;

    struct Capture {
        enum Kind { Canvas, Gui, Overlay } kind;
        Ref<Component> target;  ///< canvas capture: the pointer target (none: a press that was just taken)
        int overlay = 0;
        Ref<Component> graphic;  ///< canvas capture: the graphic that was hit
    };
    std::map<int, std::function<void(SceneObject&, glm::vec2)>> tapObservers_;
    int nextTapObserver_ = 1;
    std::map<int, Capture> captures_;
};

}  // namespace sky
