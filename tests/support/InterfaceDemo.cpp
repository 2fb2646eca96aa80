/*
 * Builds a screen of interface widgets in code over an opened scene and attaches one script
 * component that keeps it moving. The builder makes the script before the buttons, because their
 * clicks are stored as the script plus an operation name, and fills the script's references last,
 * once the widgets exist. From then on the script copies slider values and input state into texts
 * each frame. A click goes through the named operation, which switches the dialog object on or
 * off.
 */
#include "support/InterfaceDemo.h"

#include <string>

#include "platform/anim/PopInTween.h"
#include "platform/data/Describe.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Image.h"
#include "platform/ui/OnScreenKey.h"
#include "platform/ui/OnScreenStick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace sky::test {

/// Runs the interface demo: opens and closes its dialog, shows the volume as a percentage and the
/// held keys in the corner, and offers an immediate-mode restart button.
class InterfaceDemoScript : public Component {
public:
    // These references are set at the end of buildInterfaceDemo. Each use tests its target first,
    // so an unset one turns off only its own part of the screen.
    Ref<SceneObject> dialog;
    Ref<Slider> volume;
    Ref<Text> volumeText;
    Ref<Text> keysText;
    Ref<Slider> health;

    void OpenDialog() {
        if (auto* d = dialog.get()) d->setActive(true);
    }
    void CloseDialog() {
        if (auto* d = dialog.get()) d->setActive(false);
    }
    void Play() { logInfo("Play pressed"); }

    // The operation names are the strings that buildInterfaceDemo gives to onClick.add, so
    // renaming one means changing both places.
    static void describe(Describe<InterfaceDemoScript>& d) {
        d.field("dialog", &InterfaceDemoScript::dialog)
            .field("volume", &InterfaceDemoScript::volume)
            .field("volumeText", &InterfaceDemoScript::volumeText)
            .field("keysText", &InterfaceDemoScript::keysText)
            .field("health", &InterfaceDemoScript::health)
            .op("OpenDialog", &InterfaceDemoScript::OpenDialog)
            .op("CloseDialog", &InterfaceDemoScript::CloseDialog)
            .op("Play", &InterfaceDemoScript::Play);
    }

protected:
    // Texts are rebuilt from the current state each frame, so nothing has to announce a change.
    // The cast drops a fraction, which costs nothing here because the volume slider is built with
    // wholeNumbers. Health changes by a rate times the frame's delta, so its speed does not depend
    // on the frame rate: from 72, holding E at 30 a second empties the bar in 2.4 seconds.
    void update() override {
        Input& in = engine().service<Input>();
        if (auto* t = volumeText.get(); t && volume)
            t->text = "Volume " + std::to_string(static_cast<int>(volume->value())) + "%";
        if (auto* t = keysText.get()) {
            // Each held key adds its own leading space, so the label needs none after its colon.
            // With E held and axes of 0.5 and -1 the text is "Stick +0.50 -1.00   Held: E"; with
            // no key held the last part is left out.
            std::string held;
            if (in.key(keys::E)) held += " E";
            if (in.key(keys::Q)) held += " Q";
            char axes[64];
            std::snprintf(axes, sizeof axes, "Stick %+.2f %+.2f", in.axis("Horizontal"), in.axis("Vertical"));
            t->text = std::string(axes) + (held.empty() ? "" : "   Held:" + held);
        }
        // The bar drains while E is held and fills again otherwise, so the demo shows it move.
        if (auto* h = health.get()) h->setValue(h->value() + (in.key(keys::E) ? -30.0f : 10.0f) * time().delta);
    }
    // The button is drawn and tested by the same call, so it has no object in the scene and must
    // be asked for on each pass. Its x is counted from the right edge: on a screen 1280 wide it
    // starts at 1100 and ends at 1260, leaving a margin of 20.
    void onGui(Gui& gui) override {
        gui.fontSize = 22;
        if (gui.button({gui.screenSize().x - 180, 20, 160, 56}, "Restart")) logInfo("Restart pressed");
    }
};

SKY_COMPONENT(InterfaceDemoScript);

namespace {

// The anchor is a point of the parent given in fractions, with y going up, and `at` is the offset
// from it. The top bar's {0.5, 1} is the middle of the top edge, so its offset of -24 moves it
// down into view.
SceneObject& node(Engine& e, const std::string& name, SceneObject& parent, glm::vec2 anchor, glm::vec2 at,
                  glm::vec2 size) {
    SceneObject& o = e.createObject(name, &parent);
    o.addComponent<RectTransform>().place(anchor, at, size);
    return o;
}

// Offsets count from the parent's centre. The shadow is only a starting style: the text is
// returned so that a caller can change its colour or effect afterwards.
Text& label(Engine& e, const std::string& name, SceneObject& parent, glm::vec2 at, glm::vec2 size,
            const std::string& words, float fontSize, bool bold = false) {
    SceneObject& o = node(e, name, parent, {0.5f, 0.5f}, at, size);
    auto& t = o.addComponent<Text>();
    t.text = words;
    t.fontSize = fontSize;
    t.fontStyle = bold ? FontStyle::Bold : FontStyle::Regular;
    t.effect = TextEffect::Shadow;
    t.effectColor = {0, 0, 0, 0.45f};
    t.effectSize = 3;
    return t;
}

// The words are a child object as large as the button, raised by 4, so they move and hide with it.
// The click list is left empty for the caller to fill.
Button& button(Engine& e, const std::string& name, SceneObject& parent, glm::vec2 at, glm::vec2 size,
               const std::string& words, glm::vec4 colour) {
    SceneObject& o = node(e, name, parent, {0.5f, 0.5f}, at, size);
    auto& img = o.addComponent<Image>();
    img.style = ImageStyle::Button;
    img.color = colour;
    img.cornerRadius = 34;
    auto& b = o.addComponent<Button>();
    auto& t = label(e, "Text", o, {0, 4}, size, words, 44, true);
    t.effect = TextEffect::Outline;
    t.effectColor = {0, 0, 0, 0.35f};
    t.effectSize = 3;
    return b;
}

}  // namespace

void buildInterfaceDemo(Engine& e) {
    e.service<SceneManager>().open("RooftopDemo");
    SceneObject& canvas = e.createObject("Canvas");
    canvas.addComponent<Canvas>();
    // The script has an object of its own outside the dialog, so closing the dialog does not
    // switch off the code that must open it again.
    auto& script = e.createObject("InterfaceDemo").addComponent<InterfaceDemoScript>();

    // Top bar: the level's name and the player's health.
    SceneObject& bar = node(e, "TopBar", canvas, {0.5f, 1}, {0, -24}, {1000, 110});
    auto& barImg = bar.addComponent<Image>();
    barImg.style = ImageStyle::Pill;
    barImg.color = {0.06f, 0.09f, 0.22f, 0.72f};
    label(e, "Level", bar, {-310, 0}, {300, 90}, "Level 3", 46, true).color = {1, 0.86f, 0.35f, 1};
    SceneObject& healthObject = node(e, "Health", bar, {0.5f, 0.5f}, {150, 0}, {560, 44});
    // This slider serves as a gauge: it has no handle, takes no pointer hits, and is moved by the
    // script's update.
    auto& health = healthObject.addComponent<Slider>();
    health.showHandle = false;
    health.maxValue = 100;
    health.setValue(72);
    health.fillColor = {0.95f, 0.30f, 0.35f, 1};
    health.raycastTarget = false;
    label(e, "HealthText", healthObject, {0, 0}, {560, 44}, "HEALTH", 26, true);

    // The menu card.
    SceneObject& card = node(e, "Menu", canvas, {0.5f, 0.5f}, {0, -30}, {760, 720});
    auto& cardImg = card.addComponent<Image>();
    cardImg.style = ImageStyle::Panel;
    cardImg.color = {0.13f, 0.20f, 0.45f, 0.94f};
    cardImg.cornerRadius = 48;
    cardImg.outlineColor = {1, 1, 1, 0.25f};
    cardImg.outlineWidth = 4;
    auto& title = label(e, "Title", card, {0, 270}, {700, 110}, "Skycut", 96, true);
    title.color = {1, 0.92f, 0.45f, 1};
    title.effect = TextEffect::Outline;
    title.effectColor = {0.55f, 0.20f, 0.05f, 1};
    title.effectSize = 6;
    label(e, "Subtitle", card, {0, 185}, {680, 60}, "Cut every rival kite from the sky", 34).color = {0.85f, 0.92f, 1,
                                                                                                      1};

    SceneObject& volumeObject = node(e, "Volume", card, {0.5f, 0.5f}, {0, 60}, {560, 56});
    auto& volume = volumeObject.addComponent<Slider>();
    // The range and rounding are set before the value, so 70 is applied under the final settings.
    // The label below starts with the same number and is therefore right before the first update.
    volume.maxValue = 100;
    volume.wholeNumbers = true;
    volume.setValue(70);
    volume.fillColor = {0.25f, 0.80f, 1.0f, 1};
    auto& volumeText = label(e, "VolumeText", card, {0, 120}, {560, 50}, "Volume 70%", 32);

    Button& play = button(e, "Play", card, {0, -70}, {480, 120}, "PLAY", {0.22f, 0.78f, 0.36f, 1});
    // Shop and Locked are 230 wide with centres 250 apart, which leaves a gap of 20 and makes the
    // pair 480 wide, the same as Play above them.
    Button& shop = button(e, "Shop", card, {-125, -215}, {230, 110}, "SHOP", {1.0f, 0.58f, 0.15f, 1});
    Button& locked = button(e, "Locked", card, {125, -215}, {230, 110}, "LOCKED", {0.6f, 0.3f, 0.9f, 1});
    locked.interactable = false;
    play.onClick.add(script, "Play");
    shop.onClick.add(script, "OpenDialog");

    // Hints and the held keys, bottom centre.
    auto& keys = label(e, "Keys", canvas, {0, -470}, {900, 50}, "", 30);
    // label() anchors to the centre, so the text is placed a second time to hang it from the
    // bottom edge. This replaces the offset and size given above.
    keys.getComponent<RectTransform>()->place({0.5f, 0}, {0, 40}, {900, 50});

    // On-screen controls: the stick for the left thumb, E and Q for the right.
    node(e, "Stick", canvas, {0, 0}, {260, 250}, {340, 340}).addComponent<OnScreenStick>();
    node(e, "KeyE", canvas, {1, 0}, {-140, 150}, {190, 190}).addComponent<OnScreenKey>();
    // KeyE keeps the component's defaults, while this one needs its key, caption and colour set
    // together so that what it shows matches what it presses.
    auto& q = node(e, "KeyQ", canvas, {1, 0}, {-380, 90}, {160, 160}).addComponent<OnScreenKey>();
    q.key = keys::Q;
    q.label = "Q";
    q.color = {0.25f, 0.62f, 1.0f, 1};

    // The dialog: a shade over everything and a card with its own button.
    SceneObject& dialog = e.createObject("Dialog", &canvas);
    // Stretching, rather than giving a size, keeps the shade covering the canvas whatever its
    // dimensions.
    dialog.addComponent<RectTransform>().stretch();
    auto& shade = dialog.addComponent<Image>();
    shade.color = {0.02f, 0.03f, 0.10f, 0.55f};
    SceneObject& box = node(e, "Box", dialog, {0.5f, 0.5f}, {0, 0}, {820, 520});
    auto& boxImg = box.addComponent<Image>();
    boxImg.style = ImageStyle::Panel;
    boxImg.color = {0.98f, 0.96f, 0.90f, 1};
    boxImg.cornerRadius = 44;
    boxImg.outlineColor = {1.0f, 0.62f, 0.15f, 1};
    boxImg.outlineWidth = 8;
    box.addComponent<PopInTween>();  // grows in each time the dialog opens
    auto& dTitle = label(e, "Title", box, {0, 170}, {760, 90}, "Not enough cash", 60, true);
    dTitle.color = {0.85f, 0.30f, 0.10f, 1};
    // Dark words on a light card do without the shadow that label() gives.
    dTitle.effect = TextEffect::None;
    auto& body = label(e, "Body", box, {0, 40}, {700, 150}, "Win a level to earn $500, or watch a video for $100.", 36);
    body.color = {0.20f, 0.22f, 0.30f, 1};
    body.effect = TextEffect::None;
    Button& ok = button(e, "Ok", box, {0, -150}, {300, 110}, "OK", {0.22f, 0.78f, 0.36f, 1});
    ok.onClick.add(script, "CloseDialog");
    // Hidden only after its children are built. The script's reference is what reaches it later,
    // when Shop is clicked.
    dialog.setActive(false);

    script.dialog = Ref<SceneObject>(&dialog);
    script.volume = Ref<Slider>(&volume);
    script.volumeText = Ref<Text>(&volumeText);
    script.keysText = Ref<Text>(&keys);
    script.health = Ref<Slider>(&health);
}

}  // namespace sky::test
