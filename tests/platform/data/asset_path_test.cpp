#include <gtest/gtest.h>

#include <string>

#include "platform/data/AssetPath.h"

namespace sky {
namespace {

/// Sets the assets folder for a test and puts the game's own back after it.
class AssetRootFixture : public ::testing::Test {
protected:
    void TearDown() override { setAssetRoot(saved_); }

private:
    std::filesystem::path saved_ = assetRoot();
};

// Messages name files as the project does: under the assets folder by "assets/" and their steps in normal form,
// anything else as it was given.
TEST_F(AssetRootFixture, FilesAreNamedFromTheAssetsFolder) {
    struct Case {
        const char* root;
        const char* file;
        const char* shown;
    };
    const Case cases[] = {
        {"/data/game/assets", "/data/game/assets/scenes/A.json", "assets/scenes/A.json"},
        {"/data/game/assets", "/data/game/assets/./scenes/A.json", "assets/scenes/A.json"},
        {"/data/game/assets", "/data/game/assets//c.json", "assets/c.json"},
        {"/data/game/assets", "/data/game/assets/../assets/b.json", "assets/b.json"},
        {"/data/game/assets", "/data/game/assets/e/../../f.json", "/data/game/assets/e/../../f.json"},
        {"/data/game/assets", "/data/game/assetsX/b.json", "/data/game/assetsX/b.json"},
        {"/data/game/assets", "/elsewhere/d.json", "/elsewhere/d.json"},
        {"/data/game/assets", "/data/game/assets", "assets/."},
        {"/data/game/./assets", "/data/game/assets/g.json", "assets/g.json"},
        {"/data/game/assets/", "/data/game/assets/h.json", "assets/h.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.file);
        setAssetRoot(c.root);
        EXPECT_EQ(displayPath(c.file), c.shown);
    }
}

}  // namespace
}  // namespace sky
