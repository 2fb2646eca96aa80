/*
 * Runs coroutine routines and delayed calls on a live engine and checks when they resume and when
 * they end. Each test puts a component on a new object, starts one of its routines, then advances
 * the engine with step and reads what the routine recorded. Routines belong to the component that
 * started them, so destroying its object ends them, while hiding it does not. Game waits follow
 * the time scale; real waits ignore it.
 */
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

using test::EngineTest;

/// A component whose routine writes a line at each step, so a test can read when each step ran.
class Stepper : public Component {
public:
    // One entry means the wait is still pending and two mean it is over, because "start" is
    // written before the first suspension.
    std::vector<std::string> steps;
    Routine gameWait(double s) {
        steps.push_back("start");
        co_await gameSeconds(s);
        steps.push_back("after game wait");
    }
    Routine realWait(double s) {
        steps.push_back("start");
        co_await realSeconds(s);
        steps.push_back("after real wait");
    }
    Routine frames(int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back("frame " + std::to_string(time().frameCount));
            co_await nextFrame();
        }
        steps.push_back("done " + std::to_string(time().frameCount));
    }
    // Has no exit of its own, so it ends only when its owner is destroyed.
    Routine forever() {
        for (;;) {
            ++ticks;
            co_await gameSeconds(0.1);
        }
    }
    int ticks = 0;
};

class Routines : public EngineTest {
protected:
    Stepper& make() { return engine().createObject("s").addComponent<Stepper>(); }
};

TEST_F(Routines, FirstStepRunsInsideTheStartingCall) {
    Stepper& s = make();
    s.startRoutine(s.gameWait(1));
    EXPECT_EQ(s.steps, std::vector<std::string>{"start"});
}

TEST_F(Routines, GameWaitFollowsTimeScaleAndRealWaitDoesNot) {
    struct Case {
        float scale;
        int frames;  // at 0.1 s real each
        bool gameDone, realDone;
    };
    for (const Case& c : {Case{1.0f, 10, true, true}, Case{1.0f, 9, false, false}, Case{0.0f, 100, false, true},
                          Case{1.1f, 10, true, true}, Case{2.0f, 5, true, false}}) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + ", frames " + std::to_string(c.frames));
        // A fresh engine per case keeps the scale, clock and routines of the last one out. It must
        // come before make(), whose references belong to the current engine.
        engine_ = std::make_unique<Engine>();
        engine().setTimeScale(c.scale);
        Stepper& g = make();
        Stepper& r = make();
        g.startRoutine(g.gameWait(1.0));
        r.startRoutine(r.realWait(1.0));
        // Scale 2 for 5 frames gives 5 × 0.1 × 2 = 1 s of game time but 0.5 s of real time, so
        // only the game wait ends. Scale 0 for 100 frames gives 10 s of real time and no game
        // time.
        step(c.frames, 0.1);
        EXPECT_EQ(g.steps.size() == 2, c.gameDone);
        EXPECT_EQ(r.steps.size() == 2, c.realDone);
    }
}

TEST_F(Routines, FasterScaleRunsOutSooner) {
    engine().setTimeScale(1.1f);
    Stepper& g = make();
    g.startRoutine(g.gameWait(1.0));
    step(9, 0.1);  // 0.99 s of game time
    EXPECT_EQ(g.steps.size(), 1u);
    step(1, 0.1);
    EXPECT_EQ(g.steps.size(), 2u);
}

TEST_F(Routines, NextFrameResumesOncePerFrame) {
    Stepper& s = make();
    step();  // frame 1
    // The first pass runs in this call, still in frame 1. The two waits then resume in frames 2
    // and 3, and the fourth step adds nothing because the routine has returned.
    s.startRoutine(s.frames(2));
    step();  // frame 2
    step();  // frame 3
    step();
    EXPECT_EQ(s.steps, (std::vector<std::string>{"frame 1", "frame 2", "done 3"}));
}

TEST_F(Routines, ZeroSecondGameWaitResumesNextFrameEvenWhenTimeStandsStill) {
    engine().setTimeScale(0);
    Stepper& s = make();
    s.startRoutine(s.gameWait(0));
    EXPECT_EQ(s.steps.size(), 1u);
    step();
    EXPECT_EQ(s.steps.size(), 2u);
}

TEST_F(Routines, EndsWithItsOwnerAndSurvivesHiding) {
    Stepper& s = make();
    s.startRoutine(s.forever());
    step(5, 0.1);
    const int ticksBefore = s.ticks;
    // The starting call alone makes ticks 1, so more than 1 shows that the wait resumed.
    EXPECT_GT(ticksBefore, 1);
    s.sceneObject().setActive(false);
    step(5, 0.1);
    EXPECT_GT(s.ticks, ticksBefore);  // hiding does not stop it
    EXPECT_EQ(engine().routineCount(), 1u);
    engine().destroy(s.sceneObject());
    step();
    EXPECT_EQ(engine().routineCount(), 0u);  // and its frame was freed (checked under the sanitizer build)
    step(5, 0.1);
}

TEST_F(Routines, OwnerDestroyedMidWaitFreesTheFrame) {
    // A routine frame holding a resource: its destructor must run when the owner dies mid-wait.
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    struct Holder : Component {
        Routine hold(std::shared_ptr<int> t) {
            co_await gameSeconds(100);
            (void)t;
        }
    };
    auto& h = engine().createObject("h").addComponent<Holder>();
    // Moving the token leaves the coroutine frame as its only owner, so the weak pointer expires
    // exactly when that frame is destroyed. The 100 s wait is far from over by then.
    h.startRoutine(h.hold(std::move(token)));
    step();
    EXPECT_FALSE(watch.expired());
    engine().destroy(h.sceneObject());
    step();
    EXPECT_TRUE(watch.expired());
}

TEST_F(Routines, CallAfterRunsInGameTimeAndNotAfterOwnerIsGone) {
    int plain = 0, owned = 0;
    engine().callAfter(0.5, [&] { ++plain; });
    Stepper& s = make();
    s.callAfter(0.5, [&] { ++owned; });
    engine().setTimeScale(0);
    step(60);
    EXPECT_EQ(plain, 0);
    engine().setTimeScale(1);
    // Four steps reach 0.4 s, short of the 0.5 s delay; the fifth reaches it. The 60 steps at
    // scale 0 counted for nothing.
    step(4, 0.1);
    EXPECT_EQ(plain, 0);
    step(1, 0.1);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(owned, 1);

    s.callAfter(0.2, [&] { ++owned; });
    engine().destroy(s.sceneObject());
    // Covers 0.5 s, well past the 0.2 s delay, so a call that outlived its owner would raise owned
    // to 2.
    step(5, 0.1);
    EXPECT_EQ(owned, 1);
}

TEST_F(Routines, ExceptionInsideARoutineIsLoggedAndEndsIt) {
    struct Thrower : Component {
        Routine boom() {
            // Suspending first makes the throw happen while the engine resumes the routine, not
            // inside startRoutine.
            co_await nextFrame();
            throw std::runtime_error("kite string tangled");
        }
    };
    auto& t = engine().createObject("t").addComponent<Thrower>();
    t.startRoutine(t.boom());
    step(2);
    EXPECT_TRUE(logged("A timed routine stopped on an exception: kite string tangled"));
    EXPECT_EQ(engine().routineCount(), 0u);
}

}  // namespace
}  // namespace sky
