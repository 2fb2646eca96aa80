#include "core/PoppingTextController.h"

#include "core/FloatingText.h"
#include "platform/data/Instantiate.h"
#include "platform/data/Resources.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Camera.h"

namespace sky {

Ref<FloatingText> PoppingTextController::pointPoptext;
Ref<SceneObject> PoppingTextController::canvas;

void PoppingTextController::Initialize() {
    canvas = Engine::hasCurrent() ? Engine::current().findActiveObject("Canvas") : nullptr;
    if (!pointPoptext) pointPoptext = Resources::load<FloatingText>("Prefab/PopUptextparent");
}

void PoppingTextController::Createfloatingtext(const std::string& text, const Transform& location) {
    Camera* camera = Camera::main();
    // Calling before Initialize(), without a shown "Canvas" or without a camera is a fault of the scene;
    // it is said once per call and nothing pops up.
    if (!pointPoptext || !canvas || !camera) {
        logError("A popping text needs PoppingTextController.Initialize(), a shown \"Canvas\" and a main camera");
        return;
    }
    FloatingText* copy = instantiate(*pointPoptext, canvas.get());
    if (!copy) return;
    const glm::vec3 screen = camera->worldToScreenPoint(location.position());
    copy->transform().setPosition({screen.x, screen.y, 0});
    copy->SetText(text);
}

}  // namespace sky
