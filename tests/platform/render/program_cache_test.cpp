#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/render/ProgramCache.h"
#include "platform/render/Shader.h"
#include "platform/render/Shaders.h"
#include "support/OffscreenWindow.h"

namespace sky {

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window_ = test::openOffscreenWindow(error, 64, 64);
        if (!window_) GTEST_SKIP() << "no GL context offscreen: " << error;
        dir_ = fs::temp_directory_path() /
               ("skycut_programs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        file_ = dir_ / ProgramCache::kFileName;
        Log::get().clear();
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    /// The mesh and sky programs built through a cache read from the file; the cache's hits.
    int buildBoth(bool& built) {
        ProgramCache cache(file_);
        if (!cache.enabled()) return -1;
        const std::string meshFs = std::string(shaders::kSkyCommon) + shaders::kMeshFragment;
        const std::string skyFs = std::string(shaders::kSkyCommon) + shaders::kSkyFragment;
        Shader mesh, sky;
        built = mesh.build("mesh", shaders::kMeshVertex, meshFs) && sky.build("sky", shaders::kSkyVertex, skyFs);
        // A program from the file is as good as a compiled one: it links and names the same uniforms.
        built = built && mesh.uniform("uViewProj") >= 0 && sky.uniform("uInvViewProj") >= 0;
        cache.save();
        return cache.hits();
    }

    std::string logText() const {
        std::string all;
        for (const auto& l : Log::get().since(0)) all += l.text + "\n";
        return all;
    }

    std::unique_ptr<SdlWindow> window_;
    fs::path dir_, file_;
};

// The first run compiles and keeps its programs; the next one takes them from the file without the compiler,
// and a changed source is compiled again, never served a stale program.
TEST_F(ProgramCacheTest, KeptProgramsServeTheNextRunAndChangedSourcesAreBuiltAgain) {
    bool built = false;
    const int first = buildBoth(built);
    if (first < 0) GTEST_SKIP() << "the driver offers no program binaries";
    EXPECT_TRUE(built);
    EXPECT_EQ(first, 0);
    ASSERT_TRUE(fs::exists(file_));
    EXPECT_EQ(buildBoth(built), 2);
    EXPECT_TRUE(built);

    ProgramCache cache(file_);
    Shader changed;
    EXPECT_TRUE(changed.build("sky", shaders::kSkyVertex,
                              std::string(shaders::kSkyCommon) + shaders::kSkyFragment + "\n// changed\n"));
    EXPECT_EQ(cache.hits(), 0);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(logText().find("programs.bin"), std::string::npos) << logText();
}

// Whatever lies in the file, the game starts: the file is let go with a line naming it and what is wrong, the
// shaders are built from their sources, and the file written after them serves the next run.
TEST_F(ProgramCacheTest, ADamagedOrForeignFileIsLetGoWithALineAndWrittenAnew) {
    bool built = false;
    if (buildBoth(built) < 0) GTEST_SKIP() << "the driver offers no program binaries";
    const std::vector<std::uint8_t> good = readAll(file_);
    std::vector<ProgramCache::Entry> entries;
    std::string error;
    ASSERT_TRUE(ProgramCache::decode(good, ProgramCache::driverName(), entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);

    using Damage = std::function<std::vector<std::uint8_t>()>;
    const struct {
        const char* what;
        Damage bytes;
        const char* says;
    } cases[] = {
        {"empty", [] { return std::vector<std::uint8_t>{}; }, "not a file of kept programs"},
        {"cut short", [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + 40); }, "checksum"},
        {"a flipped byte",
         [&] {
             auto b = good;
             b[b.size() / 2] ^= 0x40;
             return b;
         },
         "checksum does not match"},
        {"another version",
         [&] {
             auto b = good;
             b[8] = 9;
             return b;
         },
         "version 9"},
        {"another driver", [&] { return ProgramCache::encode("some other GPU|9.9", entries); },
         "made by another GL driver"},
        {"too many programs",
         [&] {
             return ProgramCache::encode(ProgramCache::driverName(), std::vector<ProgramCache::Entry>(65, entries[0]));
         },
         "65 programs"},
        {"a program of no bytes",
         [&] {
             auto e = entries;
             e[0].binary.clear();
             return ProgramCache::encode(ProgramCache::driverName(), e);
         },
         "claims 0 bytes"},
        // Sound on disk but not a program this driver takes: refused when loaded, then built and kept again.
        {"a binary the driver refuses",
         [&] {
             auto e = entries;
             for (auto& entry : e)
                 for (auto& byte : entry.binary) byte = 0x5a;
             return ProgramCache::encode(ProgramCache::driverName(), e);
         },
         "the driver refused the kept program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(file_, c.bytes());
        Log::get().clear();
        EXPECT_EQ(buildBoth(built), 0);
        EXPECT_TRUE(built);
        const std::string log = logText();
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_NE(log.find(file_.string()), std::string::npos) << log;
        Log::get().clear();
        EXPECT_EQ(buildBoth(built), 2) << logText();
    }
}

}  // namespace

}  // namespace sky
