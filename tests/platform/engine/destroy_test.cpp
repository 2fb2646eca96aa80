#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

using test::EngineTest;

struct Marker : Component {
    int* hiddenCount = nullptr;
    void hidden() override {
        if (hiddenCount) ++*hiddenCount;
    }
};
struct SpecialMarker : Marker {};
struct Other : Component {};

TEST_F(EngineTest, DelayedDestructionKeepsTheEarliestRequest) {
    struct Case {
        double first, second;
        int framesAlive;  // at 0.1 s per frame: frames after which it still exists
    };
    for (const Case& c : {Case{1.0, 0.5, 4}, Case{0.5, 1.0, 4}, Case{0.3, 0.3, 2}, Case{0, 2, 0}}) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        engine_ = std::make_unique<Engine>();
        SceneObject& o = engine().createObject("o");
        Ref<SceneObject> ref(o);
        engine().destroy(o, c.first);
        engine().destroy(o, c.second);
        step(c.framesAlive, 0.1);
        EXPECT_TRUE(ref);
        step(1, 0.1);
        EXPECT_FALSE(ref);
    }
}

TEST_F(EngineTest, DelayedDestructionWaitsWhileTimeStandsStill) {
    SceneObject& o = engine().createObject("o");
    Ref<SceneObject> ref(o);
    engine().destroy(o, 1.0);
    engine().setTimeScale(0);
    step(200, 0.1);
    EXPECT_TRUE(ref);
    engine().setTimeScale(1);
    step(10, 0.1);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, RefsReadNoneFromTheFlushOnEverywhere) {
    SceneObject& parent = engine().createObject("parent");
    SceneObject& child = engine().createObject("child", &parent);
    Marker& m = child.addComponent<Marker>();
    Ref<SceneObject> p(parent), c(child);
    Ref<Marker> rm(m);
    Ref<Component> asBase(rm);
    bool sawNoneInsideHidden = false;
    struct Watch : Component {
        Ref<Marker> target;
        bool* out = nullptr;
        void hidden() override { *out = !target; }
    };
    auto& w = parent.addComponent<Watch>();
    w.target = rm;
    w.out = &sawNoneInsideHidden;
    engine().destroy(parent);
    EXPECT_TRUE(p && c && rm && asBase);  // until the end of the frame
    step();
    EXPECT_FALSE(p);
    EXPECT_FALSE(c);
    EXPECT_FALSE(rm);
    EXPECT_FALSE(asBase);
    EXPECT_TRUE(sawNoneInsideHidden);
    EXPECT_TRUE(engine().roots().empty());
    EXPECT_EQ(engine().findFirstActive<Marker>(), nullptr);
}

TEST_F(EngineTest, NewObjectInAFreedSlotIsNotReachedByAnOldRef) {
    SceneObject& a = engine().createObject("a");
    Ref<SceneObject> old(a);
    engine().destroy(a);
    step();
    SceneObject& b = engine().createObject("b");  // very likely reuses the slot
    EXPECT_FALSE(old);
    EXPECT_NE(old.get(), &b);
}

TEST_F(EngineTest, LookupsSkipHiddenSubtreesAndFindSubclassesInCreationOrder) {
    SceneObject& shownRoot = engine().createObject("shown");
    SceneObject& hiddenRoot = engine().createObject("hidden");
    hiddenRoot.setActive(false);
    Marker& m1 = engine().createObject("m1", &shownRoot).addComponent<Marker>();
    engine().createObject("m2", &hiddenRoot).addComponent<Marker>();
    SpecialMarker& s1 = engine().createObject("s1", &shownRoot).addComponent<SpecialMarker>();
    Marker& m3 = engine().createObject("m3").addComponent<Marker>();
    engine().createObject("o").addComponent<Other>();

    EXPECT_EQ(engine().findAllActive<Marker>(), (std::vector<Marker*>{&m1, &s1, &m3}));
    EXPECT_EQ(engine().findAllActive<SpecialMarker>(), (std::vector<SpecialMarker*>{&s1}));
    EXPECT_EQ(engine().findFirstActive<Marker>(), &m1);
    EXPECT_EQ(engine().countActive<Component>(), 4u);

    m1.setEnabled(false);  // a disabled component is not shown
    EXPECT_EQ(engine().findFirstActive<Marker>(), &s1);
    hiddenRoot.setActive(true);
    EXPECT_EQ(engine().findAllActive<Marker>().size(), 3u);

    EXPECT_EQ(engine().findActiveObject("m2")->name(), "m2");
    hiddenRoot.setActive(false);
    EXPECT_EQ(engine().findActiveObject("m2"), nullptr);
    EXPECT_EQ(engine().findActiveObject("nobody"), nullptr);
}

TEST_F(EngineTest, ComponentLookupsOnObjectsParentsAndChildren) {
    SceneObject& root = engine().createObject("root");
    SceneObject& a = engine().createObject("a", &root);
    SceneObject& a1 = engine().createObject("a1", &a);
    SceneObject& b = engine().createObject("b", &root);
    Marker& inA1 = a1.addComponent<Marker>();
    Marker& inB = b.addComponent<Marker>();
    Other& onRoot = root.addComponent<Other>();

    EXPECT_EQ(root.getComponentInChildren<Marker>(), &inA1);  // depth first
    a.setActive(false);
    EXPECT_EQ(root.getComponentInChildren<Marker>(), &inB);  // hidden subtrees skipped
    EXPECT_EQ(a1.getComponentInParent<Other>(), &onRoot);
    EXPECT_EQ(b.getComponent<Other>(), nullptr);
    EXPECT_EQ(engine().findByPath("root/a/a1"), &a1);
    EXPECT_EQ(engine().findByPath("root/zz"), nullptr);
    EXPECT_EQ(a1.path(), "root/a/a1");
}

TEST_F(EngineTest, HidingAParentRunsHiddenStepsOfEveryShownDescendant) {
    int hiddenCount = 0;
    SceneObject& root = engine().createObject("root");
    for (int i = 0; i < 3; ++i) engine().createObject("k", &root).addComponent<Marker>().hiddenCount = &hiddenCount;
    root.setActive(false);
    EXPECT_EQ(hiddenCount, 3);
    engine().destroy(root);
    step();
    EXPECT_EQ(hiddenCount, 3);  // already hidden: no second hidden step at destruction
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// Lookups keep creation order while many objects come and go in any order: hidden ones leave holes
// that are swept out later, and objects shown again take their old place, not the end.
TEST_F(EngineTest, LookupsKeepCreationOrderThroughManyHidesAndShows) {
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        objects.push_back(&engine().createObject("m" + n));
        objects.back()->addComponent<Marker>();
    }
    auto expectShown = [&](const std::vector<int>& want) {
        std::vector<int> got;
        for (Marker* m : engine().findAllActive<Marker>()) got.push_back(std::stoi(m->sceneObject().name().substr(1)));
        EXPECT_EQ(got, want);
        EXPECT_EQ(engine().countActive<Marker>(), want.size());
        Marker* first = engine().findFirstActive<Marker>();
        EXPECT_EQ(first ? std::stoi(first->sceneObject().name().substr(1)) : -1, want.empty() ? -1 : want.front());
    };
    for (int i = 0; i < 150; ++i) objects[i]->setActive(false);  // past the sweep, front first
    expectShown([] {
        std::vector<int> v;
        for (int i = 150; i < 200; ++i) v.push_back(i);
        return v;
    }());
    for (int i : {120, 3, 199, 0}) objects[i]->setActive(i != 199);  // back into their places; one more out
    std::vector<int> want{0, 3, 120};
    for (int i = 150; i < 199; ++i) want.push_back(i);
    expectShown(want);
    for (SceneObject* o : objects) o->setActive(false);
    expectShown({});
    objects[7]->setActive(true);
    expectShown({7});
}

// A lookup sweeps out the holes that hiding left in the middle before it reads. A subclass that had nothing shown
// when its base class was first looked up is found as soon as one of its objects shows again.
TEST_F(EngineTest, LookupsAfterHolesInTheMiddleAndASubclassShownLater) {
    std::vector<Marker*> m;
    for (int i = 0; i < 5; ++i) m.push_back(&engine().createObject("m").addComponent<Marker>());
    SceneObject& special = engine().createObject("s");
    SpecialMarker& s = special.addComponent<SpecialMarker>();
    special.setActive(false);
    engine().createObject("o").addComponent<Other>();
    m[1]->sceneObject().setActive(false);
    m[3]->sceneObject().setActive(false);
    EXPECT_EQ(engine().findAllActive<Marker>(), (std::vector<Marker*>{m[0], m[2], m[4]}));
    EXPECT_EQ(engine().findFirstActive<SpecialMarker>(), nullptr);

    m[3]->sceneObject().setActive(true);
    special.setActive(true);
    EXPECT_EQ(engine().findAllActive<Marker>(), (std::vector<Marker*>{m[0], m[2], m[3], m[4], &s}));
    EXPECT_EQ(engine().countActive<Marker>(), 5u);
    m[0]->sceneObject().setActive(false);
    EXPECT_EQ(engine().findFirstActive<Marker>(), m[2]);
    EXPECT_EQ(engine().findFirstActive<SpecialMarker>(), &s);
}

}  // namespace
}  // namespace sky
