#include "core/PoppingTextController.h"

#include "core/FloatingText.h"
#include "platform/data/Instantiate.h"
#include "platform/data/Resources.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace sky {

Ref<FloatingText> PoppingTextController::pointPoptext;
Ref<SceneObject> PoppingTextController::canvas;

void PoppingTextController::Initialize() {
    // A class-wide call has no engine at hand: the interface root and the template come from the running one.
    canvas = nullptr;
    if (!Engine::hasCurrent()) return;
    Engine& engine = Engine::current();
    canvas = engine.findActiveObject("Canvas");
    if (!pointPoptext) pointPoptext = engine.service<Resources>().load<FloatingText>("Prefab/PopUptextparent");
}

void PoppingTextController::Createfloatingtext(const std::string& text, const Transform& location) {
    Camera* camera = Engine::hasCurrent() ? Camera::main(Engine::current()) : nullptr;
    // Calling before Initialize(), without a shown "Canvas" or without a camera is a fault of the scene;
    // it is said once per call and nothing pops up.
    if (!pointPoptext || !canvas || !camera) {
        logError("A popping text needs PoppingTextController.Initialize(), a shown \"Canvas\" and a main camera");
        return;
    }
    FloatingText* copy = instantiate(*pointPoptext, canvas.get());
    if (!copy) return;
    const glm::vec3 screen = camera->worldToScreenPoint(location.position());
    // The interface lays the copy out from its anchors, so the point goes there: the canvas's
    // bottom-left corner as the anchor, the screen point in the canvas's units as the offset. A copy
    // placed by its transform alone would be laid out at the canvas's centre.
    if (RectTransform* rect = copy->getComponent<RectTransform>()) {
        float pixelsPerUnit = 1;
        if (Canvas* c = canvas->getComponent<Canvas>()) {
            const glm::vec2 size = camera->screenSize();
            c->fit(static_cast<int>(size.x), static_cast<int>(size.y));
            pixelsPerUnit = c->scaleFactor();
        }
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->anchoredPosition = glm::vec2(screen) / pixelsPerUnit;
    }
    copy->transform().setPosition({screen.x, screen.y, 0});
    copy->SetText(text);
}

}  // namespace sky
