/*
 * Feeds hand-made SDL events to SdlInput and checks what arrives in the engine's Input service.
 * The helpers build key, stick and button events, and the fixture passes them on with fixed window
 * and drawable sizes. A step follows each batch of events before axes and keys are read, so the
 * tests see the state as a game frame would.
 */
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlInput.h"
#include "platform/input/Input.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

// The event starts zeroed, so a field the helper does not set reads as 0 and not as leftover
// memory.
SDL_Event key(SDL_Keycode k, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}
// Takes SDL's raw range, -32768 to 32767. SDL counts a stick's Y downwards, so -32768 on the Y
// axis means fully up.
SDL_Event padAxis(SDL_GameControllerAxis axis, Sint16 v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = v;
    return e;
}
SDL_Event padButton(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}

class SdlInputTest : public test::EngineTest {
protected:
    Input& in() { return engine().service<Input>(); }
    // The sizes are the drawable's, 1280 x 720 pixels, and the window's, 640 x 360 points, so one
    // point is two pixels each way.
    void feed(const SDL_Event& e) { bridge().handle(e, {1280, 720}, {640, 360}); }
    // Made on first use, because the Input service it needs is there only once the fixture has
    // been set up. Later events go to the same bridge, so a finger's release meets the state its
    // press left.
    SdlInput& bridge() {
        if (!bridge_) bridge_ = std::make_unique<SdlInput>(in());
        return *bridge_;
    }
    std::unique_ptr<SdlInput> bridge_;
};

TEST_F(SdlInputTest, EverySourceReachesTheAxesAndKeys) {
    struct Case {
        std::string name;
        std::vector<SDL_Event> press, release;
        float horizontal, vertical;
        int key;  ///< held while pressed (0: none)
    };
    // Codes 101 and 113 are SDL's for E and Q, the ASCII values of the small letters; pad A and X
    // must give the same codes. The stick pushed fully right and up would be (1, 1), but is cut to
    // length 1, which leaves 1/sqrt(2) = 0.7071 on each axis.
    const std::vector<Case> cases = {
        {"right arrow", {key(SDLK_RIGHT, true)}, {key(SDLK_RIGHT, false)}, 1, 0, 0},
        {"left arrow", {key(SDLK_LEFT, true)}, {key(SDLK_LEFT, false)}, -1, 0, 0},
        {"up arrow", {key(SDLK_UP, true)}, {key(SDLK_UP, false)}, 0, 1, 0},
        {"down arrow", {key(SDLK_DOWN, true)}, {key(SDLK_DOWN, false)}, 0, -1, 0},
        {"W", {key(SDLK_w, true)}, {key(SDLK_w, false)}, 0, 1, 0},
        {"A", {key(SDLK_a, true)}, {key(SDLK_a, false)}, -1, 0, 0},
        {"S", {key(SDLK_s, true)}, {key(SDLK_s, false)}, 0, -1, 0},
        {"D", {key(SDLK_d, true)}, {key(SDLK_d, false)}, 1, 0, 0},
        {"E key", {key(SDLK_e, true)}, {key(SDLK_e, false)}, 0, 0, 101},
        {"Q key", {key(SDLK_q, true)}, {key(SDLK_q, false)}, 0, 0, 113},
        {"Escape key", {key(SDLK_ESCAPE, true)}, {key(SDLK_ESCAPE, false)}, 0, 0, keys::Escape},
        {"back key", {key(SDLK_AC_BACK, true)}, {key(SDLK_AC_BACK, false)}, 0, 0, keys::Escape},
        {"pad stick right and up",
         {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767), padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768)},
         {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0), padAxis(SDL_CONTROLLER_AXIS_LEFTY, 0)},
         0.7071f,
         0.7071f,
         0},
        {"pad stick left",
         {padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768)},
         {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0)},
         -1,
         0,
         0},
        {"pad A", {padButton(SDL_CONTROLLER_BUTTON_A, true)}, {padButton(SDL_CONTROLLER_BUTTON_A, false)}, 0, 0, 101},
        {"pad X", {padButton(SDL_CONTROLLER_BUTTON_X, true)}, {padButton(SDL_CONTROLLER_BUTTON_X, false)}, 0, 0, 113},
        {"pad B",
         {padButton(SDL_CONTROLLER_BUTTON_B, true)},
         {padButton(SDL_CONTROLLER_BUTTON_B, false)},
         0,
         0,
         keys::Escape},
        {"pad Back",
         {padButton(SDL_CONTROLLER_BUTTON_BACK, true)},
         {padButton(SDL_CONTROLLER_BUTTON_BACK, false)},
         0,
         0,
         keys::Escape},
        {"pad d-pad",
         {padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true)},
         {padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false)},
         -1,
         0,
         0},
    };
    for (const Case& c : cases) {
        for (const SDL_Event& e : c.press) feed(e);
        step();
        EXPECT_NEAR(in().axis("Horizontal"), c.horizontal, 1e-3) << c.name;
        EXPECT_NEAR(in().axis("Vertical"), c.vertical, 1e-3) << c.name;
        if (c.key) {
            EXPECT_TRUE(in().key(c.key)) << c.name;
        }
        // Every press is taken back before the next case, and all three keys are checked, so no
        // case can pass on what an earlier one left held.
        for (const SDL_Event& e : c.release) feed(e);
        step();
        EXPECT_FLOAT_EQ(in().axis("Horizontal"), 0) << c.name << " released";
        EXPECT_FLOAT_EQ(in().axis("Vertical"), 0) << c.name << " released";
        for (int k : {keys::E, keys::Q, keys::Escape}) EXPECT_FALSE(in().key(k)) << c.name << " released";
    }
}

TEST_F(SdlInputTest, PointersArriveInDrawablePixelsFromTheBottomLeft) {
    // Notes each press with its id and place, and each release with its id, in the order they
    // arrive.
    struct Recorder : PointerHandler {
        std::vector<std::pair<int, glm::vec2>> downs;
        std::vector<int> ups;
        bool pointerDown(int id, glm::vec2 p) override {
            downs.emplace_back(id, p);
            return true;
        }
        void pointerUp(int id, glm::vec2) override { ups.push_back(id); }
    } rec;
    in().addPointerHandler(&rec, 0);

    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.button = SDL_BUTTON_LEFT;
    mouse.button.x = 100;  // window points; the drawable has two pixels per point
    mouse.button.y = 60;
    feed(mouse);
    SDL_Event fake = mouse;  // the mouse event SDL makes up from a finger
    fake.button.which = SDL_TOUCH_MOUSEID;
    // Must be dropped, or one touch would count as two pointers; the three presses expected below
    // are the mouse and two fingers.
    feed(fake);

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 77;
    // SDL gives fingers as fractions of the window from its top left: 0.25 * 1280 = 320 across and
    // (1 - 0.75) * 720 = 180 up from the bottom.
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.75f;
    feed(finger);
    SDL_Event second = finger;
    // Same spot, other finger: only the id can tell the two apart.
    second.tfinger.fingerId = 78;
    feed(second);
    finger.type = SDL_FINGERUP;
    feed(finger);
    step();

    ASSERT_EQ(rec.downs.size(), 3u);
    EXPECT_EQ(rec.downs[0].first, input::kMouse);
    // Point (100, 60) is pixel (200, 120) from the top left, and so 720 - 120 = 600 up from the
    // bottom.
    EXPECT_EQ(rec.downs[0].second, glm::vec2(200, 720 - 120));
    EXPECT_EQ(rec.downs[1].second, glm::vec2(320, 180));
    EXPECT_NE(rec.downs[1].first, rec.downs[2].first);  // two fingers at once stay apart
    ASSERT_EQ(rec.ups.size(), 1u);
    EXPECT_EQ(rec.ups[0], rec.downs[1].first);
    EXPECT_EQ(in().pointers().size(), 2u);  // the mouse and the second finger are still down
    // Input was given a pointer to a local, which must be withdrawn before `rec` goes out of
    // scope.
    in().removePointerHandler(&rec);
}

TEST_F(SdlInputTest, KeyRepeatsAndUnusedKeysAreIgnored) {
    feed(key(SDLK_e, true));
    feed(key(SDLK_e, true, true));
    feed(key(SDLK_F5, true));
    step();
    EXPECT_TRUE(in().keyDown(keys::E));
    feed(key(SDLK_e, false));
    step();
    EXPECT_FALSE(in().key(keys::E));
    // Code 0 stands for a key the game has no use for.
    EXPECT_EQ(inputKeyCode(SDLK_F5), 0);
}

}  // namespace
}  // namespace sky
