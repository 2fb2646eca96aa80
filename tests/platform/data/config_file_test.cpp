/*
 * Writes good and bad configuration files into a folder of its own and reads them back through
 * readConfigFile and NetworkSettings. Both return a problem text, or nothing on success, and a
 * refused file must leave the caller's values as they were.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/ads/NetworkSettings.h"
#include "platform/data/ConfigFile.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("skycut-config-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    fs::path dir_;
};

// Every configuration file is refused the same bounded way: one message naming the file, nothing built from a
// document nested past the limit (a million brackets once crashed the game printing it into an error).
TEST_F(ConfigFileTest, BadFilesGetOneMessageNamingTheFile) {
    // The second row nests 300 objects instead of lists, so the limit must count both kinds. An
    // empty file counts as malformed, not as an empty document.
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } rows[] = {
        {"deep.json", std::string(1000000, '[') + std::string(1000000, ']'), "nested deeper than"},
        {"deep_object.json",
         [] {
             std::string t;
             for (int i = 0; i < 300; ++i) t += "{\"a\":";
             return t + "1" + std::string(300, '}');
         }(),
         "nested deeper than"},
        {"broken.json", "{\"gamePage\": ", "malformed JSON"},
        {"empty.json", "", "malformed JSON"},
    };
    for (const auto& row : rows) {
        const fs::path file = write(row.name, row.text);
        // A marker value: had a refused file been written into `out` even in part, the comparison
        // below would show it.
        nlohmann::json out = "untouched";
        const auto problem = readConfigFile(file, out);
        ASSERT_TRUE(problem) << row.name;
        EXPECT_NE(problem->find(row.name), std::string::npos) << *problem;
        EXPECT_NE(problem->find(row.says), std::string::npos) << *problem;
        EXPECT_EQ(out, "untouched") << row.name;
    }
    nlohmann::json out;
    EXPECT_NE(readConfigFile(dir_ / "missing.json", out)->find("no such file"), std::string::npos);
    // An empty result means success, and only then is `out` filled.
    EXPECT_FALSE(readConfigFile(write("good.json", R"({"seed": 3})"), out));
    EXPECT_EQ(out["seed"], 3);
}

TEST_F(ConfigFileTest, NetworkSettingsRefuseADeepFileAndKeepTheirValues) {
    ads::NetworkSettings s;
    s.seed = 11;
    const auto problem =
        s.loadFile(write("ads_networks.json", std::string(100000, '[') + std::string(100000, ']')).string());
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("nested deeper than"), std::string::npos) << *problem;
    // The seed set before the load is still in force after the refusal.
    EXPECT_EQ(s.seed, 11u);
    // A huge text value in the wrong place is shown cut short.
    const auto big = s.loadJson(nlohmann::json{{"seed", std::string(1 << 20, 'x')}}, "ads_networks.json");
    // The wrong value is a text of 1,048,576 characters, yet the message quoting it must stay
    // under 200.
    ASSERT_TRUE(big);
    EXPECT_LT(big->size(), 200u) << *big;
}

}  // namespace
}  // namespace sky
