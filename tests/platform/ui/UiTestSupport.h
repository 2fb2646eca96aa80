#pragma once
#include <string>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky::test {

/// An engine with the interface service and a 1920×1080 canvas on a 1280×720 screen (scale 2/3).
class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ui_ = &engine().service<Ui>();
        canvasObject_ = &engine().createObject("Canvas");
        canvas_ = &canvasObject_->addComponent<Canvas>();
    }
    Ui& ui() { return *ui_; }
    Input& in() { return engine().service<Input>(); }
    SceneObject& canvas() { return *canvasObject_; }

    /// An object under parent placed at a point of it (reference units from the parent's centre).
    SceneObject& rect(const std::string& name, SceneObject& parent, glm::vec2 at, glm::vec2 size) {
        SceneObject& o = engine().createObject(name, &parent);
        o.addComponent<RectTransform>().place({0.5f, 0.5f}, at, size);
        return o;
    }
    Image& panel(const std::string& name, SceneObject& parent, glm::vec2 at, glm::vec2 size) {
        auto& img = rect(name, parent, at, size).addComponent<Image>();
        img.style = ImageStyle::Panel;
        return img;
    }
    Button& button(const std::string& name, SceneObject& parent, glm::vec2 at, int& clicks) {
        SceneObject& o = rect(name, parent, at, {300, 120});
        o.addComponent<Image>().style = ImageStyle::Button;
        auto& b = o.addComponent<Button>();
        b.addListener([&clicks] { ++clicks; });
        return b;
    }
    /// The screen point (pixels, origin bottom-left) of a reference point given from the canvas centre.
    glm::vec2 screenOf(glm::vec2 reference) const { return glm::vec2(640, 360) + reference * (2.0f / 3.0f); }
    void tapAt(glm::vec2 screen, int id = 1) {
        in().push(input::PointerDown{id, screen});
        in().push(input::PointerUp{id, screen});
        step();
    }

    Ui* ui_ = nullptr;
    SceneObject* canvasObject_ = nullptr;
    Canvas* canvas_ = nullptr;
};

}  // namespace sky::test
