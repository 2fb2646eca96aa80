// A component's look over its values runs once the file that builds it has set them all.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/Describe.h"
#include "platform/data/SceneFile.h"
#include "platform/engine/Engine.h"

namespace sky {

class LcChecked : public Component {
public:
    std::int32_t count = 0;
    static inline std::vector<std::pair<std::string, int>> seen;
    void checkLoaded(const std::string& where) { seen.emplace_back(where, count); }
    static void describe(Describe<LcChecked>& d) {
        d.field("count", &LcChecked::count).loadCheck(&LcChecked::checkLoaded);
    }
};
SKY_COMPONENT(LcChecked);

namespace {

// Once per component, after a prefab's values and the scene's overrides, named by the file that set them last.
TEST(LoadCheckTest, RunsOncePerComponentAfterEveryValueIsSet) {
    LcChecked::seen.clear();
    Engine engine(1);
    auto prefab = std::make_shared<JsonFile>(
        parseJson(R"({"name": "Checked", "components": [{"class": "LcChecked", "count": 2}]})", "Checked.json"));
    auto scene = std::make_shared<JsonFile>(parseJson(R"({"objects": [
        {"name": "A", "components": [{"class": "LcChecked", "count": 1}]},
        {"prefab": "Prefab/Checked", "name": "B",
         "overrides": [{"path": ".", "components": [{"class": "LcChecked", "count": 3}]}]}]})",
                                                      "scene.json"));
    auto roots = buildSceneNow(engine, scene, [&](const std::string&) { return prefab; });
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(LcChecked::seen,
              (std::vector<std::pair<std::string, int>>{{"scene.json: /objects/0/components/0", 1},
                                                        {"scene.json: /objects/1/overrides/0/components/0", 3}}));
}

// Through a prefab inside a prefab and two overrides of one component, the check still runs once, after the
// last of them, and a second copy of the inner prefab gets its own.
TEST(LoadCheckTest, RunsOnceAfterTheLastOfSeveralOverrides) {
    LcChecked::seen.clear();
    Engine engine(1);
    auto inner = std::make_shared<JsonFile>(
        parseJson(R"({"name": "Inner", "components": [{"class": "LcChecked", "count": 1}]})", "Inner.json"));
    auto outer = std::make_shared<JsonFile>(parseJson(R"({"prefab": "Prefab/Inner", "name": "Outer",
        "overrides": [{"path": ".", "components": [{"class": "LcChecked", "count": 2}]}]})",
                                                      "Outer.json"));
    auto scene = std::make_shared<JsonFile>(parseJson(R"({"objects": [
        {"prefab": "Prefab/Outer", "name": "C", "overrides": [
            {"path": ".", "components": [{"class": "LcChecked", "count": 3}]},
            {"path": ".", "components": [{"class": "LcChecked", "count": 4}]}]},
        {"prefab": "Prefab/Inner", "name": "D"}]})",
                                                      "scene.json"));
    auto roots =
        buildSceneNow(engine, scene, [&](const std::string& path) { return path == "Prefab/Inner" ? inner : outer; });
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(LcChecked::seen,
              (std::vector<std::pair<std::string, int>>{{"scene.json: /objects/0/overrides/1/components/0", 4},
                                                        {"Inner.json: /components/0", 1}}));
}

}  // namespace
}  // namespace sky
