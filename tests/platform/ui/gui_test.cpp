#include "platform/ui/Gui.h"

#include <vector>

#include "platform/ui/OnScreenKey.h"
#include "platform/ui/OnScreenStick.h"
#include "platform/ui/UiTestSupport.h"

namespace sky {
namespace {

using test::UiTest;

/// Draws one immediate-mode button and notes the frames in which it was clicked.
class GuiClicker : public Component {
public:
    Rect rect{100, 50, 200, 80};  ///< from the top-left
    std::vector<std::uint64_t> clickedIn;
    int passes = 0;

protected:
    void onGui(Gui& gui) override {
        ++passes;
        gui.fontSize = 24;
        if (gui.button(rect, "Restart")) clickedIn.push_back(engine().time().frameCount);
    }
};

class GuiTest : public UiTest {
protected:
    /// The button's centre in screen pixels from the bottom-left (the screen is 720 high).
    glm::vec2 centre() const { return {200, 720 - 90}; }
};

TEST_F(GuiTest, AButtonIsTrueInTheFrameItIsClicked) {
    auto& c = engine().createObject("Debug").addComponent<GuiClicker>();
    step();
    EXPECT_EQ(c.passes, 1);
    in().push(input::PointerDown{1, centre()});
    in().push(input::PointerUp{1, centre()});
    step();
    const std::uint64_t clickFrame = engine().time().frameCount;
    ASSERT_EQ(c.clickedIn.size(), 1u);
    EXPECT_EQ(c.clickedIn[0], clickFrame);
    step(3);
    EXPECT_EQ(c.clickedIn.size(), 1u);

    // Down in one frame and up in a later one: true in the frame of the release.
    in().push(input::PointerDown{1, centre()});
    step();
    in().push(input::PointerUp{1, centre()});
    step();
    ASSERT_EQ(c.clickedIn.size(), 2u);
    EXPECT_EQ(c.clickedIn[1], engine().time().frameCount);

    // Released elsewhere, or pressed outside and released on it: no click.
    in().push(input::PointerDown{1, centre()});
    in().push(input::PointerUp{1, {900, 100}});
    in().push(input::PointerDown{2, {900, 100}});
    in().push(input::PointerUp{2, centre()});
    step(2);
    EXPECT_EQ(c.clickedIn.size(), 2u);

    // A hidden component draws nothing and its button is gone.
    const int passes = c.passes;
    c.sceneObject().setActive(false);
    step();
    EXPECT_FALSE(ui().gui().covers(centre()));
    EXPECT_EQ(c.passes, passes);
}

TEST_F(GuiTest, GuiControlsCoverTheCanvasBelowThem) {
    int clicks = 0;
    // A canvas button right under the gui button (the reference centre is screen (640, 360)).
    Button& b = button("Under", canvas(), {(200 - 640) * 1.5f, (630 - 360) * 1.5f}, clicks);
    auto& c = engine().createObject("Debug").addComponent<GuiClicker>();
    step();
    tapAt(centre());
    EXPECT_EQ(c.clickedIn.size(), 1u);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ui().pressRefusal(b), "Canvas/Under is covered by immediate-mode controls");
}

TEST_F(GuiTest, OneThumbSteersWhileTheOtherHoldsAKey) {
    auto& stickObject = rect("Stick", canvas(), {-700, -300}, {300, 300});
    auto& stick = stickObject.addComponent<OnScreenStick>();
    auto& eObject = rect("E", canvas(), {700, -300}, {180, 180});
    auto& e = eObject.addComponent<OnScreenKey>();
    auto& qObject = rect("Q", canvas(), {450, -300}, {180, 180});
    auto& q = qObject.addComponent<OnScreenKey>();
    q.key = 113;
    q.label = std::string("Q");  // not a bare literal: GCC 12 at -O3 misreads that copy as overlapping
    step();
    const glm::vec2 stickCentre = screenOf({-700, -300});
    const float reach = 150 * (2.0f / 3.0f) * stick.travel;  // screen pixels of full travel

    in().push(input::PointerDown{1, stickCentre});
    in().push(input::PointerMove{1, stickCentre + glm::vec2(reach, 0)});
    in().push(input::PointerDown{2, screenOf({700, -300})});
    step();
    EXPECT_NEAR(in().axis("Horizontal"), 1, 1e-3);
    EXPECT_NEAR(in().axis("Vertical"), 0, 1e-3);
    EXPECT_TRUE(in().key(101));
    EXPECT_FALSE(in().key(113));

    // Pulling past the rim reads full travel; half way up reads half.
    in().push(input::PointerMove{1, stickCentre + glm::vec2(0, reach * 0.5f)});
    in().push(input::PointerMove{2, screenOf({0, 0})});  // the key stays held while the finger slides off
    step();
    EXPECT_NEAR(in().axis("Horizontal"), 0, 1e-3);
    EXPECT_NEAR(in().axis("Vertical"), 0.5f, 1e-3);
    EXPECT_TRUE(in().key(101));
    in().push(input::PointerMove{1, stickCentre + glm::vec2(-5 * reach, -5 * reach)});
    step();
    EXPECT_NEAR(in().axis("Horizontal"), -0.7071f, 1e-3);
    EXPECT_NEAR(in().axis("Vertical"), -0.7071f, 1e-3);

    in().push(input::PointerUp{2, screenOf({0, 0})});
    in().push(input::PointerDown{input::kMouse, screenOf({450, -300})});  // the mouse works the same way
    step();
    EXPECT_FALSE(in().key(101));
    EXPECT_TRUE(in().key(113));
    EXPECT_TRUE(q.isHeld());

    // Hiding the controls lets go of everything they held.
    canvas().setActive(false);
    step();
    EXPECT_FALSE(in().key(113));
    EXPECT_FLOAT_EQ(in().axis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(in().axis("Vertical"), 0);
    EXPECT_FALSE(e.isHeld());
}

}  // namespace
}  // namespace sky
