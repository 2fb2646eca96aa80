/*
 * Checks the layer that describes component classes by name: fields converted to and from JSON,
 * operations called by string, and the errors given when input is wrong. Small components register
 * themselves through describe() and SKY_COMPONENT, and the tests then reach them through
 * ComponentRegistry, as a loader would, and compare the result with the real C++ members. Reading
 * goes through a ReadContext, which supplies the file name for messages and the lookup from path
 * to object. The exact wording of kinds, paths and messages is part of what is tested, so changing
 * a text in the data layer means changing it here too.
 */
#include "platform/data/Describe.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/EngineFixture.h"

namespace sky {

namespace {

enum class Gust { Calm, Breeze, Storm };

// Records the calls it receives so that tests can see them. It offers one operation without an
// argument and one with text, the two shapes the registry tells apart through takesText.
class DescTarget : public Component {
public:
    int hits = 0;
    std::string said;
    void Ping() { ++hits; }
    // Appends instead of assigning, so a call made twice shows: two calls with "3" would leave
    // "33".
    void Say(const std::string& s) { said += s; }
    static void describe(Describe<DescTarget>& d) { d.op("Ping", &DescTarget::Ping).op("Say", &DescTarget::Say); }
};

// Holds one field for each kind of value the tests cover, single and in lists. A field added here
// also needs a line in describe(), a new count in the registry test, and a value other than its
// default in the round trip test, because two untouched defaults would compare equal and prove
// nothing.
class DescEverything : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    glm::vec2 v2{0};
    glm::vec3 v3{0};
    glm::vec4 v4{0};
    Color tint{1};
    Gust gust = Gust::Calm;
    Ref<SceneObject> halo;
    Ref<DescTarget> target;
    std::vector<bool> flags;
    std::vector<int> counts;
    std::vector<float> speeds;
    std::vector<std::string> labels;
    std::vector<glm::vec3> points;
    std::vector<Gust> gusts;
    std::vector<Ref<SceneObject>> halos;
    std::vector<Ref<DescTarget>> targets;
    CallList onFire;

    // The strings are the keys used in JSON and in error paths. The order of the enum names
    // matters as well: enumNames and the "expected one of" messages are both checked in the order
    // given here.
    static void describe(Describe<DescEverything>& d) {
        d.field("flag", &DescEverything::flag)
            .field("count", &DescEverything::count)
            .field("speed", &DescEverything::speed)
            .field("label", &DescEverything::label)
            .field("v2", &DescEverything::v2)
            .field("v3", &DescEverything::v3)
            .field("v4", &DescEverything::v4)
            .field("tint", &DescEverything::tint)
            .enumField("gust", &DescEverything::gust,
                       {{"Calm", Gust::Calm}, {"Breeze", Gust::Breeze}, {"Storm", Gust::Storm}})
            .field("halo", &DescEverything::halo)
            .field("target", &DescEverything::target)
            .field("flags", &DescEverything::flags)
            .field("counts", &DescEverything::counts)
            .field("speeds", &DescEverything::speeds)
            .field("labels", &DescEverything::labels)
            .field("points", &DescEverything::points)
            .enumField("gusts", &DescEverything::gusts,
                       {{"Calm", Gust::Calm}, {"Breeze", Gust::Breeze}, {"Storm", Gust::Storm}})
            .field("halos", &DescEverything::halos)
            .field("targets", &DescEverything::targets)
            .field("onFire", &DescEverything::onFire);
    }
};

class DescDerived : public DescTarget {
public:
    float extra = 0;
    void Boost() {}
    static void describe(Describe<DescDerived>& d) {
        // inherit brings in what DescTarget described, which is why Ping and Say can be found on
        // DescDerived although only extra and Boost are listed here.
        d.inherit<DescTarget>().field("extra", &DescDerived::extra).op("Boost", &DescDerived::Boost);
    }
};

}  // namespace

SKY_COMPONENT(DescTarget);
SKY_COMPONENT(DescEverything);
// Written with its namespace, unlike the two above, so that the lookup of plain "DescDerived"
// covers the qualified spelling too.
SKY_COMPONENT(sky::DescDerived);

namespace {

class DescribeTest : public test::EngineTest {
protected:
    // The name given here is the "test.json" that opens the expected messages. The lookup captures
    // the fixture and searches the engine when it is called, so objects created after the context
    // are found too, but the context must not outlive the test.
    ReadContext ctx() {
        return ReadContext("test.json", [this](std::string_view p) { return engine().findByPath(p); });
    }
    // Dereferences the lookup at once, so it relies on DescEverything being registered.
    const ComponentClass& cls() { return *ComponentRegistry::get().find("DescEverything"); }
};

TEST_F(DescribeTest, RegistryKnowsClassesFieldsAndOperationsByName) {
    const ComponentRegistry& reg = ComponentRegistry::get();
    ASSERT_NE(reg.find("DescEverything"), nullptr);
    EXPECT_EQ(reg.find("DescEverything")->fields.size(), 20u);
    // A kind is a readable text: a reference carries the class it points to, and a vector is
    // written as list<> around the kind of its elements.
    EXPECT_EQ(reg.find("DescEverything")->field("target")->kind, "Ref<DescTarget>");
    EXPECT_EQ(reg.find("DescEverything")->field("points")->kind, "list<vec3>");
    EXPECT_EQ(reg.find("DescEverything")->field("gust")->enumNames,
              (std::vector<std::string>{"Calm", "Breeze", "Storm"}));
    const ComponentClass* derived = reg.find("DescDerived");
    ASSERT_NE(derived, nullptr);  // the namespace is not part of the name
    EXPECT_NE(derived->op("Ping"), nullptr);
    EXPECT_TRUE(derived->op("Say")->takesText);
    EXPECT_FALSE(derived->op("Boost")->takesText);
    EXPECT_NE(derived->field("extra"), nullptr);
    EXPECT_EQ(reg.find("NoSuchClass"), nullptr);

    SceneObject& o = engine().createObject("Holder");
    // Creates the component from the registry entry alone, with no C++ type named, and the next
    // line confirms that the object really holds a DescDerived.
    Component& c = derived->addTo(o);
    EXPECT_EQ(o.getComponent<DescDerived>(), &c);
    EXPECT_TRUE(reg.find("DescTarget")->matches(c));  // a subclass counts as its base
    // DescTarget matches this component too, but classOf must give the component's own class, not
    // its base.
    EXPECT_EQ(reg.classOf(c), derived);
}

TEST_F(DescribeTest, EveryFieldKindRoundTripsThroughJson) {
    SceneObject& root = engine().createObject("Root");
    SceneObject& haloObj = engine().createObject("Halo", &root);
    SceneObject& tgtObj = engine().createObject("Target", &root);
    auto& tgt = tgtObj.addComponent<DescTarget>();
    SceneObject& a = engine().createObject("A");
    SceneObject& b = engine().createObject("B");
    auto& src = a.addComponent<DescEverything>();
    auto& dst = b.addComponent<DescEverything>();

    src.flag = true;
    // The smallest 32-bit integer. It is written as a subtraction because 2147483648 does not fit
    // in an int, so negating it would not be an int constant.
    src.count = -2147483647 - 1;
    src.speed = 3.25f;
    // Quotes that need escaping and a character of three UTF-8 bytes, both of which must survive
    // dump and parse.
    src.label = "dheel \"khench\" \xE0\xA4\xA1";
    src.v2 = {1, -2};
    src.v3 = {0.5f, 1e-7f, -3e30f};
    src.v4 = {1, 2, 3, 4};
    src.tint = {0.2f, 0.4f, 0.6f, 0.8f};
    src.gust = Gust::Storm;
    src.halo = haloObj;
    src.target = tgt;
    src.flags = {true, false, true};
    src.counts = {2147483647, 0, -1};
    src.speeds = {0.1f, -0.0f};
    src.labels = {"", "a/b"};
    src.points = {{1, 2, 3}, {4, 5, 6}};
    src.gusts = {Gust::Breeze, Gust::Calm};
    // The empty reference sits in the middle, so a reader that dropped nulls would shift the last
    // entry and change the size.
    src.halos = {Ref<SceneObject>(haloObj), Ref<SceneObject>(), Ref<SceneObject>(tgtObj)};
    src.targets = {Ref<DescTarget>(tgt)};
    src.onFire.add(tgt, "Ping");
    src.onFire.add(tgt, "Say", "3");

    ReadContext c = ctx();
    for (const FieldInfo& f : cls().fields) {
        const nlohmann::json j = f.toJson(src);
        // Through text too, as the files and the driver see it.
        const nlohmann::json again = nlohmann::json::parse(j.dump());
        f.fromJson(dst, again, c);
        EXPECT_EQ(f.toJson(dst), j) << f.name;
    }
    // The loop compares JSON with JSON, which would still agree if toJson lost the same detail on
    // both sides. These checks compare the members themselves.
    EXPECT_EQ(dst.flag, true);
    EXPECT_EQ(dst.count, src.count);
    EXPECT_EQ(dst.speed, 3.25f);
    EXPECT_EQ(dst.label, src.label);
    EXPECT_EQ(dst.v2, src.v2);
    EXPECT_EQ(dst.v3, src.v3);
    EXPECT_EQ(dst.v4, src.v4);
    EXPECT_EQ(dst.tint, src.tint);
    EXPECT_EQ(dst.gust, Gust::Storm);
    // Compared by address: the path in the JSON has to lead back to the very same object.
    EXPECT_EQ(dst.halo.get(), &haloObj);
    EXPECT_EQ(dst.target.get(), &tgt);
    EXPECT_EQ(dst.flags, src.flags);
    EXPECT_EQ(dst.counts, src.counts);
    EXPECT_EQ(dst.speeds, src.speeds);
    EXPECT_EQ(dst.labels, src.labels);
    EXPECT_EQ(dst.points, src.points);
    EXPECT_EQ(dst.gusts, src.gusts);
    ASSERT_EQ(dst.halos.size(), 3u);
    EXPECT_EQ(dst.halos[0].get(), &haloObj);
    EXPECT_FALSE(dst.halos[1]);
    EXPECT_EQ(dst.halos[2].get(), &tgtObj);
    ASSERT_EQ(dst.targets.size(), 1u);
    EXPECT_EQ(dst.targets[0].get(), &tgt);
    EXPECT_EQ(cls().field("halo")->toJson(src), "Root/Halo");
    // The "arg" key appears only for the call that carries text.
    EXPECT_EQ(cls().field("onFire")->toJson(src),
              nlohmann::json::parse(R"([{"object":"Root/Target","component":"DescTarget","op":"Ping"},
                                        {"object":"Root/Target","component":"DescTarget","op":"Say","arg":"3"}])"));

    // Runs the list rebuilt from JSON. The list in src is never invoked, so one hit and a single
    // "3" can only come from dst.
    dst.onFire.invoke();
    EXPECT_EQ(tgt.hits, 1);
    EXPECT_EQ(tgt.said, "3");

    // A destroyed target reads as null, and a list of calls skips it with a log line.
    engine().destroy(tgtObj);
    // From here on only dst is used, since tgt and tgtObj refer to a destroyed object.
    step();
    EXPECT_EQ(cls().field("target")->toJson(dst), nullptr);
    dst.onFire.invoke();
    EXPECT_TRUE(logged("A list of calls names a destroyed target: Root/Target DescTarget.Ping"));
}

TEST_F(DescribeTest, AlternativeSpellingsAreAccepted) {
    SceneObject& tgtObj = engine().createObject("Canvas");
    engine().createObject("Health", &tgtObj).addComponent<DescDerived>();
    auto& e = engine().createObject("E").addComponent<DescEverything>();
    ReadContext c = ctx();
    const ComponentRegistry& reg = ComponentRegistry::get();
    // Eight digits include alpha: 80 in hexadecimal is 128, so alpha becomes 128 / 255, about
    // 0.502, hence the comparison with a tolerance.
    reg.writeField(e, "tint", "#FF000080", c);
    EXPECT_NEAR(e.tint.r, 1.0f, 1e-6);
    EXPECT_NEAR(e.tint.g, 0.0f, 1e-6);
    EXPECT_NEAR(e.tint.a, 128 / 255.0f, 1e-6);
    // With six digits alpha is 1, even though the previous write left it near 0.5. Lower case
    // digits work as well.
    reg.writeField(e, "tint", "#00ff00", c);
    EXPECT_EQ(e.tint, glm::vec4(0, 1, 0, 1));
    reg.writeField(e, "count", 7.0, c);  // a whole number written with a point
    EXPECT_EQ(e.count, 7);
    reg.writeField(e, "speed", 3, c);
    EXPECT_EQ(e.speed, 3.0f);
    // "the DescDerived on Canvas/Health", by class, into a field of its base class
    reg.writeField(e, "target", {{"object", "Canvas/Health"}, {"component", "DescDerived"}}, c);
    EXPECT_EQ(e.target.get(), tgtObj.transform().child(0)->sceneObject().getComponent<DescDerived>());
    // The reference was set just above, so this shows that null clears a field and is not skipped.
    reg.writeField(e, "target", nullptr, c);
    EXPECT_FALSE(e.target);
}

TEST_F(DescribeTest, OperationsAreCalledByName) {
    auto& t = engine().createObject("T").addComponent<DescDerived>();
    const ComponentRegistry& reg = ComponentRegistry::get();
    // The text argument is passed by pointer, and nullptr means that there is none.
    reg.callOp(t, "Ping", nullptr);
    const std::string three = "3";
    reg.callOp(t, "Say", &three);
    EXPECT_EQ(t.hits, 1);
    EXPECT_EQ(t.said, "3");
    EXPECT_EQ(reg.readField(t, "extra"), 0.0);
    // A mismatch is an error in both directions: text missing where it is needed, and text given
    // where none is taken.
    EXPECT_THROW(reg.callOp(t, "Say", nullptr), DataError);
    EXPECT_THROW(reg.callOp(t, "Ping", &three), DataError);
    try {
        reg.callOp(t, "Nope", nullptr);
        FAIL();
    } catch (const DataError& e) {
        // No ReadContext is involved in this call, so the message has "<driver>" in place of a
        // file and "/" as its path.
        EXPECT_STREQ(e.what(), "<driver>: /: DescDerived has no operation \"Nope\"");
    }
}

// One case: the field to write, the JSON text to parse for it, and the complete message expected.
struct BadValue {
    const char* field;
    const char* json;
    const char* message;
};

// The objects are set up so that lookups fail for different reasons: "Canvas/Nothing" and "Gone"
// do not exist, "Canvas/Plain" exists without a DescTarget, and "Tgt" has a DescTarget but no
// DescEverything.
TEST_F(DescribeTest, BadValuesFailWithFilePathAndProblemAndLeaveTheFieldAlone) {
    engine().createObject("Canvas");
    engine().createObject("Plain", engine().findByPath("Canvas"));
    engine().createObject("Tgt").addComponent<DescTarget>();
    auto& e = engine().createObject("E").addComponent<DescEverything>();
    // Values other than zero, so that a failed write which reset the field would be noticed.
    e.speed = 5;
    e.count = 9;
    // The path in a message goes down to the part at fault, as in /v3/1 for the second number. The
    // integer cases lie one step outside the 32-bit range, and the 23-digit number is too long
    // even for 64 bits, so it is parsed as floating point and shown as 9.999999999999999e+22.
    // Several lists start with a good element, as in [1, true], to show that a half-read list is
    // not stored.
    const BadValue cases[] = {
        {"speed", R"("fast")", R"(test.json: /speed: expected a number, got "fast")"},
        {"speed", "1e300", "test.json: /speed: expected a number within the range of a float, got 1e+300"},
        {"count", "3.5", "test.json: /count: expected a 32-bit integer, got 3.5"},
        {"count", "2147483648", "test.json: /count: expected a 32-bit integer, got 2147483648"},
        {"count", "-2147483649", "test.json: /count: expected a 32-bit integer, got -2147483649"},
        {"count", "99999999999999999999999", "test.json: /count: expected a 32-bit integer, got 9.999999999999999e+22"},
        {"flag", "1", "test.json: /flag: expected true or false, got 1"},
        {"label", "{}", "test.json: /label: expected a string, got an object"},
        {"v3", "[1, 2]", "test.json: /v3: expected an array of 3 numbers, got an array"},
        {"v3", R"([1, "2", 3])", R"(test.json: /v3/1: expected a number, got "2")"},
        {"tint", R"("#12345")", R"(test.json: /tint: expected a colour "#RRGGBB" or "#RRGGBBAA", got "#12345")"},
        {"gust", R"("Hurricane")", R"(test.json: /gust: expected one of "Calm", "Breeze", "Storm", got "Hurricane")"},
        {"gusts", R"(["Calm", 2])", R"(test.json: /gusts/1: expected one of "Calm", "Breeze", "Storm", got 2)"},
        {"halo", R"("Canvas/Nothing")", R"(test.json: /halo: no object at "Canvas/Nothing")"},
        {"halo", R"("")", "test.json: /halo: an empty path names no object (use null for none)"},
        {"target", R"("Canvas/Plain")", R"(test.json: /target: object "Canvas/Plain" has no DescTarget)"},
        {"target", R"({"object": "Tgt", "component": "Slidr"})",
         R"(test.json: /target: unknown component class "Slidr")"},
        {"target", R"({"object": "Tgt", "component": "DescEverything"})",
         R"(test.json: /target: object "Tgt" has no DescEverything)"},
        {"targets", R"(["Tgt", 5])",
         R"(test.json: /targets/1: expected a path, {"object", "component"} or null, got 5)"},
        {"counts", R"([1, true])", "test.json: /counts/1: expected a 32-bit integer, got true"},
        {"onFire", R"([{"object": "Tgt", "component": "DescTarget", "op": "Fly"}])",
         R"(test.json: /onFire/0/op: DescTarget has no operation "Fly")"},
        {"onFire", R"([{"object": "Tgt", "component": "DescTarget", "op": "Say"}])",
         R"(test.json: /onFire/0/op: DescTarget.Say takes a text argument ("arg"))"},
        {"onFire", R"([{"object": "Tgt", "component": "DescTarget", "op": "Ping", "arg": "x"}])",
         "test.json: /onFire/0/op: DescTarget.Ping takes no argument"},
        {"onFire", R"([{"object": "Gone", "component": "DescTarget", "op": "Ping"}])",
         R"(test.json: /onFire/0/object: no object at "Gone")"},
        {"onFire", R"([{"object": "Canvas", "component": "DescTarget", "op": "Ping"}])",
         R"(test.json: /onFire/0/component: object "Canvas" has no DescTarget)"},
        {"onFire", R"([{"object": "Tgt", "component": "DescTarget"}])", R"(test.json: /onFire/0: a call needs "op")"},
        {"onFire", R"([{"object": "Tgt", "component": "DescTarget", "op": "Ping", "when": 1}])",
         R"(test.json: /onFire/0/when: unknown key "when" (a call has object, component, op and arg))"},
    };
    const ComponentRegistry& reg = ComponentRegistry::get();
    for (const BadValue& bad : cases) {
        // A new context for each case, so that nothing left behind by one exception can affect the
        // next message.
        ReadContext c = ctx();
        const nlohmann::json before = reg.readField(e, bad.field);
        try {
            reg.writeField(e, bad.field, nlohmann::json::parse(bad.json), c);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << bad.field << " accepted " << bad.json;
        } catch (const DataError& err) {
            // The conversion to std::string makes this compare the text; two char pointers would
            // be compared by address.
            EXPECT_EQ(std::string(err.what()), bad.message);
        }
        EXPECT_EQ(reg.readField(e, bad.field), before) << bad.field;
    }
    ReadContext c = ctx();
    EXPECT_THROW(reg.writeField(e, "nonesuch", 1, c), DataError);
}

}  // namespace
}  // namespace sky
