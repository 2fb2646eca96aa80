/*
 * Feeds keys, pad sticks and pointers to the input service and checks the state it reports. Events
 * given to push wait in a queue until the next step, while handle delivers one at once. Axes
 * combine keys, stick and overrides into a value from -1 to 1, and pointer presses go to handlers
 * by priority.
 */
#include "platform/input/Input.h"

#include <cmath>
#include <limits>

#include "support/EngineFixture.h"

namespace sky {
namespace {

using test::EngineTest;

class InputTest : public EngineTest {
protected:
    Input& in() { return engine().service<Input>(); }
};

TEST_F(InputTest, EventsTakeEffectAtTheNextFrameAndKeyDownLastsOneFrame) {
    in().push(input::Key{keys::E, true});
    EXPECT_FALSE(in().key(keys::E));
    step();
    EXPECT_TRUE(in().key(keys::E));
    EXPECT_TRUE(in().keyDown(keys::E));
    step();
    EXPECT_TRUE(in().key(keys::E));
    EXPECT_FALSE(in().keyDown(keys::E));
    in().push(input::Key{keys::E, false});
    step();
    EXPECT_FALSE(in().key(keys::E));
    EXPECT_TRUE(in().keyUp(keys::E));
}

TEST_F(InputTest, SourcesAddUpAndStayInRange) {
    in().push(input::Key{keys::RightArrow, true});
    in().push(input::Key{keys::D, true});
    in().push(input::PadStick{PadAxis::LeftX, 1});
    // Two keys and a full stick all push right, yet the axis stops at 1.
    step();
    EXPECT_FLOAT_EQ(in().axis("Horizontal"), 1);
    // Opposite keys cancel.
    in().push(input::Key{keys::A, true});
    // RightArrow and D are both still down against A alone, so the 0 shows that keys on one side
    // count once, not 1 + 1 - 1 = 1. The stick is centred to leave only the keys.
    in().push(input::PadStick{PadAxis::LeftX, 0});
    step();
    EXPECT_FLOAT_EQ(in().axis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(in().axis("Sideways"), 0);
}

TEST_F(InputTest, PadStickHasARadialDeadZoneAndReachesFullTravel) {
    struct Case {
        float x, y, horizontal;
    };
    // The values fit a dead zone of 0.2 with the rest stretched to full travel: (0.6 - 0.2) / (1 -
    // 0.2) = 0.5. NaN reads as 0 and an oversized 5 is held to 1.
    for (Case c : {Case{0.15f, 0, 0}, Case{0.6f, 0, 0.5f}, Case{1, 0, 1}, Case{-1, 0, -1},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0, 0}, Case{5, 0, 1}}) {
        in().push(input::PadStick{PadAxis::LeftX, c.x});
        in().push(input::PadStick{PadAxis::LeftY, c.y});
        step();
        EXPECT_NEAR(in().axis("Horizontal"), c.horizontal, 1e-5) << "stick x " << c.x;
    }
}

TEST_F(InputTest, OverridesPinAndReleaseAxesAndKeys) {
    in().setAxisOverride("Vertical", 3.0f);
    in().setKeyOverride(keys::Q, true);
    step();
    // The override of 3 is limited to the axis range like any other source.
    EXPECT_FLOAT_EQ(in().axis("Vertical"), 1);
    EXPECT_TRUE(in().key(keys::Q));
    EXPECT_TRUE(in().keyDown(keys::Q));
    // An empty optional hands control back to the real devices; none is pressed here, so both read
    // as released.
    in().setAxisOverride("Vertical", std::nullopt);
    in().setKeyOverride(keys::Q, std::nullopt);
    step();
    EXPECT_FLOAT_EQ(in().axis("Vertical"), 0);
    EXPECT_FALSE(in().key(keys::Q));
}

TEST_F(InputTest, FocusLossLetsGoOfEverything) {
    struct Taker : PointerHandler {
        int cancelled = 0, released = 0;
        bool pointerDown(int, glm::vec2) override { return true; }
        void pointerUp(int, glm::vec2) override { ++released; }
        void pointerCancel(int) override { ++cancelled; }
    } taker;
    in().addPointerHandler(&taker, 0);
    in().push(input::Key{keys::W, true});
    in().push(input::PadPress{PadButton::South, true});
    in().push(input::PointerDown{3, {10, 10}});
    step();
    // No E key was pushed: the pad's South button is what makes E read as held.
    EXPECT_TRUE(in().key(keys::E));
    EXPECT_FLOAT_EQ(in().axis("Vertical"), 1);
    in().push(input::FocusLost{});
    in().push(input::PointerUp{3, {10, 10}});  // arrives after the loss: nobody is told twice
    step();
    EXPECT_FALSE(in().key(keys::E));
    EXPECT_FLOAT_EQ(in().axis("Vertical"), 0);
    EXPECT_EQ(taker.cancelled, 1);
    EXPECT_EQ(taker.released, 0);
    // The handler is a local and the engine outlives it, so it is taken out before the scope ends.
    in().removePointerHandler(&taker);
}

TEST_F(InputTest, PointersGoToTheFirstHandlerThatTakesThem) {
    struct Handler : PointerHandler {
        bool takes;
        int downs = 0, moves = 0, ups = 0;
        explicit Handler(bool t) : takes(t) {}
        // The comma counts the press first and then returns takes, so a handler that refuses still
        // shows it was asked.
        bool pointerDown(int, glm::vec2) override { return ++downs, takes; }
        void pointerMove(int, glm::vec2) override { ++moves; }
        void pointerUp(int, glm::vec2) override { ++ups; }
    } low(true), high(false), mid(true);
    // Added out of order on purpose of the check: 10 is asked first and refuses, 5 takes the
    // press, and 0 is not asked at all.
    in().addPointerHandler(&low, 0);
    in().addPointerHandler(&high, 10);
    in().addPointerHandler(&mid, 5);
    in().handle(input::PointerDown{1, {5, 5}});
    in().handle(input::PointerMove{1, {6, 6}});
    in().handle(input::PointerUp{1, {6, 6}});
    EXPECT_EQ(high.downs, 1);
    EXPECT_EQ(mid.downs, 1);
    EXPECT_EQ(mid.moves, 1);
    EXPECT_EQ(mid.ups, 1);
    EXPECT_EQ(low.downs, 0);
    // A handler that goes away mid-press hears nothing more.
    in().handle(input::PointerDown{2, {5, 5}});
    // Pointer 2 is held by mid at this point, so its release has to be dropped for mid.ups to stay
    // at 1.
    in().removePointerHandler(&mid);
    in().handle(input::PointerUp{2, {5, 5}});
    EXPECT_EQ(mid.ups, 1);
    in().removePointerHandler(&low);
    in().removePointerHandler(&high);
}

}  // namespace
}  // namespace sky
