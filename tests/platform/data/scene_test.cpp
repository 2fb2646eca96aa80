/*
 * Exercises the way from scene and prefab JSON to running objects: text is parsed, a builder turns
 * it into object trees, and a scene manager swaps those trees into an engine. Probe components
 * stand on the built objects and report what reached them, with hook runs tallied in one
 * process-wide map that the fixture clears before each of its tests. Asynchronous loads are
 * watched frame by frame, so the number of steps a test takes is part of what it checks. Tests of
 * parsing alone, and the last one over the shipped files, run without the fixture and so without
 * its asset root.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "platform/data/AssetPath.h"
#include "platform/data/Describe.h"
#include "platform/data/Instantiate.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneManager.h"
#include "support/EngineFixture.h"

namespace sky {

namespace {

/// Hook counts of every probe, by object path at creation time.
std::map<std::string, int>& hookCounts() {
    // Kept outside the components, so a count can still be read after the object that made it is
    // gone; that is how "Player destroyed" is checked once a load has replaced the scene.
    static std::map<std::string, int> counts;
    return counts;
}

// Carries one field for each thing the scenes here need to set: plain values, a reference to an
// object, one to a component, and a list of calls. The two operations leave a visible trace, so
// invoking a list shows which object it reached.
class SfProbe : public Component {
public:
    int number = 0;
    std::string label;
    Ref<SceneObject> other;
    Ref<SfProbe> peer;
    CallList onPing;
    // Neither this nor the text below is passed to describe(), so scene data cannot set them: a
    // key without a described field is refused, as "numbr" is in the bad data cases. What they
    // hold comes from calls.
    int pings = 0;
    std::string said;

    void Ping() { ++pings; }
    void Say(const std::string& s) { said += s; }

    // The strings are what scene files write: field names are the keys of a component entry,
    // operation names the "op" of a call. Renaming one here breaks the fixture scenes and the JSON
    // texts in the tests, even though the C++ still compiles.
    static void describe(Describe<SfProbe>& d) {
        d.field("number", &SfProbe::number)
            .field("label", &SfProbe::label)
            .field("other", &SfProbe::other)
            .field("peer", &SfProbe::peer)
            .field("onPing", &SfProbe::onPing)
            .op("Ping", &SfProbe::Ping)
            .op("Say", &SfProbe::Say);
    }

protected:
    // The path is taken when the hook runs, giving keys such as "Canvas/Health created". Two
    // objects with the same path add to the same count, and a new key starts from zero.
    void count(const char* hook) { ++hookCounts()[sceneObject().path() + " " + hook]; }
    void created() override { count("created"); }
    void shown() override { count("shown"); }
    void hidden() override { count("hidden"); }
    void destroyed() override { count("destroyed"); }
};

/// Watches a load from inside the running scene, in the update pass, as a loading routine would.
class SfWatcher : public Component {
public:
    // Null until a test hands over a load, usually after one step that lets the component have its
    // first run.
    std::shared_ptr<const SceneLoad> load;
    // The three vectors grow together, one entry per update with a load set, so the same index in
    // each describes the same frame.
    std::vector<float> progress;
    std::vector<bool> done;
    std::vector<bool> newSceneThere;
    static void describe(Describe<SfWatcher>&) {}

protected:
    void update() override {
        // Frames before the load is handed over leave no entry, which keeps index 0 the first
        // frame of the load.
        if (!load) return;
        progress.push_back(load->progress());
        done.push_back(load->isDone());
        // "Menu" belongs to the scene "Second", so this tells whether the swap has happened as
        // seen from inside the frame, not after it as the test body would see it.
        newSceneThere.push_back(engine().findActiveObject("Menu") != nullptr);
    }
};

/// A value kind whose reader fails with something other than a DataError, as an asset loader might.
struct Grumpy {};

}  // namespace

// A specialization has to stand in a namespace enclosing the template, so the anonymous one is
// closed around it. It also has to come before SfGrumpy, whose description of a Grumpy field uses
// it.
template <>
struct FieldCodec<Grumpy> {
    static nlohmann::json toJson(const Grumpy&) { return nullptr; }
    // Throws a plain runtime_error on purpose. The bad data test expects it to come out as a
    // DataError that names the field's place: "/objects/0/components/0/mood: cannot be read:
    // boom".
    static void fromJson(const nlohmann::json&, Grumpy&, ReadContext&) { throw std::runtime_error("boom"); }
};

namespace {
class SfGrumpy : public Component {
public:
    Grumpy mood;
    static void describe(Describe<SfGrumpy>& d) { d.field("mood", &SfGrumpy::mood); }
};
}  // namespace

// The tests name these three classes as strings, in the "class" key of a component entry; a name
// that is not known is refused, as "Kite" is below.
SKY_COMPONENT(SfGrumpy);
SKY_COMPONENT(SfProbe);
SKY_COMPONENT(SfWatcher);

namespace {

class SceneTest : public test::EngineTest {
protected:
    // The counts are cleared here and not only at the end, so hooks run by an earlier test's
    // teardown do not leak into this one. The old asset root is saved before it is replaced, since
    // TearDown needs it.
    void SetUp() override {
        EngineTest::SetUp();
        hookCounts().clear();
        savedRoot_ = assetRoot();
        setAssetRoot(std::filesystem::path(SKYCUT_TEST_DIR) / "fixtures");
    }
    // The base class tears down first, while the asset root still points at the fixtures. Putting
    // the root back matters beyond this class: the shipped data test at the end resolves its
    // folders through it.
    void TearDown() override {
        EngineTest::TearDown();
        setAssetRoot(savedRoot_);
    }
    SceneManager& scenes() { return engine().service<SceneManager>(); }
    // Null stands both for no object at the path and for an object without a probe. Tests that
    // only look up paths they know to be filled use the result directly.
    SfProbe* probe(std::string_view path) {
        SceneObject* o = engine().findByPath(path);
        return o ? o->getComponent<SfProbe>() : nullptr;
    }
    // Asking for a count that does not exist yields 0 but also adds the key to the map. A test
    // that checks hookCounts().empty() must therefore not call this first.
    int hooks(const std::string& pathAndHook) { return hookCounts()[pathAndHook]; }

    std::filesystem::path savedRoot_;
};

TEST_F(SceneTest, SceneFileBuildsTheTreeWithValuesReferencesAndCalls) {
    ASSERT_TRUE(scenes().open("Basic"));
    EXPECT_EQ(scenes().activeScene(), "Basic");

    SceneObject* canvas = engine().findByPath("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->layer(), layers::kUi);
    EXPECT_TRUE(canvas->shown());
    EXPECT_FALSE(canvas->survivesSceneLoads());

    SceneObject* health = engine().findByPath("Canvas/Health");
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->tag(), "Bar");
    EXPECT_FALSE(health->activeSelf());
    EXPECT_FALSE(health->shown());
    EXPECT_EQ(health->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_NEAR(health->transform().localEulerAngles().y, 90.0f, 1e-3);
    EXPECT_EQ(health->transform().localScale(), glm::vec3(2));
    EXPECT_EQ(engine().findByPath("Canvas/Hidden")->layer(), layers::kIgnoreRaycast);
    EXPECT_FALSE(probe("Canvas/Hidden")->enabled());
    ASSERT_EQ(canvas->transform().childCount(), 2u);  // children keep their order
    EXPECT_EQ(canvas->transform().child(1)->sceneObject().name(), "Hidden");

    // References forwards (Canvas -> Player) and backwards, to objects and to components.
    SfProbe* p = probe("Player");
    EXPECT_EQ(p->number, 3);
    EXPECT_EQ(p->label, "dor");
    EXPECT_EQ(p->other.get(), health);
    EXPECT_EQ(p->peer.get(), probe("Canvas/Health"));
    EXPECT_EQ(probe("Canvas")->peer.get(), p);
    EXPECT_EQ(probe("Canvas/Health")->other.get(), canvas);

    // Hooks ran for what is shown, once every value was in place.
    EXPECT_EQ(hooks("Canvas created"), 1);
    EXPECT_EQ(hooks("Player shown"), 1);
    // Health is inactive in the file, so not even its created hook has run, although its values
    // and references are all in place.
    EXPECT_EQ(hooks("Canvas/Health created"), 0);

    // The list of calls was resolved when the scene loaded.
    probe("Canvas")->onPing.invoke();
    EXPECT_EQ(p->pings, 1);
    // The same list also reached a second object, through the operation that takes a string
    // argument.
    EXPECT_EQ(probe("Canvas/Health")->said, "7");
    // Objects come in file order, depth first.
    EXPECT_LT(canvas->creationOrder(), health->creationOrder());
    EXPECT_LT(engine().findByPath("Canvas/Hidden")->creationOrder(), engine().findByPath("Player")->creationOrder());
}

// The scene text is its own expected result: what was written for each field is compared with what
// the registry reads back from the built component. The integers include both ends of the 32-bit
// range, and the fractions (0.25, 0.5, 0.75, 2.5) are exact in binary, so going through a float
// changes nothing and plain equality holds.
TEST_F(SceneTest, EveryFieldKindReadFromASceneReadsBackTheSame) {
    // The class with one field of every kind is described in describe_test.cpp.
    const char* text = R"({"objects": [
        {"name": "Target", "components": [{"class": "DescTarget"}]},
        {"name": "Halo"},
        {"name": "All", "components": [{"class": "DescEverything",
            "flag": true, "count": -2147483648, "speed": 2.5, "label": "peecha", "v2": [1, 2], "v3": [1, 2, 3],
            "v4": [1, 2, 3, 4], "tint": [0.25, 0.5, 0.75, 1], "gust": "Breeze", "halo": "Halo", "target": "Target",
            "flags": [true, false], "counts": [1, 2147483647], "speeds": [0.5], "labels": ["a", ""],
            "points": [[1, 2, 3]], "gusts": ["Storm", "Calm"], "halos": ["Halo", null, "Target"],
            "targets": ["Target"],
            "onFire": [{"object": "Target", "component": "DescTarget", "op": "Say", "arg": "x"}]}]}]})";
    auto file = std::make_shared<const JsonFile>(parseJson(text, "kinds.json"));
    std::vector<SceneObject*> roots = buildSceneNow(engine(), file, cachedPrefabSource());
    // Must stop the test on a mismatch, because roots[2] is used right after. "All" is the third
    // object, which is why both the root and the document are indexed with 2.
    ASSERT_EQ(roots.size(), 3u);
    const Component& all = *roots[2]->components().front();
    const ComponentRegistry& reg = ComponentRegistry::get();
    // Refers into the document, so the shared pointer above has to stay alive for the whole loop.
    const nlohmann::json& written = file->doc["objects"][2]["components"][0];
    std::size_t checked = 0;
    for (const auto& [key, value] : written.items()) {
        // Names the component's class and is not one of its fields, so there is nothing to read
        // back.
        if (key == "class") continue;
        EXPECT_EQ(reg.readField(all, key), value) << key;
        ++checked;
    }
    // Guards the text itself: a field added to DescEverything without a value in the scene above
    // makes the counts differ, where the loop alone would pass without ever looking at it.
    EXPECT_EQ(checked, reg.find("DescEverything")->fields.size());
}

// Holds bare pointers, so strings built at run time must outlive the table. A null message marks
// the case whose expected text is put together in the loop.
struct BadScene {
    const char* text;
    const char* message;
};

// The reader drops the blanks between tokens before parsing: the same documents come out, blanks inside strings
// stay, text that was malformed stays malformed, and its message keeps the file's own line and column.
TEST(JsonReading, BlanksBetweenTokensChangeNothing) {
    const std::vector<std::string> good = {
        "{\n  \"objects\": [\n    {\"name\": \" Main\\t Camera \", \"tag\": \"a\\\" b\"}\n  ]\n}\n",
        "\t[ 1 , -2.5e3 , true , false , null , \"x y\" , { } , [ ] ]\r\n",
        "  \"\\\\\"  ",
        // Runs of indentation longer than a few words, blanks of every kind among them, and inside strings.
        "{\n" + std::string(37, ' ') + "\"a\":" + std::string(16, ' ') + "\t [ 1,\n" + std::string(9, ' ') + "\"" +
            std::string(20, ' ') + "x\"\r\n" + std::string(8, ' ') + "]\n" + std::string(7, ' ') + "}" +
            std::string(24, ' '),
    };
    for (const std::string& text : good) {
        SCOPED_TRACE(text);
        // The library's own parse of the untouched text is the reference, so the expected
        // documents need not be written out by hand.
        EXPECT_EQ(parseJson(text, "ok.json").doc, nlohmann::json::parse(text));
    }
    // Several of these would turn into valid JSON if blanks were simply deleted: "[1 2]" would
    // read as [12], "[tr ue]" as [true], "[- 1]" as [-1] and "[1. 5]" as [1.5]. The last two have
    // runs of 16 and 9 blanks between tokens, so long runs are covered as well.
    const std::vector<std::string> bad = {
        "[1 2]",
        "[tr ue]",
        "{\"a\": 1\n 2}",
        "[- 1]",
        "[1. 5]",
        "[\"a\" \"b\"]",
        "{\n  \"a\": [1,\n    2 3]\n}",
        "[1]\n x",
        "[\"open",
        "[1" + std::string(16, ' ') + "2]",
        "[true" + std::string(9, ' ') + "\n" + std::string(8, ' ') + "false]",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            const nlohmann::json doc = nlohmann::json::parse(text);
            // Reached only if the library accepts the text, which means the case is not a
            // malformed one. The expected message then stays empty and the assertion after the
            // block ends the test.
            ADD_FAILURE() << "parsed: " << doc.dump();
        } catch (const nlohmann::json::exception& e) {
            expected = e.what();
            // The library starts its messages with a bracketed exception id followed by a blank.
            // Cutting through the first "] " leaves the part from "parse error at line ..." on,
            // which is what DataError repeats.
            expected.erase(0, expected.find("] ") + 2);
        }
        ASSERT_FALSE(expected.empty());
        try {
            const JsonFile file = parseJson(text, "bad.json");
            ADD_FAILURE() << "parsed";
        } catch (const DataError& e) {
            // The lone "/" is the place in the document: text that does not parse has no finer
            // path, so line and column come from the library's message.
            EXPECT_EQ(std::string(e.what()), "bad.json: /: malformed JSON: " + expected);
        }
    }
}

// A built scene's documents (the scene file and the prefabs it read) go with the holder the builder hands over,
// to be freed wherever that costs nothing, while the objects built from them stay as they were.
TEST_F(SceneTest, ABuiltSceneHandsItsDocumentsOverAndKeepsItsObjects) {
    auto leaf = std::make_shared<const JsonFile>(
        parseJson(R"({"name": "leaf", "components": [{"class": "SfProbe", "number": 7}]})", "Prefab/Leaf.json"));
    auto file = std::make_shared<const JsonFile>(
        parseJson(R"({"objects": [{"name": "a", "children": [{"prefab": "Prefab/Leaf"}]}]})", "held.json"));
    // Weak pointers watch the two documents without keeping them alive. They have to be taken
    // here, since the next statement moves both strong pointers away.
    const std::weak_ptr<const JsonFile> sceneDoc = file, prefabDoc = leaf;
    // After these moves the test holds neither document itself. The source ignores the path it is
    // asked for and returns the leaf each time, which is enough with one prefab in the scene.
    auto b =
        SceneBuilder::scene(engine(), std::move(file), [leaf = std::move(leaf)](const std::string&) { return leaf; });
    b->finish();
    const std::vector<SceneObject*> roots = b->release();
    std::shared_ptr<void> documents = b->releaseDocuments();
    // With the builder gone, and the prefab source it was given, the returned holder is what still
    // keeps the two documents alive. Resetting the builder before the checks is what makes them
    // prove that.
    b.reset();
    EXPECT_FALSE(sceneDoc.expired());
    EXPECT_FALSE(prefabDoc.expired());
    documents.reset();
    EXPECT_TRUE(sceneDoc.expired());
    EXPECT_TRUE(prefabDoc.expired());
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_EQ(roots[0]->transform().children().size(), 1u);
    // Read after both documents have been freed, so the 7 has to live in the component and not in
    // the JSON it came from.
    const auto* probe = roots[0]->transform().children()[0]->sceneObject().getComponent<SfProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->number, 7);
    // The roots were taken out of the builder by release(), so the test removes them itself. The
    // copy is needed because the local vector is const.
    engine().destroyImmediate(std::vector<SceneObject*>(roots));
}

TEST_F(SceneTest, BadDataFailsWithOneMessageAndLeavesNothingBehind) {
    // 300 nested arrays, past the limit of 200 levels the reader allows.
    const std::string deepJson = std::string(300, '[') + std::string(300, ']');
    std::string deepObjects = R"({"name": "x"})";
    // Each round wraps the text so far in one more parent, giving 71 objects in a chain. In JSON
    // terms that is 2 levels for the scene, 2 for each of the 70 parents and 1 for the innermost
    // object, 143 in all: under the reader's limit of 200, so it is the builder's limit on objects
    // that is met.
    for (int i = 0; i < 70; ++i) deepObjects = R"({"name": "x", "children": [)" + deepObjects + "]}";
    deepObjects = R"({"objects": [)" + deepObjects + "]}";
    // The root counts as level 0, so with 64 levels allowed the first object refused is the one
    // reached through 65 "/children/0" steps.
    const std::string deepPath = [] {
        std::string p = "/objects/0";
        for (int i = 0; i < 65; ++i) p += "/children/0";
        return p;
    }();

    // Each message is the file, the place in it and the reason. A fault inside a prefab names the
    // prefab's own file, as with Prefab/Broken, while a prefab that cannot be found is reported
    // where the scene asks for it. Two cases differ only in size: 1e300 fits a double but not a
    // float and fails at its field, 1e999 overflows the double too and fails in the parser, with
    // no path.
    const std::vector<BadScene> cases = {
        {R"({"objects": [)",
         "bad.json: /: malformed JSON: parse error at line 1, column 14: syntax error while "
         "parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"",
         "bad.json: /: malformed JSON: parse error at line 1, column 1: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {R"({"objects": [{"name": "a\u0000\ud800"}]})",
         "bad.json: /: malformed JSON: parse error at line 1, column "
         "37: syntax error while parsing value - invalid string: "
         "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; "
         "last read: '\"a\\u0000\\ud800\"'"},
        {"[1]", R"(bad.json: /: expected a scene {"objects": [...]}, got an array)"},
        {"{}", R"(bad.json: /: a scene needs "objects")"},
        {R"({"objects": {}})", "bad.json: /objects: expected an array of objects, got an object"},
        {R"({"objets": []})", R"(bad.json: /objets: unknown key "objets" (a scene has objects))"},
        {R"({"objects": [3]})", R"(bad.json: /objects/0: expected an object {"name", ...}, got 3)"},
        {R"({"objects": [{"tag": "x"}]})", R"(bad.json: /objects/0: an object needs a "name")"},
        {R"({"objects": [{"name": 5}]})", "bad.json: /objects/0/name: expected a string, got 5"},
        {R"({"objects": [{"name": "a/b"}]})",
         "bad.json: /objects/0/name: a name cannot hold '/' (it separates path steps)"},
        {R"({"objects": [{"name": "a", "childs": []}]})",
         R"(bad.json: /objects/0/childs: unknown key "childs" (an object has name, tag, layer, active, transform, components, children))"},
        {R"({"objects": [{"name": "a", "active": "yes"}]})",
         R"(bad.json: /objects/0/active: expected true or false, got "yes")"},
        {R"({"objects": [{"name": "a", "layer": 99}]})",
         R"(bad.json: /objects/0/layer: expected a layer name ("Default", "Ignore Raycast", "UI") or a number 0 to 31, got 99)"},
        {R"({"objects": [{"name": "a", "transform": {"position": [1, 2, 1e300]}}]})",
         "bad.json: /objects/0/transform/position/2: expected a number within the range of a float, got 1e+300"},
        {R"({"objects": [{"name": "a", "transform": {"position": [1, 2, 1e999]}}]})",
         "bad.json: /: malformed JSON: number overflow parsing '1e999'"},
        {R"({"objects": [{"name": "a", "transform": {"spin": 1}}]})",
         R"(bad.json: /objects/0/transform/spin: unknown key "spin" (a transform has position, rotation, scale))"},
        {R"({"objects": [{"name": "a", "components": [{"class": "Kite"}]}]})",
         R"(bad.json: /objects/0/components/0/class: unknown component class "Kite")"},
        {R"({"objects": [{"name": "a", "components": [{"number": 1}]}]})",
         R"(bad.json: /objects/0/components/0: a component needs "class")"},
        {R"({"objects": [{"name": "a", "components": [{"class": "SfProbe", "numbr": 1}]}]})",
         R"(bad.json: /objects/0/components/0/numbr: SfProbe has no field "numbr")"},
        {R"({"objects": [{"name": "a", "children": [{"name": "b", "components": [{"class": "SfProbe", "number": "fast"}]}]}]})",
         R"(bad.json: /objects/0/children/0/components/0/number: expected a 32-bit integer, got "fast")"},
        {R"({"objects": [{"name": "a", "components": [{"class": "SfProbe", "number": 1e20}]}]})",
         "bad.json: /objects/0/components/0/number: expected a 32-bit integer, got 1e+20"},
        {R"({"objects": [{"name": "a", "components": [{"class": "SfProbe", "other": "a/nothing"}]}]})",
         R"(bad.json: /objects/0/components/0/other: no object at "a/nothing")"},
        {R"({"objects": [{"name": "a", "components": [{"class": "SfProbe", "onPing": [{"object": "b", "component": "SfProbe", "op": "Ping"}]}]}]})",
         R"(bad.json: /objects/0/components/0/onPing/0/object: no object at "b")"},
        {R"({"objects": [{"prefab": "Prefab/Self"}]})",
         R"(Prefab/Self.json: /children/0/prefab: prefab "Prefab/Self" includes itself (Prefab/Self -> Prefab/Self))"},
        {R"({"objects": [{"prefab": "Prefab/Ping"}]})",
         R"(Prefab/Pong.json: /prefab: prefab "Prefab/Ping" includes itself (Prefab/Ping -> Prefab/Pong -> Prefab/Ping))"},
        {R"({"objects": [{"prefab": "Prefab/Gone"}]})",
         R"(bad.json: /objects/0/prefab: no resource "Prefab/Gone" (Prefab/Gone.json))"},
        {R"({"objects": [{"prefab": "../../etc/passwd"}]})",
         R"(bad.json: /objects/0/prefab: "../../etc/passwd" is not a resource path such as "Prefab/Name")"},
        {R"({"objects": [{"prefab": "Prefab/Broken"}]})",
         "Prefab/Broken.json: /: malformed JSON: parse error at line 1, column 2: syntax error while parsing object "
         "key - unexpected end of input; expected string literal"},
        {R"({"objects": [{"prefab": "Prefab/Leaf", "overrides": [{"path": "Nope", "active": false}]}]})",
         R"(bad.json: /objects/0/overrides/0/path: prefab "Prefab/Leaf" has no object at "Nope")"},
        {R"({"objects": [{"prefab": "Prefab/Leaf", "overrides": [{"path": ".", "components": [{"class": "SfWatcher"}]}]}]})",
         R"(bad.json: /objects/0/overrides/0/components/0/class: object "." of prefab "Prefab/Leaf" has no SfWatcher)"},
        {R"({"objects": [{"name": "a", "components": [{"class": "SfGrumpy", "mood": 1}]}]})",
         "bad.json: /objects/0/components/0/mood: cannot be read: boom"},
        {deepJson.c_str(), "bad.json: /: nested deeper than 200 levels"},
        {deepObjects.c_str(), nullptr},
    };
    // Self includes itself directly, Ping and Pong do so through each other, and Leaf is sound so
    // that faults in the overrides can be tested. Prefab/Gone is left out of the map on purpose.
    std::map<std::string, std::string> prefabs = {
        {"Prefab/Self", R"({"name": "s", "children": [{"prefab": "Prefab/Self"}]})"},
        {"Prefab/Ping", R"({"prefab": "Prefab/Pong"})"},
        {"Prefab/Pong", R"({"prefab": "Prefab/Ping"})"},
        {"Prefab/Broken", "{"},
        {"Prefab/Leaf", R"({"name": "leaf", "components": [{"class": "SfProbe"}]})"},
    };
    PrefabSource source = [&](const std::string& path) {
        auto it = prefabs.find(path);
        // This wording is not what the scene's author sees: the case for Prefab/Gone expects 'no
        // resource "Prefab/Gone"' at the place in bad.json that named it.
        if (it == prefabs.end()) throw DataError(path + ".json", "/", "no such file");
        return std::make_shared<const JsonFile>(parseJson(it->second, path + ".json"));
    };
    // Gives the engine one root that no case made. The count of 1 after each failure then shows
    // both that the failed build was cleared away and that it took nothing else with it.
    engine().createObject("Existing");
    for (const BadScene& bad : cases) {
        const std::string expected =
            bad.message ? bad.message : "bad.json: " + deepPath + ": objects nested deeper than 64 levels";
        try {
            auto file = std::make_shared<const JsonFile>(parseJson(bad.text, "bad.json"));
            // Parsing and building share one try block because the cases fail in either step, and
            // both report through DataError.
            buildSceneNow(engine(), file, source);
            ADD_FAILURE() << "accepted: " << bad.text;
        } catch (const DataError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        // Whatever was built before the fault is gone again.
        ASSERT_EQ(engine().roots().size(), 1u) << bad.text;
    }
    EXPECT_TRUE(hookCounts().empty());  // nothing half-built ever ran a hook
}

TEST_F(SceneTest, ABadSceneKeepsTheCurrentOneAndSaysWhy) {
    // Gives the failures something to lose: each refused load below must leave this scene and its
    // name as they are.
    ASSERT_TRUE(scenes().open("Second"));
    EXPECT_FALSE(scenes().loadScene("Nope"));
    EXPECT_FALSE(scenes().loadScene("../secret"));
    scenes().setLoadFrames(1);
    auto load = scenes().loadSceneAsync("Nope");
    step(3);
    // A failed load counts as done as well, so code that waits for isDone() does not wait forever;
    // failed() has to be asked separately.
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(load->failed());
    EXPECT_EQ(load->error(), "assets/scenes/Nope.json: /: no such file");
    EXPECT_TRUE(logged("Scene \"Nope\" could not be loaded: assets/scenes/Nope.json: /: no such file"));
    EXPECT_TRUE(
        logged("Scene \"../secret\" could not be loaded: <scenes>: /: \"../secret\" is not a scene name "
               "(letters, digits, ' ', '_' and '-')"));
    // A NUL byte in a name is written out in the message, which would otherwise end there.
    using namespace std::string_literals;
    // The s suffix makes a string of the full length, where a plain literal would end at "Sec". In
    // the log line expected next, the name after "Scene" keeps the raw NUL, and only the error
    // text spells it out as a backslash and a zero.
    EXPECT_FALSE(scenes().loadScene("Sec\0ond"s));
    EXPECT_TRUE(
        logged("Scene \"Sec\0ond\" could not be loaded: <scenes>: /: \"Sec\\0ond\" is not a scene name "
               "(letters, digits, ' ', '_' and '-')"s));
    EXPECT_NE(engine().findActiveObject("Menu"), nullptr);
    EXPECT_EQ(scenes().activeScene(), "Second");
}

// A scene built ahead (while a window opens) runs no hook and is not found until it is opened; then it is the same
// scene an open from scratch makes, with each hook run once. One prepared under another name goes when a different
// scene opens, and one that failed to build fails its open too, with its message logged once.
TEST_F(SceneTest, APreparedSceneWaitsUnseenUntilItIsOpened) {
    ASSERT_TRUE(scenes().open("Second"));
    ASSERT_TRUE(scenes().prepare("Basic"));
    ASSERT_FALSE(scenes().preparedRoots().empty());
    EXPECT_EQ(engine().findActiveObject("Canvas"), nullptr);
    EXPECT_FALSE(scenes().preparedRoots().front()->live());
    EXPECT_EQ(hooks("Player created"), 0);
    EXPECT_EQ(scenes().activeScene(), "Second");
    // Frames go by while the scene waits, since a hook or an update could otherwise be merely late
    // instead of held back.
    step(2);
    EXPECT_NE(engine().findActiveObject("Menu"), nullptr);
    EXPECT_EQ(hooks("Player created"), 0);

    ASSERT_TRUE(scenes().open("Basic"));
    EXPECT_EQ(scenes().activeScene(), "Basic");
    EXPECT_TRUE(scenes().preparedRoots().empty());
    EXPECT_EQ(engine().findActiveObject("Menu"), nullptr);
    ASSERT_NE(probe("Player"), nullptr);
    EXPECT_EQ(hooks("Player created"), 1);
    EXPECT_EQ(hooks("Player shown"), 1);
    // An opened scene has to go with the next load like any other, so nothing from its time of
    // waiting may leave it marked as a survivor.
    EXPECT_FALSE(engine().findByPath("Canvas")->survivesSceneLoads());

    // Prepared, then another scene opened instead: the prepared objects go without a hook.
    ASSERT_TRUE(scenes().prepare("Basic"));
    ASSERT_TRUE(scenes().open("Second"));
    EXPECT_TRUE(scenes().preparedRoots().empty());
    // findByPath also returns inactive objects, as it does for Canvas/Health in the first test, so
    // null here says more than findActiveObject could.
    EXPECT_EQ(engine().findByPath("Canvas"), nullptr);
    EXPECT_EQ(hooks("Player created"), 1);

    EXPECT_FALSE(scenes().prepare("Nope"));
    EXPECT_FALSE(scenes().open("Nope"));
    EXPECT_EQ(loggedCount("Scene \"Nope\" could not be loaded: assets/scenes/Nope.json: /: no such file"), 1u);
    EXPECT_EQ(scenes().activeScene(), "Second");
    EXPECT_NE(engine().findActiveObject("Menu"), nullptr);
}

TEST_F(SceneTest, PrefabInstancesTakeOverridesAndKeepTheirOwnReferences) {
    ASSERT_TRUE(scenes().open("Basic"));
    SceneObject* popup = engine().findByPath("Popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->tag(), "Popup");  // from the prefab
    EXPECT_EQ(popup->transform().localPosition(), glm::vec3(0, 5, 0));
    SfProbe* root = popup->getComponent<SfProbe>();
    SfProbe* label = probe("Popup/Label");
    ASSERT_NE(label, nullptr);
    // The prefab itself holds 4, as the template test below reads from its copy, so 40 can only
    // have come from the scene's overrides.
    EXPECT_EQ(root->number, 40);                                  // overridden
    EXPECT_EQ(root->other.get(), engine().findByPath("Player"));  // the scene's path, from the scene root
    EXPECT_EQ(root->peer.get(), label);                           // the prefab's own path, from its root
    EXPECT_EQ(label->label, "+100");
    EXPECT_FALSE(label->sceneObject().activeSelf());
    EXPECT_EQ(label->other.get(), popup);  // "." is the instance's root
    EXPECT_EQ(probe("Popup/Spark")->number, 5);
    EXPECT_EQ(probe("Popup/Spark")->other.get(), engine().findByPath("Popup/Spark"));  // a prefab inside a prefab
    ASSERT_EQ(popup->transform().childCount(), 3u);
    EXPECT_EQ(popup->transform().child(2)->sceneObject().name(), "Extra");  // added after the prefab's own
    EXPECT_NE(popup->getComponent<SfWatcher>(), nullptr);                   // added to the instance's root
    // The list comes with the prefab, and its call has to land on the label of this very instance.
    root->onPing.invoke();
    EXPECT_EQ(label->pings, 1);
}

TEST_F(SceneTest, TemplateCopiesPointAtThemselvesInsideAndAtTheSceneOutside) {
    ASSERT_TRUE(scenes().open("Basic"));
    SceneObject* tmpl = engine().service<Resources>().load("Prefab/Popup");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(engine().service<Resources>().load("Prefab/Popup"), tmpl);  // loaded once
    EXPECT_FALSE(tmpl->shown());
    EXPECT_EQ(hooks("PopupRoot created"), 0);  // a template runs no hooks
    // The typed form returns the component on the template's own root and not a copy, so the
    // assignment below changes the template.
    SfProbe* fromTemplate = engine().service<Resources>().load<SfProbe>("Prefab/Popup");
    ASSERT_NE(fromTemplate, nullptr);
    fromTemplate->other = engine().findByPath("Player");  // outside the copied tree: kept as it is

    // Copies the whole object tree the component sits in and returns the matching component of the
    // copy. The quaternion takes w first, so this is the identity rotation.
    SfProbe* copy = instantiate(*fromTemplate, glm::vec3(4, 0, 0), glm::quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    SceneObject& c = copy->sceneObject();
    EXPECT_NE(&c, tmpl);
    EXPECT_TRUE(c.shown());
    EXPECT_EQ(c.transform().position(), glm::vec3(4, 0, 0));
    // Template and copy are both roots named PopupRoot and share this key. It was 0 after the
    // template loaded, so the 1 belongs to the copy.
    EXPECT_EQ(hooks("PopupRoot created"), 1);
    EXPECT_EQ(hooks("PopupRoot/Label shown"), 1);
    EXPECT_EQ(copy->number, 4);
    EXPECT_EQ(copy->other.get(), engine().findByPath("Player"));
    SfProbe* label = c.transform().find("Label")->sceneObject().getComponent<SfProbe>();
    EXPECT_EQ(copy->peer.get(), label);  // remapped into the copy
    EXPECT_EQ(label->other.get(), &c);
    EXPECT_EQ(label->label, "text");
    copy->onPing.invoke();
    EXPECT_EQ(label->pings, 1);
    // Together with the check before it, this shows that the copied call list was pointed at the
    // copy's label; a list copied as it stood would have pinged the template's.
    EXPECT_EQ(tmpl->transform().find("Label")->sceneObject().getComponent<SfProbe>()->pings, 0);

    // A copy of a live object, with a child under a new parent.
    SceneObject& again = instantiate(c, engine().findByPath("Canvas"));
    EXPECT_EQ(again.path(), "Canvas/PopupRoot");
    EXPECT_EQ(again.getComponent<SfProbe>()->peer.get(),
              again.transform().find("Label")->sceneObject().getComponent<SfProbe>());

    // The template outlives scene loads; its copies do not.
    scenes().loadScene("Second");
    // loadScene leaves the old scene running until the end of the frame, so one step is needed for
    // the swap. After it, the copies made above are destroyed and copy, c, label and again must
    // not be used any more.
    step();
    EXPECT_EQ(engine().service<Resources>().load("Prefab/Popup"), tmpl);
    std::size_t copies = 0;
    // The template is itself among the engine's roots, so 1 is the right count; 2 would mean that
    // the first copy had outlived its scene.
    for (SceneObject* r : engine().roots()) copies += r->name() == "PopupRoot";
    EXPECT_EQ(copies, 1u);  // the template alone
    EXPECT_EQ(engine().service<Resources>().load("Prefab/Nothing"), nullptr);
    EXPECT_TRUE(
        logged("Resources: cannot load \"Prefab/Nothing\": assets/resources/Prefab/Nothing.json: /: no such file"));
}

TEST_F(SceneTest, AsynchronousLoadShowsProgressAndTakesOverAtTheEndOfTheFrameItIsDone) {
    ASSERT_TRUE(scenes().open("Basic"));
    scenes().setLoadFrames(4);
    // The watcher lives in the scene being replaced and is destroyed with it at the end of the
    // fourth frame. Its records are therefore read after three steps and not touched later.
    auto& watcher = engine().findByPath("Player")->addComponent<SfWatcher>();
    step();  // the watcher's first run
    watcher.load = scenes().loadSceneAsync("Second");
    EXPECT_FALSE(watcher.load->isDone());
    EXPECT_EQ(watcher.load->progress(), 0.0f);
    step(3);
    // With 4 load frames each frame adds a quarter. The first update already sees 0.25 and not 0,
    // so progress moves on before the update pass of the same frame.
    EXPECT_EQ(watcher.progress, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(watcher.done, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(hooks("Menu created"), 0);  // built, but not yet live
    EXPECT_EQ(engine().findActiveObject("Menu"), nullptr);
    step();
    // In its last frame the old scene still ran and saw the load done; at the frame's end the new one took over.
    EXPECT_NE(engine().findActiveObject("Menu"), nullptr);
    EXPECT_EQ(engine().findByPath("Player"), nullptr);
    EXPECT_EQ(hooks("Menu created"), 1);
    EXPECT_EQ(hooks("Player destroyed"), 1);
    EXPECT_EQ(scenes().activeScene(), "Second");
}

TEST_F(SceneTest, TheLastFrameOfAnAsynchronousLoadSeesItDone) {
    ASSERT_TRUE(scenes().open("Basic"));
    scenes().setLoadFrames(2);
    SceneObject& keeper = engine().createObject("Keeper");
    // Lets the watcher live through the swap, so it can also record the frame after it.
    keeper.setSurvivesSceneLoads(true);
    auto& watcher = keeper.addComponent<SfWatcher>();
    step();
    watcher.load = scenes().loadSceneAsync("Second");
    step();
    step();
    step();
    EXPECT_EQ(watcher.progress, (std::vector<float>{0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(watcher.done, (std::vector<bool>{false, true, true}));
    // With 2 load frames, the first shows 0.5 and not done, the second 1.0 and done while the old
    // scene is still there, and the third is the first to find the new scene. Done in the update
    // pass thus means that the swap comes at the end of that frame.
    EXPECT_EQ(watcher.newSceneThere, (std::vector<bool>{false, false, true}));
}

TEST_F(SceneTest, AsynchronousLoadAtItsOwnPaceFinishes) {
    ASSERT_TRUE(scenes().open("Second"));
    // No number of load frames is set here, so progress is only required not to fall and not to
    // pass 1.
    auto load = scenes().loadSceneAsync("Basic");
    float last = 0;
    // The files are read on a worker thread while frames go on: on a loaded machine the load takes any number of
    // frames, so it is given a generous stretch of real time instead.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!load->isDone() && std::chrono::steady_clock::now() < giveUp) {
        step();
        EXPECT_GE(load->progress(), last);
        EXPECT_LE(load->progress(), 1.0f);
        last = load->progress();
    }
    // The loop also ends when time runs out, and this tells the two apart. No further step is
    // needed before looking for Canvas, as the swap belongs to the frame in which the load became
    // done.
    ASSERT_TRUE(load->isDone());
    EXPECT_FALSE(load->failed()) << load->error();
    EXPECT_EQ(load->progress(), 1.0f);
    EXPECT_NE(engine().findActiveObject("Canvas"), nullptr);
    EXPECT_EQ(engine().findActiveObject("Menu"), nullptr);
}

TEST_F(SceneTest, SurvivorsAreKeptAndRunNoHooksAcrossLoads) {
    ASSERT_TRUE(scenes().open("Basic"));
    SceneObject& service = engine().createObject("AdsService");
    // The child is not marked itself; it has to survive because its parent does.
    engine().createObject("Child", &service).addComponent<SfProbe>();
    service.addComponent<SfProbe>();
    service.setSurvivesSceneLoads(true);
    // A copy, not a reference, taken once the probes' first hooks have run. What the loads add
    // would otherwise show up on both sides of the comparison.
    const auto before = hookCounts();

    scenes().setLoadFrames(3);
    // The returned handle is dropped, and the load has to finish all the same.
    scenes().loadSceneAsync("Second");
    step(3);
    EXPECT_EQ(engine().findByPath("Canvas"), nullptr);
    EXPECT_TRUE(scenes().loadScene("Basic"));               // and once more, immediately
    EXPECT_NE(engine().findActiveObject("Menu"), nullptr);  // until the end of the frame
    step();
    EXPECT_EQ(engine().findActiveObject("Menu"), nullptr);
    EXPECT_NE(engine().findActiveObject("Canvas"), nullptr);

    EXPECT_TRUE(service.shown());
    EXPECT_EQ(engine().findByPath("AdsService/Child")->getComponent<SfProbe>()->sceneObject().name(), "Child");
    for (const char* hook : {"created", "shown", "hidden", "destroyed"}) {
        // The snapshot is const and cannot be read with [], so a hook that never ran is looked up
        // with count() and taken as 0.
        EXPECT_EQ(hooks(std::string("AdsService ") + hook),
                  before.count(std::string("AdsService ") + hook) ? before.at(std::string("AdsService ") + hook) : 0)
            << hook;
        EXPECT_EQ(hooks(std::string("AdsService/Child ") + hook),
                  before.count(std::string("AdsService/Child ") + hook)
                      ? before.at(std::string("AdsService/Child ") + hook)
                      : 0)
            << hook;
    }
    // The counterpart to the survivors: an ordinary object of the scene in between is destroyed,
    // and just once.
    EXPECT_EQ(hooks("Menu destroyed"), 1);
}

TEST_F(SceneTest, TheBuildListNamesTheFirstScene) {
    EXPECT_EQ(scenes().buildList(), (std::vector<std::string>{"Basic", "Second"}));
    ASSERT_TRUE(scenes().openFirstScene());
    EXPECT_EQ(scenes().activeScene(), "Basic");
    EXPECT_NE(engine().findActiveObject("Canvas"), nullptr);
}

TEST_F(SceneTest, ANewerLoadReplacesOneUnderWay) {
    ASSERT_TRUE(scenes().open("Basic"));
    scenes().setLoadFrames(3);
    auto first = scenes().loadSceneAsync("Second");
    // One frame of three, so the first load is under way but not finished when the next one is
    // asked for.
    step();
    auto second = scenes().loadSceneAsync("Basic");
    // The replaced load is closed at once, with no frame in between, so whoever waits on it learns
    // of it in the same frame.
    EXPECT_TRUE(first->isDone());
    EXPECT_TRUE(first->failed());
    EXPECT_EQ(first->error(), "replaced by the scene \"Basic\"");
    step(3);
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(engine().findByPath("Menu"), nullptr);  // nothing of the abandoned load is left staged
    // Old and new scene are both "Basic", so finding a Canvas proves little. Exactly one means
    // that the old went and the new came once.
    std::size_t canvases = 0;
    for (SceneObject* r : engine().roots()) canvases += r->name() == "Canvas";
    EXPECT_EQ(canvases, 1u);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

/// Every scene and prefab the game ships is read and built here, so a broken file fails a test, not a player.
TEST(ShippedData, EverySceneAndPrefabFileBuilds) {
    namespace fs = std::filesystem;
    std::vector<fs::path> scenes, prefabs;
    // With an error code, a folder that cannot be opened gives an empty walk instead of an
    // exception, and nothing from it is built.
    std::error_code ec;
    // Scenes lie directly in their folder, so the walk is flat. build.json sits among them without
    // being a scene and is skipped.
    for (const auto& e : fs::directory_iterator(assetPath("scenes"), ec))
        if (e.path().extension() == ".json" && e.path().filename() != "build.json") scenes.push_back(e.path());
    // Prefabs are named by paths such as "Prefab/Popup", so subfolders have to be walked too.
    for (const auto& e : fs::recursive_directory_iterator(assetPath("resources"), ec))
        if (e.path().extension() == ".json") prefabs.push_back(e.path());
    for (const fs::path& p : scenes) {
        // Each file gets an engine of its own, so a path that fails to resolve cannot be met by an
        // object left from another file.
        Engine engine;
        try {
            auto file = std::make_shared<const JsonFile>(readJsonFile(p));
            EXPECT_FALSE(buildSceneNow(engine, file, cachedPrefabSource()).empty()) << p;
        } catch (const DataError& e) {
            // Records the failure without ending the test, so one run names each broken file.
            ADD_FAILURE() << e.what();
        }
    }
    for (const fs::path& p : prefabs) {
        Engine engine;
        try {
            // A prefab document is a single object and not a list under "objects", so it goes
            // through the builder's prefab entry and must yield exactly one root.
            auto b =
                SceneBuilder::prefab(engine, std::make_shared<const JsonFile>(readJsonFile(p)), cachedPrefabSource());
            b->finish();
            EXPECT_EQ(b->release().size(), 1u) << p;
        } catch (const DataError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

}  // namespace
}  // namespace sky
