#include <set>

#include "platform/engine/Engine.h"
#include "platform/engine/SharedInstance.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

using test::EngineTest;

struct Manager : Component {
    static inline PublishedInstance<Manager> instance;
    void created() override { instance.publish(this); }
};

struct Kite : Component {
    static Kite* Instance() {
        static FoundInstance<Kite> found("There is no kite in this scene");
        return found.get();
    }
};

TEST_F(EngineTest, PublishedInstanceLastCreatedWins) {
    auto& a = engine().createObject("a").addComponent<Manager>();
    EXPECT_EQ(Manager::instance.get(), &a);
    auto& b = engine().createObject("b").addComponent<Manager>();
    EXPECT_EQ(Manager::instance.get(), &b);
    engine().destroy(b.sceneObject());
    step();
    EXPECT_FALSE(Manager::instance);  // reads none once its component is gone; not handed back to the first
}

TEST_F(EngineTest, FoundInstanceSearchesCachesAndLogsWhenNone) {
    EXPECT_EQ(Kite::Instance(), nullptr);
    EXPECT_EQ(loggedCount("There is no kite in this scene"), 1u);
    EXPECT_TRUE(Log::get().since(0).back().error);

    SceneObject& hidden = engine().createObject("hidden");
    hidden.setActive(false);
    hidden.addComponent<Kite>();
    EXPECT_EQ(Kite::Instance(), nullptr);  // only shown ones are found
    auto& first = engine().createObject("first").addComponent<Kite>();
    auto& second = engine().createObject("second").addComponent<Kite>();
    EXPECT_EQ(Kite::Instance(), &first);
    EXPECT_EQ(Kite::Instance(), &first);  // cached
    engine().destroy(first.sceneObject());
    step();
    EXPECT_EQ(Kite::Instance(), &second);  // searched again once the cached one is destroyed
    EXPECT_EQ(loggedCount("There is no kite in this scene"), 2u);
}

TEST(RandomSource, RangesAndSeeding) {
    Random r(99);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.range(5, 10);
        ASSERT_GE(v, 5);
        ASSERT_LT(v, 10);  // the upper bound is never drawn
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    float lo = 1, hi = -1;
    for (int i = 0; i < 20000; ++i) {
        const float f = r.range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_LT(lo, -0.99f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(r.range(3, 3), 3);
    Random a(5), b(5);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

TEST_F(EngineTest, LogMarksErrorLines) {
    logInfo("Kite flying");
    logError("Kite lost");
    auto lines = Log::get().since(0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].error);
    EXPECT_TRUE(lines[1].error);
    EXPECT_EQ(Log::get().since(1).size(), 1u);
}

// A long session lets its oldest lines go, but a reader's index still points at the same line.
TEST_F(EngineTest, LogLetsOldLinesGoAndKeepsCounting) {
    Log::get().setEcho(false);
    Log::get().setCapacity(10);
    for (int i = 0; i < 25; ++i) logInfo("line " + std::to_string(i));
    EXPECT_EQ(Log::get().size(), 25u);
    EXPECT_GT(Log::get().oldest(), 0u);
    auto tail = Log::get().since(20);
    ASSERT_EQ(tail.size(), 5u);
    EXPECT_EQ(tail.front().text, "line 20");
    EXPECT_EQ(Log::get().since(0).front().text, "line " + std::to_string(Log::get().oldest()));
    EXPECT_FALSE(Log::get().contains("line 0"));
    EXPECT_EQ(Log::get().count("line 24", 24), 1u);
    Log::get().setCapacity(200'000);
    Log::get().setEcho(true);
}

TEST_F(EngineTest, ClockCapsRealStepAndScalesGameStep) {
    engine().setTimeScale(0.5f);
    step(1, 2.0);  // a long stall
    EXPECT_FLOAT_EQ(engine().time().realDelta, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(engine().time().delta, 1.0f / 6.0f);
    engine().setTimeScale(0);
    step();
    EXPECT_EQ(engine().time().delta, 0.0f);
    EXPECT_EQ(engine().time().frameCount, 2u);
}

TEST_F(EngineTest, PhysicsStepsAreFixedAndCapped) {
    struct Counter : EngineSystem {
        int steps = 0;
        void physicsStep(Engine&, float dt) override {
            EXPECT_FLOAT_EQ(dt, 0.02f);
            ++steps;
        }
    };
    auto& c = engine().service<Counter>();
    step(10, 0.01);
    EXPECT_EQ(c.steps, 5);
    c.steps = 0;
    step(1, 0.3);  // would be 15 steps; at most 5 a frame
    EXPECT_EQ(c.steps, 5);
    c.steps = 0;
    engine().setTimeScale(0);
    step(10);
    EXPECT_EQ(c.steps, 0);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

struct Tally {
    int* goodbyes = nullptr;
};

// Says goodbye to a service as it goes, and leaves a parting object behind the first time.
struct Farewell : Component {
    bool spawn = true;
    void destroyed() override {
        ++*engine().service<Tally>().goodbyes;
        if (spawn) engine().createObject("parting").addComponent<Farewell>().spawn = false;
    }
};

TEST(EngineShutdown, ObjectsGoBeforeServicesEvenOnesMadeWhileGoing) {
    int goodbyes = 0;
    {
        Engine engine;
        engine.installService<Tally>().goodbyes = &goodbyes;
        engine.createObject("live").addComponent<Farewell>();
        engine.createStagedObject("staged").addComponent<Farewell>();
        engine.frame(1.0f / 60);
    }
    // The live object and the one it left behind said goodbye; the staged one never started, so it
    // has nothing to say. Under ASan a service freed before these hooks would be reported too.
    EXPECT_EQ(goodbyes, 2);
}

}  // namespace
}  // namespace sky
