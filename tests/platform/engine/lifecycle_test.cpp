#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

using test::EngineTest;

std::vector<std::string> gCalls;

/// Writes each hook it runs as "name.hook", so a test reads the order of everything that happened.
class Recorder : public Component {
public:
    explicit Recorder(std::string name) : name_(std::move(name)) {}
    std::function<void(Recorder&)> onShown, onUpdate, onFirstRun;

protected:
    void created() override { gCalls.push_back(name_ + ".created"); }
    void shown() override {
        gCalls.push_back(name_ + ".shown");
        if (onShown) onShown(*this);
    }
    void firstRun() override {
        gCalls.push_back(name_ + ".firstRun");
        if (onFirstRun) onFirstRun(*this);
    }
    void update() override {
        gCalls.push_back(name_ + ".update");
        if (onUpdate) onUpdate(*this);
    }
    void hidden() override { gCalls.push_back(name_ + ".hidden"); }
    void destroyed() override { gCalls.push_back(name_ + ".destroyed"); }

private:
    std::string name_;
};

class Lifecycle : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gCalls.clear();
    }
    std::vector<std::string> take() { return std::exchange(gCalls, {}); }
};

using Calls = std::vector<std::string>;

TEST_F(Lifecycle, HookTableInOrder) {
    SceneObject& o = engine().createObject("o");
    o.addComponent<Recorder>("a");
    EXPECT_EQ(take(), (Calls{"a.created", "a.shown"}));  // created and shown at once when added to a shown object
    step();
    EXPECT_EQ(take(), (Calls{"a.firstRun", "a.update"}));
    step();
    EXPECT_EQ(take(), (Calls{"a.update"}));
    o.setActive(false);
    EXPECT_EQ(take(), (Calls{"a.hidden"}));
    step();
    EXPECT_EQ(take(), Calls{});  // no update while hidden
    o.setActive(true);
    EXPECT_EQ(take(), (Calls{"a.shown"}));  // created only once
    engine().destroy(o);
    EXPECT_EQ(take(), Calls{});  // destruction waits for the end of the frame
    step();
    EXPECT_EQ(take(), (Calls{"a.update", "a.hidden", "a.destroyed"}));
}

TEST_F(Lifecycle, HiddenObjectRunsNoHooksUntilShownAndNeverDestroyedStepWithoutCreated) {
    SceneObject& o = engine().createObject("o");
    o.setActive(false);
    o.addComponent<Recorder>("a");
    step(3);
    EXPECT_EQ(take(), Calls{});
    engine().destroy(o);
    step();
    EXPECT_EQ(take(), Calls{});  // never created, so no destroyed step either
}

TEST_F(Lifecycle, ShowPropagatesParentsFirstAndSkipsInactiveChildren) {
    SceneObject& root = engine().createObject("root");
    root.setActive(false);
    SceneObject& a = engine().createObject("a", &root);
    SceneObject& b = engine().createObject("b", &a);
    SceneObject& c = engine().createObject("c", &root);
    c.setActive(false);
    root.addComponent<Recorder>("root");
    a.addComponent<Recorder>("a");
    b.addComponent<Recorder>("b");
    c.addComponent<Recorder>("c");
    root.setActive(true);
    EXPECT_EQ(take(), (Calls{"root.created", "root.shown", "a.created", "a.shown", "b.created", "b.shown"}));
    EXPECT_FALSE(c.shown());
    root.setActive(false);
    EXPECT_EQ(take(), (Calls{"root.hidden", "a.hidden", "b.hidden"}));
    EXPECT_FALSE(b.shown());
    EXPECT_TRUE(b.activeSelf());
}

TEST_F(Lifecycle, HideThenShowInsideOneStep) {
    SceneObject& o = engine().createObject("o");
    o.addComponent<Recorder>("a");
    SceneObject& driver = engine().createObject("driver");
    auto& d = driver.addComponent<Recorder>("d");
    step();
    take();
    d.onUpdate = [&](Recorder&) {
        o.setActive(false);
        o.setActive(true);
        d.onUpdate = nullptr;
    };
    step();
    // The toggled object runs both hooks in the same step, and still updates in that frame (it is shown).
    EXPECT_EQ(take(), (Calls{"a.update", "d.update", "a.hidden", "a.shown"}));
    step();
    EXPECT_EQ(take(), (Calls{"a.update", "d.update"}));
}

TEST_F(Lifecycle, ChangesDuringTheUpdatePassNeitherSkipNorRepeatAnUpdate) {
    std::vector<Recorder*> r;
    std::vector<SceneObject*> o;
    for (const char* n : {"a", "b", "c", "d"}) {
        o.push_back(&engine().createObject(n));
        r.push_back(&o.back()->addComponent<Recorder>(n));
    }
    step();
    take();
    // While b updates: a (already updated) is hidden and shown again, and c is hidden.
    r[1]->onUpdate = [&](Recorder&) {
        o[0]->setActive(false);
        o[0]->setActive(true);
        o[2]->setActive(false);
        r[1]->onUpdate = nullptr;
    };
    step();
    EXPECT_EQ(take(), (Calls{"a.update", "b.update", "a.hidden", "a.shown", "c.hidden", "d.update"}));
}

TEST_F(Lifecycle, DisablingAComponentRunsItsHiddenStepOnly) {
    SceneObject& o = engine().createObject("o");
    auto& a = o.addComponent<Recorder>("a");
    o.addComponent<Recorder>("b");
    step();
    take();
    a.setEnabled(false);
    EXPECT_EQ(take(), (Calls{"a.hidden"}));
    step();
    EXPECT_EQ(take(), (Calls{"b.update"}));
    a.setEnabled(true);
    EXPECT_EQ(take(), (Calls{"a.shown"}));
}

TEST_F(Lifecycle, FirstRunTiming) {
    // Shown during the timers pass: first run in the next frame's start pass, before any update of that frame.
    SceneObject& early = engine().createObject("early");
    early.addComponent<Recorder>("early");
    SceneObject& late = engine().createObject("late");
    late.setActive(false);
    late.addComponent<Recorder>("late");
    step();
    engine().callAfter(0, [&] { late.setActive(true); });
    take();
    step();
    EXPECT_EQ(take(), (Calls{"early.update", "late.created", "late.shown"}));
    step();
    EXPECT_EQ(take(), (Calls{"late.firstRun", "early.update", "late.update"}));

    // Shown during a start pass: first run in the same pass.
    SceneObject& third = engine().createObject("third");
    third.setActive(false);
    third.addComponent<Recorder>("third");
    SceneObject& starter = engine().createObject("starter");
    auto& s = starter.addComponent<Recorder>("starter");
    s.onFirstRun = [&](Recorder&) { third.setActive(true); };
    take();
    step();
    EXPECT_EQ(take(), (Calls{"starter.firstRun", "third.created", "third.shown", "third.firstRun", "early.update",
                             "late.update", "third.update", "starter.update"}));
}

TEST_F(Lifecycle, ShownDuringUpdateWaitsForNextStartPass) {
    SceneObject& o = engine().createObject("o");
    o.setActive(false);
    o.addComponent<Recorder>("late");
    SceneObject& d = engine().createObject("d");
    auto& rd = d.addComponent<Recorder>("d");
    step();
    take();
    rd.onUpdate = [&](Recorder&) {
        o.setActive(true);
        rd.onUpdate = nullptr;
    };
    step();
    EXPECT_EQ(take(), (Calls{"d.update", "late.created", "late.shown"}));
    step();
    EXPECT_EQ(take(), (Calls{"late.firstRun", "late.update", "d.update"}));
}

// A component setting up looks below itself for its parts: the children are shown by then, even though
// their own hooks come after the parent's, and a child the parent hides at set-up never starts.
TEST_F(Lifecycle, SetUpFindsShownChildrenAndMayHideThemFirst) {
    for (bool staged : {false, true}) {
        SCOPED_TRACE(staged ? "staged tree going live" : "hidden tree shown");
        SceneObject& root = staged ? engine().createStagedObject("root") : engine().createObject("root");
        if (!staged) root.setActive(false);
        SceneObject& body = staged ? engine().createStagedObject("body", &root) : engine().createObject("body", &root);
        SceneObject& tail = staged ? engine().createStagedObject("tail", &root) : engine().createObject("tail", &root);
        body.addComponent<Recorder>("body");
        tail.addComponent<Recorder>("tail");
        Recorder* foundAtSetUp = nullptr;
        Recorder& top = root.addComponent<Recorder>("root");
        top.onShown = [&](Recorder& r) {
            foundAtSetUp = r.sceneObject().transform().child(0)->sceneObject().getComponentInChildren<Recorder>();
            tail.setActive(false);
        };
        take();
        if (staged)
            engine().goLive(root);
        else
            root.setActive(true);
        EXPECT_EQ(foundAtSetUp, body.getComponent<Recorder>());
        EXPECT_EQ(take(), (Calls{"root.created", "root.shown", "body.created", "body.shown"}));
        EXPECT_FALSE(tail.shown());
        engine().destroyImmediate(root);
    }
}

TEST_F(Lifecycle, StagedTreeRunsHooksOnceLive) {
    SceneObject& root = engine().createStagedObject("root");
    SceneObject& child = engine().createStagedObject("child", &root);
    root.addComponent<Recorder>("root");
    child.addComponent<Recorder>("child");
    EXPECT_EQ(take(), Calls{});
    EXPECT_FALSE(child.shown());
    engine().goLive(root);
    EXPECT_EQ(take(), (Calls{"root.created", "root.shown", "child.created", "child.shown"}));
}

TEST_F(Lifecycle, SceneSwitchKeepsSurvivorsWithoutHooks) {
    SceneObject& keep = engine().createObject("keep");
    keep.addComponent<Recorder>("keep");
    keep.setSurvivesSceneLoads(true);
    SceneObject& old = engine().createObject("old");
    old.addComponent<Recorder>("old");
    step();
    take();
    bool built = false;
    engine().requestSceneSwitch([&] {
        built = true;
        engine().createObject("new").addComponent<Recorder>("new");
    });
    step();
    EXPECT_TRUE(built);
    EXPECT_EQ(take(), (Calls{"keep.update", "old.update", "old.hidden", "old.destroyed", "new.created", "new.shown"}));
    ASSERT_EQ(engine().roots().size(), 2u);
    EXPECT_EQ(engine().roots()[0]->name(), "keep");
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

struct Marker : Component {};
struct Mover : Component {
    int updates = 0;

protected:
    void update() override { ++updates; }
};
struct FastMover : Mover {};
struct Painter : Component {
    void onGui(Gui&) override {}
};

// Classes without per-frame hooks cost the update and gui passes nothing; every class that brings one,
// however it declares it, is still called.
TEST(ComponentClass, KnowsWhetherItHasPerFrameHooks) {
    struct Row {
        const ComponentType& type;
        bool updates, drawsGui;
    };
    for (const Row& r :
         {Row{componentTypeOf<Marker>(), false, false}, Row{componentTypeOf<Mover>(), true, false},
          Row{componentTypeOf<FastMover>(), true, false}, Row{componentTypeOf<Painter>(), false, true}}) {
        SCOPED_TRACE(r.type.type.name());
        EXPECT_EQ(r.type.updates, r.updates);
        EXPECT_EQ(r.type.drawsGui, r.drawsGui);
    }
    Engine engine;
    SceneObject& o = engine.createObject("kite");
    o.addComponent<Marker>();
    FastMover& m = o.addComponent<FastMover>();
    for (int i = 0; i < 3; ++i) engine.frame(1.0f / 60);
    EXPECT_EQ(m.updates, 3);
}

}  // namespace
}  // namespace sky
