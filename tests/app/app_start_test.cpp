#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int exitCode = -1;
    std::string err;
};

/// Runs the game binary in an environment of our choosing, with a fresh data folder.
GameRun runGame(std::vector<std::string> args, std::vector<std::string> env) {
    char tmpl[] = "/tmp/skycut-start-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    std::vector<std::string> argv{std::string(SKYCUT_BINARY_DIR) + "/skycut", "--data-dir", (dir / "data").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    env.push_back("ALSOFT_DRIVERS=null");
    env.push_back("HOME=" + dir.string());
    env.push_back("PATH=/usr/bin:/bin");
    // A sanitizer build's settings (the leak and driver suppressions) reach the game too.
    for (const char* keep : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    GameRun r;
    pid_t pid = 0;
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    std::stringstream err;
    err << std::ifstream(dir / "err.txt").rdbuf();
    r.err = err.str();
    fs::remove_all(dir);
    return r;
}

TEST(AppStart, WithoutADisplayItSaysHowToRunAndStops) {
    // No X, no Wayland, no video driver asked for.
    const GameRun r = runGame({"--frames", "1"}, {});
    if (r.exitCode == 0) GTEST_SKIP() << "this machine has console graphics, so there is a display after all";
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("skycut: no display found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--offscreen"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    // One message, not a trail of driver noise.
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

TEST(AppStart, HeadlessRunsAndOffscreenWritesItsPicture) {
    const GameRun headless = runGame({"--headless", "--frames", "5"}, {});
    EXPECT_EQ(headless.exitCode, 0) << headless.err;

    char tmpl[] = "/tmp/skycut-shot-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const std::string shot = (dir / "sky.png").string();
    const GameRun off = runGame({"--offscreen", "--frames", "2", "--size", "320x180", "--screenshot", shot}, {});
    if (off.exitCode == 3) GTEST_SKIP() << "no offscreen GL context here: " << off.err;
    EXPECT_EQ(off.exitCode, 0) << off.err;
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // A folder that is not there is refused with a message, not a crash.
    const GameRun bad =
        runGame({"--offscreen", "--frames", "1", "--size", "320x180", "--screenshot", "/nonexistent/x.png"}, {});
    EXPECT_EQ(bad.exitCode, 1) << bad.err;
    EXPECT_NE(bad.err.find("/nonexistent/x.png: the PNG could not be written"), std::string::npos) << bad.err;
    fs::remove_all(dir);
}

// A start without a window never maps SDL and the libraries it pulls in (the loader names each file it maps); one
// with a window loads the desktop backend for it.
TEST(AppStart, OnlyAWindowLoadsTheDesktopBackend) {
    const GameRun headless = runGame({"--headless", "--scene", "GamePlay", "--frames", "2"}, {"LD_DEBUG=files"});
    EXPECT_EQ(headless.exitCode, 0) << headless.err;
    EXPECT_NE(headless.err.find("libsqlite3"), std::string::npos) << "the loader said nothing:\n" << headless.err;
    EXPECT_EQ(headless.err.find("libSDL2"), std::string::npos) << headless.err;
    EXPECT_EQ(headless.err.find("libskycut_desktop"), std::string::npos) << headless.err;
    EXPECT_EQ(headless.err.find("[error]"), std::string::npos) << headless.err;

    const GameRun off = runGame({"--offscreen", "--frames", "1", "--size", "320x180"}, {"LD_DEBUG=files"});
    if (off.exitCode == 3) GTEST_SKIP() << "no offscreen GL context here: " << off.err;
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_NE(off.err.find("libskycut_desktop"), std::string::npos) << off.err;
}

}  // namespace
