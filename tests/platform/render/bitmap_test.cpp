#include "platform/render/Bitmap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/Log.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// A name with a NUL passes a check of its last four letters but names a shorter path at the system call: a
// screenshot asked for as "prefs.sqlite\0.png" would write over the save file.
TEST(BitmapTest, APictureNameWithControlCharactersWritesNothing) {
    const fs::path dir = fs::temp_directory_path() / ("skycut-bitmap-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path victim = dir / "prefs.sqlite";
    { std::ofstream(victim) << "saved progress"; }
    Bitmap picture(4, 4);
    for (const std::string& name : {victim.string() + std::string(1, '\0') + ".png", victim.string() + "\n.png",
                                    (dir / "shot\x1b.png").string()}) {
        const std::size_t from = Log::get().size();
        EXPECT_FALSE(picture.writePng(name));
        bool said = false;
        for (const LogLine& l : Log::get().since(from))
            said = said || (l.error && l.text.find("control characters") != std::string::npos);
        EXPECT_TRUE(said);
    }
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "saved progress");
    EXPECT_FALSE(fs::exists(dir / "shot\x1b.png"));
    EXPECT_TRUE(picture.writePng((dir / "shot.png").string()));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sky
