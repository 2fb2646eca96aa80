// The game's own scene files, damaged as a failing disk, a careless editor or a hostile hand would damage them.
// Each damaged file is refused with one message that names the file and the place in it, or, where the damage
// is harmless, it loads and the game plays on for a while. Nothing crashes or hangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/data/AssetPath.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"

namespace sky {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Reads in binary, so that the bytes come through unchanged. A file that cannot be opened gives an
// empty text, which the test checks for.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The pointer of the first member, in file order, for which `pick(key, value)` holds; empty when none does.
std::string firstWhere(const json& v, const std::function<bool(const std::string&, const json&)>& pick,
                       const std::string& at = "") {
    // Goes depth first and offers each member to `pick` before looking inside it, so an outer
    // match wins over one within. nlohmann::json keeps an object's members sorted by name:
    // "components" is searched before "name". An empty result can mean "none", because a match
    // always has at least one step in its pointer.
    if (v.is_object()) {
        for (const auto& [key, member] : v.items()) {
            if (pick(key, member)) return at + "/" + key;
            if (std::string found = firstWhere(member, pick, at + "/" + key); !found.empty()) return found;
        }
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (pick(std::to_string(i), v[i])) return at + "/" + std::to_string(i);
            if (std::string found = firstWhere(v[i], pick, at + "/" + std::to_string(i)); !found.empty()) return found;
        }
    }
    return {};
}

/// A designer's field of a component: a member of an object that has a "class", other than the class itself.
bool componentField(const std::string& key) {
    return key != "class" && key != "enabled" && key[0] != '_';
}
// Looks at the key and the value, not at the object around them. A list index such as "0" passes
// as a key too, so the number found may be one element of a vector.
std::function<bool(const std::string&, const json&)> fieldWhere(std::function<bool(const json&)> kind) {
    return [kind](const std::string& key, const json& v) { return componentField(key) && kind(v); };
}

/// One way of damaging one scene. `damage` changes the parsed file and returns the pointer it damaged (the
/// place a refusal must name, or a place inside it); `text`, when set, damages the file's bytes instead.
struct Damage {
    // One of `damage` and `text` is set and the other is null; the test takes `text` when it is
    // there.
    const char* scene;
    const char* what;
    std::function<std::string(json&)> damage;
    std::function<std::string(const std::string&)> text;
    bool refused;  ///< false: the damage is harmless and the scene loads and plays
};

/// Replaces the value at the first member `pick` finds (a component's field unless said otherwise).
Damage at(const char* scene, const char* what, std::function<bool(const std::string&, const json&)> pick,
          std::function<void(json&)> change, bool refused = true) {
    // The lambda keeps its own copies of `pick` and `change`, since it runs long after this call,
    // when the table is worked through.
    return {scene, what,
            [pick, change](json& doc) {
                const std::string p = firstWhere(doc["objects"], pick);
                // The document then stays whole and loads, so a case that expects a refusal fails
                // instead of passing for no reason.
                if (p.empty()) return std::string("(nothing to damage)");
                change(doc["objects"][json::json_pointer(p)]);
                // The search began below "objects", so that step is put back in front:
                // "/0/components/1/volume" becomes "/objects/0/components/1/volume".
                return "/objects" + p;
            },
            nullptr, refused};
}
// Damage to the bytes has no JSON pointer, so the test keeps "/" as its place, which a refusal at
// any pointer satisfies.
Damage inText(const char* scene, const char* what, std::function<std::string(const std::string&)> text) {
    return {scene, what, nullptr, std::move(text), true};
}

bool isNumber(const json& v) {
    return v.is_number();
}
bool isBool(const json& v) {
    return v.is_boolean();
}
// Takes any text with a slash in it for a reference, whether it names an object or a file.
bool isPath(const json& v) {
    return v.is_string() && v.get<std::string>().find('/') != std::string::npos;
}
bool isVector(const json& v) {
    return v.is_array() && v.size() == 3 && v[0].is_number();
}
bool key(const std::string& k, const std::string& want) {
    return k == want;
}
std::function<bool(const std::string&, const json&)> named(std::string want) {
    return [want](const std::string& k, const json&) { return k == want; };
}

// nested(2, 1) is [[1]]. json::array says outright that a list is meant, where bare braces leave
// the library to choose.
json nested(int depth, json inner) {
    for (int i = 0; i < depth; ++i) inner = json::array({inner});
    return inner;
}
// Each round wraps the object so far as the only child of a new one, so a depth of 70 gives 71
// objects in one line, with "leaf" innermost.
json nestedObjects(int depth) {
    json o = {{"name", "leaf"}};
    for (int i = 0; i < depth; ++i) o = {{"name", "n" + std::to_string(i)}, {"children", json::array({o})}};
    return o;
}

class DamagedSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The refusals are expected and many, so they go to the log without being echoed; TearDown
        // turns the echo on again for other tests.
        Log::get().setEcho(false);
        dir_ = fs::temp_directory_path() / ("skycut_damaged_scenes-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override {
        Log::get().setEcho(true);
        // With an error code given, a folder that cannot be removed does not throw out of the
        // clean-up.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    /// Opens `text` as the scene `name` in a fresh game and plays two seconds of it. Empty when it loaded;
    /// otherwise the reason the log gave.
    std::string play(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / (name + ".json"), std::ios::binary | std::ios::trunc) << text;
        Log::get().clear();
        // A new engine for each scene, so nothing carries over in memory from a damaged one to the
        // next. The fixed seed lets a failure be repeated.
        auto engine = std::make_unique<Engine>(1234);
        // Preferences are kept in the test's own folder, away from those of an installed game.
        engine->service<PreferenceStore>().open(dir_ / "data");
        engine->installService<Audio>(std::make_unique<Audio>(AudioOptions{false, ""}));
        SceneManager& scenes = engine->service<SceneManager>();
        scenes.setSceneFolder(dir_);
        const std::string refusal = "Scene \"" + name + "\" could not be loaded: ";
        if (!scenes.open(name)) {
            // Other lines may be in the log, so the reason is taken from the one that starts with
            // the refusal for this scene, with that opening cut off.
            for (const auto& line : Log::get().since(0))
                if (line.text.rfind(refusal, 0) == 0) return line.text.substr(refusal.size());
            // This text holds no ": /", so the test reports such a refusal as one that names no
            // place.
            return "(refused without saying why)";
        }
        // 120 frames of 1/60 second are the two seconds. They bring out damage that loading lets
        // by and that shows only once components run.
        for (int i = 0; i < 120; ++i) engine->frame(1.0 / 60.0);
        return {};
    }

    fs::path dir_;
};

TEST_F(DamagedSceneTest, EachDamageIsRefusedNamingFileAndPlaceOrIsHarmless) {
    // Cuts by bytes, wherever that falls, which leaves the outermost brace unclosed.
    const auto half = [](const std::string& t) { return t.substr(0, t.size() / 2); };
    const std::vector<Damage> damages = {
        // Cut short, or bytes a file system or a transfer could leave.
        inText("Splash", "cut in half", half),
        inText("MainMenu", "cut in half", half),
        inText("GamePlay", "cut in half", half),
        inText("AdsTest", "cut in half", half),
        inText("combat_sandbox", "cut in half", half),
        inText("RooftopDemo", "cut in half", half),
        inText("Empty", "cut in half", half),
        inText("GamePlay", "its last byte gone", [](const std::string& t) { return t.substr(0, t.rfind('}')); }),
        inText("MainMenu", "empty", [](const std::string&) { return std::string(); }),
        inText("Splash", "zero bytes in the middle",
               [](const std::string& t) {
                   // The count is given to the constructor because a literal would end at its
                   // first zero byte.
                   return t.substr(0, t.size() / 2) + std::string(64, '\0') + t.substr(t.size() / 2);
               }),
        inText("AdsTest", "a byte that is not UTF-8 inside a name",
               [](const std::string& t) {
                   std::string s = t;
                   // The 9 is the length of the text searched for, so the byte lands just inside
                   // the opening quote. 0xFF occurs nowhere in valid UTF-8.
                   s.insert(s.find("\"name\": \"") + 9, "\xff");
                   return s;
               }),
        inText("combat_sandbox", "a number too large for a double",
               [](const std::string& t) {
                   std::string s = t;
                   // The 10 steps over the text searched for. The new digits run into the old
                   // number: a volume of 1 becomes 1e9991, still far beyond the largest double of
                   // about 1.8e308.
                   const std::size_t p = s.find("\"volume\": ");
                   return s.insert(p + 10, "1e999");
               }),
        inText("RooftopDemo", "a comma after the last object",
               [](const std::string& t) { return t.substr(0, t.rfind(']')) + ",]}"; }),
        // Members of the wrong type.
        {"Splash", "objects is a number",
         [](json& d) {
             d["objects"] = 5;
             return std::string("/objects");
         },
         nullptr, true},
        at(
            "MainMenu", "an object is a text", [](const std::string& k, const json&) { return k == "0"; },
            [](json& v) { v = "Main Camera"; }),
        at(
            "GamePlay", "a name is a number", [](const std::string& k, const json&) { return key(k, "name"); },
            [](json& v) { v = 17; }),
        at(
            "AdsTest", "components is an object",
            [](const std::string& k, const json&) { return key(k, "components"); },
            [](json& v) { v = json::object(); }),
        at(
            "combat_sandbox", "a class is a list", [](const std::string& k, const json&) { return key(k, "class"); },
            [](json& v) { v = json::array({"Camera"}); }),
        at("GamePlay", "a number field is a text", fieldWhere(isNumber), [](json& v) { v = "fast"; }),
        at("MainMenu", "a number field is a list", fieldWhere(isNumber),
           [](json& v) {
               v = json::array({1, 2});
           }),
        at("Splash", "a true-or-false field is a number", fieldWhere(isBool), [](json& v) { v = 3; }),
        at("RooftopDemo", "a vector is two numbers", fieldWhere(isVector),
           [](json& v) {
               v = json::array({1, 2});
           }),
        at("combat_sandbox", "a reference is a number", fieldWhere(isPath), [](json& v) { v = 12; }),
        at(
            "GamePlay", "a transform's position is a text",
            [](const std::string& k, const json& v) { return k == "position" && v.is_array(); },
            [](json& v) { v = "up there"; }),
        at(
            "MainMenu", "active is a text", [](const std::string& k, const json&) { return key(k, "active"); },
            [](json& v) { v = "yes"; }),
        at("MainMenu", "children is a text", named("children"), [](json& v) { v = "none"; }),
        at("GamePlay", "an override's path is a number", named("overrides"), [](json& v) { v[0]["path"] = 3; }),
        at("Splash", "a prefab named by a number", named("prefab"), [](json& v) { v = 42; }),
        // Members missing.
        {"GamePlay", "no objects",
         [](json& d) {
             // With the member gone there is no pointer to it, so "/" is returned and a refusal
             // may name any place.
             d.erase("objects");
             return std::string("/");
         },
         nullptr, true},
        at(
            "AdsTest", "a component without its class",
            [](const std::string& k, const json&) { return key(k, "components"); },
            [](json& v) { v[0].erase("class"); }),
        at(
            "combat_sandbox", "an object without its name",
            [](const std::string& k, const json& v) { return k == "4" && v.is_object() && v.contains("name"); },
            [](json& v) { v.erase("name"); }),
        at(
            "Splash", "a component without its fields",
            [](const std::string& k, const json&) { return key(k, "components"); },
            [](json& v) {
                // Builds the component anew from its class alone. Fields left out are no error, so
                // the scene must load.
                v[0] = {{"class", v[0]["class"]}};
            },
            false),
        at(
            "GamePlay", "an object without its components",
            [](const std::string& k, const json&) { return key(k, "components"); }, [](json& v) { v = json::array(); },
            false),
        // Far too much.
        {"Empty", "250,000 objects",
         [](json& d) {
             // The limit concerns the whole file and not one object, so any place will do. Each
             // object is valid by itself and has its own name, which leaves the number of them as
             // the only thing to refuse.
             json many = json::array();
             for (int i = 0; i < 250000; ++i) many.push_back({{"name", "o" + std::to_string(i)}});
             d["objects"] = many;
             return std::string("/");
         },
         nullptr, true},
        at("combat_sandbox", "a number field is a million numbers", fieldWhere(isNumber),
           [](json& v) {
               v = json::array();
               for (int i = 0; i < 1000000; ++i) v.push_back(i);
           }),
        at("RooftopDemo", "a vector of a million numbers", fieldWhere(isVector),
           [](json& v) {
               // Adds to the three numbers already there, so the list starts out as a proper
               // vector and only its length, 1,000,003, is wrong.
               for (int i = 0; i < 1000000; ++i) v.push_back(1.0);
           }),
        at(
            "AdsTest", "a text of four megabytes",
            [](const std::string& k, const json& v) { return k == "name" && v.is_string(); },
            [](json& v) { v = std::string(4u << 20, 'k'); }, false),
        // References to nothing.
        at("combat_sandbox", "a reference to no object", fieldWhere(isPath), [](json& v) { v = "No/Such/Object"; }),
        at(
            "MainMenu", "a prefab that does not exist",
            [](const std::string& k, const json&) { return key(k, "prefab"); },
            [](json& v) { v = "Prefab/NoSuchPrefab"; }),
        at(
            "GamePlay", "a prefab outside the resources",
            [](const std::string& k, const json&) { return key(k, "prefab"); },
            [](json& v) { v = "../../../etc/passwd"; }),
        at(
            "GamePlay", "an override of no object",
            [](const std::string& k, const json&) { return key(k, "overrides"); },
            [](json& v) {
                // The inner braces hold pairs of a name and a value, which the library reads as
                // one object; json::array around them keeps it a list with a single override.
                v = json::array({{{"path", "Nothing/Here"}, {"active", false}}});
            }),
        at(
            "Splash", "an unknown component class", [](const std::string& k, const json&) { return key(k, "class"); },
            [](json& v) { v = "NoSuchComponent"; }),
        at(
            "GamePlay", "a call to an operation that does not exist",
            [](const std::string& k, const json&) { return key(k, "op"); }, [](json& v) { v = "NoSuchOperation"; }),
        at(
            "combat_sandbox", "a sound file that does not exist",
            [](const std::string& k, const json& v) {
                // The first ".wav" text in a component is replaced by a path of the right form, so
                // only the missing file is left to complain about.
                return componentField(k) && v.is_string() && v.get<std::string>().find(".wav") != std::string::npos;
            },
            [](json& v) { v = "sounds/no_such_sound.wav"; }),
        // Nested far too deep.
        at(
            "Empty", "objects nested 70 deep", [](const std::string& k, const json&) { return k == "0"; },
            [](json& v) { v = nestedObjects(70); }),
        at("combat_sandbox", "a field nested 300 lists deep", fieldWhere(isNumber),
           [](json& v) { v = nested(300, 1); }),
        at("RooftopDemo", "a field nested 150 lists deep", fieldWhere(isNumber), [](json& v) { v = nested(150, 1); }),
        // Numbers no field can hold.
        at("GamePlay", "a float field of 1e300", fieldWhere(isNumber), [](json& v) { v = 1e300; }),
        at("MainMenu", "a price of 1e20", named("Kite2Price"), [](json& v) { v = 1e20; }),
        at("MainMenu", "a price of 2.5", named("Kite3Price"), [](json& v) { v = 2.5; }),
        at("Splash", "a city 1e9 high", named("maxHeight"), [](json& v) { v = 1e9; }),
        at(
            "Splash", "a position of -3.4e39",
            [](const std::string& k, const json& v) { return k == "position" && v.is_array(); },
            [](json& v) { v[0] = -3.4e39; }),
        at("GamePlay", "a seed of -2147483649", named("seed"), [](json& v) { v = -2147483649LL; }),
        at(
            "RooftopDemo", "a float field of 1e-300 (reads as 0)", fieldWhere(isNumber), [](json& v) { v = 1e-300; },
            false),
        at(
            "AdsTest", "a layer of 99", [](const std::string& k, const json&) { return k == "0"; },
            [](json& v) { v["layer"] = 99; }),
    };
    // Guards against rows being lost from the table without anyone noticing.
    ASSERT_GE(damages.size(), 50u);
    const auto shipped = assetPath("scenes");
    int refused = 0, harmless = 0;
    for (const Damage& d : damages) {
        // Read afresh for each case, so one damage is never laid on top of another. An empty text
        // would mean the scene was not found.
        const std::string original = readText(shipped / (std::string(d.scene) + ".json"));
        ASSERT_FALSE(original.empty()) << d.scene;
        std::string text, place = "/";
        if (d.text) {
            text = d.text(original);
        } else {
            json doc = json::parse(original);
            place = d.damage(doc);
            // Writes the document out again, so layout may differ from the shipped file while the
            // content does not, apart from the damage. dump() throws on text that is not UTF-8,
            // which is why that case works on the bytes.
            text = doc.dump(1);
        }
        const std::string said = play(d.scene, text);
        const std::string label = std::string(d.scene) + ": " + d.what + " (at " + place + ")";
        if (!d.refused) {
            EXPECT_EQ(said, "") << label;
            ++harmless;
            continue;
        }
        if (said.empty()) {
            // Noted without ending the test, so one run shows every damage that slips through.
            ADD_FAILURE() << label << ": loaded";
            continue;
        }
        ++refused;
        // "FILE: /json/pointer: what is wrong", the file the damaged one (or a prefab it names), the place the
        // damage or a place inside or around it.
        const std::string file = (dir_ / (std::string(d.scene) + ".json")).generic_string();
        // Splits the message at its first ": /". From "x/Splash.json: /objects/0/name: expected a
        // text" come the file "x/Splash.json", the rest from "/objects" on, and the place
        // "/objects/0/name".
        const std::size_t pathAt = said.find(": /");
        if (pathAt == std::string::npos) {
            ADD_FAILURE() << label << ": no place named -> " << said;
            continue;
        }
        const std::string named = said.substr(0, pathAt);
        // Skips the colon and the blank but keeps the slash, which belongs to the pointer.
        const std::string rest = said.substr(pathAt + 2);
        const std::string where = rest.substr(0, rest.find(": "));
        // A bad override or prefab name may be reported from the prefab's file instead of the
        // scene's, so either is accepted.
        EXPECT_TRUE(named == file || named.find("Prefab/") != std::string::npos) << label << " -> " << said;
        // One place must be the beginning of the other. For damage at "/objects/0/name", both
        // "/objects/0" and "/objects/0/name/1" pass, while "/objects/3" does not.
        EXPECT_TRUE(where.rfind(place, 0) == 0 || place.rfind(where, 0) == 0) << label << " -> " << said;
        // The 2 is for the ": " after the pointer; something must follow it. With no such
        // separator `where` is all of `rest`, and the check fails.
        EXPECT_GT(rest.size(), where.size() + 2) << label << ": says what is wrong -> " << said;
    }
    // Puts both counts into the test report, where a shift between refused and harmless cases can
    // be seen.
    RecordProperty("refused", refused);
    RecordProperty("harmless", harmless);
}

}  // namespace
}  // namespace sky
