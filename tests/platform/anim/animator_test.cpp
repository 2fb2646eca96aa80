/*
 * Tests the animator with the shipped kite and pop-up controllers, then the controller reader with
 * small broken JSON texts. Bool parameters pick the state, the state picks the clip, and each
 * frame the clip moves the target object on top of whatever else moves it. Most tests set a
 * parameter, read the state at once and then step to watch time or motion. The reader throws
 * DataError with a JSON path, while fromAsset hands its error back as text.
 */
#include "platform/anim/Animator.h"

#include <gtest/gtest.h>

#include "platform/data/DataError.h"
#include "platform/engine/Transform.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class AnimatorTest : public test::EngineTest {
protected:
    /// A kite as the game builds it: the animator on the kite, the body as its first child.
    Animator& kite() {
        SceneObject& k = engine().createObject("Kite");
        body_ = &engine().createObject("Body", &k);
        Animator& a = k.addComponent<Animator>();
        std::string error;
        a.controller = AnimatorController::fromAsset("anim/kite.json", error);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(a.controller) << error;
        return a;
    }
    // Set by kite(); null until then, so tests call kite() before touching it.
    SceneObject* body_ = nullptr;
};

TEST_F(AnimatorTest, KiteParametersChooseItsStatesAndClipLengths) {
    Animator& a = kite();
    struct Case {
        bool idle, dheelKhench;
        const char* state;
        float length;
    };
    // The string's tension wins over everything; a kite at rest sways; one being flown wobbles.
    for (const Case& c :
         {Case{true, false, "Sway", 3.2f}, Case{false, false, "Wobble", 1.2f}, Case{false, true, "Flutter", 0.32f},
          Case{true, true, "Flutter", 0.32f}, Case{true, false, "Sway", 3.2f}}) {
        a.setBool("idle", c.idle);
        a.setBool("dheelKhench", c.dheelKhench);
        // Read before any step: setBool itself has to switch the state.
        EXPECT_EQ(a.currentStateName(0), c.state) << c.idle << c.dheelKhench;
        EXPECT_FLOAT_EQ(a.currentClipLength(0), c.length) << c.state;
        EXPECT_EQ(a.getBool("idle"), c.idle);
        step(3);
    }
    // A layer index outside the range, above or below, gives length 0 instead of failing.
    EXPECT_EQ(a.currentClipLength(1), 0.0f) << "no second layer";
    EXPECT_EQ(a.currentClipLength(-1), 0.0f);
}

TEST_F(AnimatorTest, StateTimeStartsOverOnAChangeButNotOnTheSameValue) {
    Animator& a = kite();
    // 30 frames of 1/60 s make the 0.5 s expected below.
    step(30);
    EXPECT_NEAR(a.currentStateTime(0), 0.5f, 1e-3f);
    // The kite starts with idle true, so this sets the value it already has and the time must run
    // on.
    a.setBool("idle", true);  // no change
    EXPECT_NEAR(a.currentStateTime(0), 0.5f, 1e-3f);
    a.setBool("idle", false);
    EXPECT_EQ(a.currentStateTime(0), 0.0f);
    engine().setTimeScale(0);
    step(10);
    EXPECT_EQ(a.currentStateTime(0), 0.0f) << "game time holds the animation still";
}

TEST_F(AnimatorTest, MovesTheBodyOnTopOfOtherMotionAndStopsWhenDisabled) {
    Animator& a = kite();
    // A start height other than 0 shows whether the clip's offset is added to the position or
    // replaces it.
    body_->transform().setLocalPosition({0, 2, 0});
    bool moved = false;
    for (int i = 0; i < 60; ++i) {
        step();
        // Another script lowers the body a little every frame, as the fall after a cut does.
        body_->transform().setLocalPosition(body_->transform().localPosition() - glm::vec3(0, 0.01f, 0));
        // Euler angles are read in the range 0 to 360, so a tilt of -5 degrees appears as 355.
        // Leaving out 1 degree at both ends ignores tiny turns either way.
        const glm::vec3 e = body_->transform().localEulerAngles();
        moved = moved || (e.z > 1 && e.z < 359);
    }
    EXPECT_TRUE(moved) << "the sway turns the body";
    // The animation sways about where the script put the body; it does not pull it back.
    EXPECT_NEAR(body_->transform().localPosition().y, 2 - 0.6f, 0.07f);
    EXPECT_EQ(a.sceneObject().transform().localPosition(), glm::vec3(0)) << "the kite's own object is not moved";

    a.setEnabled(false);
    // Taken after disabling, so the pose left at that moment is the one that must stay, compared
    // exactly.
    const glm::vec3 p = body_->transform().localPosition();
    const glm::quat r = body_->transform().localRotation();
    step(20);
    EXPECT_EQ(body_->transform().localPosition(), p);
    EXPECT_EQ(body_->transform().localRotation(), r);
}

TEST_F(AnimatorTest, UnknownParameterIsSaidOnceAndChangesNothing) {
    Animator& a = kite();
    a.setBool("dheel", true);
    a.setBool("dheel", true);
    // Both calls use the same unknown name, and only the first may log, or a script setting it
    // every frame would flood the log.
    EXPECT_EQ(loggedCount("Animator on Kite: no parameter named \"dheel\""), 1u);
    EXPECT_EQ(a.currentStateName(0), "Sway");
    EXPECT_FALSE(a.getBool("dheel"));
}

TEST_F(AnimatorTest, WithoutAControllerItReportsNothingAndDoesNotCrash) {
    Animator& a = engine().createObject("Empty").addComponent<Animator>();
    // With no controller there are no parameters or layers; setting, stepping and reading must all
    // cope with that.
    a.setBool("idle", true);
    step(2);
    EXPECT_EQ(a.currentClipLength(0), 0.0f);
    EXPECT_EQ(a.currentStateName(0), "");
}

TEST_F(AnimatorTest, PopUpTextClipIsOneSecondOnLayerZeroAsSoonAsShown) {
    // Staged so that the controller is in place before the object goes live; the clip length is
    // then known without running a frame.
    SceneObject& o = engine().createStagedObject("Popup");
    Animator& a = o.addComponent<Animator>();
    std::string error;
    a.controller = AnimatorController::fromAsset("anim/popup_text.json", error);
    ASSERT_TRUE(a.controller) << error;
    engine().goLive(o);
    EXPECT_FLOAT_EQ(a.currentClipLength(0), 1.0f);
    // 9 frames are 0.15 s into the one-second clip, during the pop.
    step(9);
    EXPECT_GT(o.transform().localScale().x, 1.2f) << "it overshoots while popping";
    // Two more seconds run well past the clip's end, where the scale must rest at its last key.
    stepSeconds(2);
    EXPECT_NEAR(o.transform().localScale().x, 0.6f, 1e-4f) << "a clip that does not loop holds its end";
}

TEST(AnimatorController, BadFilesSayWhereAndWhat) {
    struct Case {
        const char* json;
        // Where the problem must be reported, as a JSON path from the root; "/" is the root
        // itself.
        const char* path;
        // Only a part of the message, so the rest of the wording may change.
        const char* says;
    };
    // Several cases have an empty layer list, which is an error of its own, yet expect the one in
    // clips or parameters. Those sections must therefore be read before the layers, and reading
    // stops at the first problem.
    for (const Case& c : std::vector<Case>{
             {R"([])", "/", "expected an object"},
             {R"({"clips": {}})", "/", "a controller needs a list of layers"},
             {R"({"layers": []})", "/layers", "one or more layers"},
             {R"({"clips": {"a": {"length": 0, "keys": [{"time": 0}]}}, "layers": [{"states": [{"clip": "a"}]}]})",
              "/clips/a/length", "above 0"},
             {R"({"clips": {"a": {"length": 1, "keys": [{"time": 0.5}, {"time": 0.2}]}}, "layers": []})",
              "/clips/a/keys/1/time", "increasing time"},
             {R"({"clips": {"a": {"length": 1, "keys": [{"time": 0, "rotation": [1, 2]}]}}, "layers": []})",
              "/clips/a/keys/0/rotation", "three numbers"},
             {R"({"clips": {"a": {"length": 1, "keys": [{"time": 0}]}}, "layers": [{"states": [{"clip": "b"}]}]})",
              "/layers/0/states/0/clip", "no clip named \"b\""},
             {R"({"clips": {"a": {"length": 1, "keys": [{"time": 0}]}},
                  "layers": [{"states": [{"clip": "a", "when": {"idle": true}}]}]})",
              "/layers/0/states/0/when/idle", "no parameter named \"idle\""},
             {R"({"parameters": {"idle": 1}, "layers": []})", "/parameters/idle", "true or false"},
         }) {
        ReadContext ctx("anim/test.json");
        try {
            // The texts must be well-formed JSON: a parse error is not a DataError and would
            // escape the catch below.
            AnimatorController::fromJson(nlohmann::json::parse(c.json), ctx);
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.jsonPath(), c.path) << c.json;
            EXPECT_NE(e.problem().find(c.says), std::string::npos) << e.what();
        }
    }
    std::string error;
    // A path that climbs out with ".." is refused, with the reason in the error string and nothing
    // thrown.
    EXPECT_FALSE(AnimatorController::fromAsset("../CMakeLists.txt", error));
    EXPECT_NE(error.find("not a path inside the assets folder"), std::string::npos);
}

}  // namespace
}  // namespace sky
