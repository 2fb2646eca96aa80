/*
 * Runs the built game as a separate process, feeds it a script of JSON commands and checks the
 * exit code, the answer lines and the error text. Each run gets its files in a throwaway folder,
 * while saved preferences live in a TempDir that can outlast several runs. The last part reads the
 * examples out of the automation page, plays them through the same runner and compares each answer
 * with the one written there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/DriveScript.h"

// POSIX leaves this declaration to the program. Passing it on gives the game the environment the
// tests themselves run in.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// Runs the game binary with a script on standard input; standard output and error land in files.
struct SkycutRun {
    // Stays -1 if the process could not be started. A normal end gives the game's own code, and
    // death by a signal gives 128 plus its number, so signal 11 reads as 139.
    int exitCode = -1;
    std::vector<std::string> out;  ///< lines of standard output
    std::string err;
};

SkycutRun runSkycut(const std::vector<std::string>& args, const std::string& script) {
    char tmpl[] = "/tmp/skycut-drive-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    // The unnamed stream closes at the end of this statement, so the script is fully on disk
    // before the game opens it.
    std::ofstream(dir / "in.txt") << script;
    std::vector<std::string> argv{std::string(SKYCUT_BINARY_DIR) + "/skycut"};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, which must not grow or change until the spawn
    // is done. The null at the end marks the end of the list.
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // Plain files take the output instead of pipes, so the game can write any amount without
    // waiting for a reader.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, (dir / "in.txt").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    SkycutRun r;
    pid_t pid = 0;
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    // Read after waitpid has returned, when the output is complete, and before the folder is
    // deleted.
    std::ifstream out(dir / "out.txt");
    for (std::string l; std::getline(out, l);) r.out.push_back(l);
    std::stringstream err;
    err << std::ifstream(dir / "err.txt").rdbuf();
    r.err = err.str();
    fs::remove_all(dir);
    return r;
}

/// A fresh folder for the preference store, removed at the end of the test.
struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/skycut-drive-data-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

TEST(DriveBinary, AnswersOneJsonLinePerCommandOnStandardOutput) {
    // Nine lines, seven answers: the empty line gets none, and neither does the command after
    // quit. The line that is not JSON still gets an answer, with ok false.
    const std::string script =
        "{\"cmd\":\"time\"}\n"
        "{\"cmd\":\"frames\",\"n\":4}\n"
        "\n"
        "{\"cmd\":\"seconds\",\"s\":1}\n"
        "this is not json\n"
        "{\"cmd\":\"time\",\"id\":42}\n"
        "{\"cmd\":\"prefs-set\",\"key\":\"TotalEarning\",\"value\":700}\n"
        "{\"cmd\":\"quit\"}\n"
        "{\"cmd\":\"frames\",\"n\":1}\n";
    TempDir data;
    const SkycutRun r =
        runSkycut({"--headless", "--drive", "--seed", "9", "--dt", "0.05", "--data-dir", data.path.string()}, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.size(), 7u) << r.err;
    std::vector<json> a;
    for (const auto& l : r.out) a.push_back(json::parse(l));
    EXPECT_EQ(a[0]["frame"], 0);
    EXPECT_EQ(a[0]["dt"], 0.05);
    EXPECT_EQ(a[1]["frames"], 4);
    EXPECT_EQ(a[2]["frames"], 20) << "one second at 0.05 s a frame";
    EXPECT_EQ(a[3]["ok"], false);
    // The failed line moved no time: 4 + 20 = 24 frames, and 24 x 0.05 s = 1.2 s.
    EXPECT_EQ(a[4]["frame"], 24);
    EXPECT_EQ(a[4]["id"], 42);
    EXPECT_NEAR(a[4]["realTime"].get<double>(), 1.2, 1e-9);
    EXPECT_EQ(a[5]["value"], 700);
    EXPECT_EQ(a[6]["quit"], true);

    // What a script saved is there for the next run on the same folder.
    const SkycutRun again =
        runSkycut({"--headless", "--drive", "--data-dir", data.path.string()}, "{\"cmd\":\"prefs\"}\n");
    ASSERT_EQ(again.out.size(), 1u) << again.err;
    EXPECT_EQ(json::parse(again.out[0])["prefs"]["TotalEarning"], 700);
}

TEST(DriveBinary, OffscreenRunTakesAPictureOfTheScene) {
    TempDir data;
    // Kept in the test's own folder, because runSkycut deletes its working folder before it
    // returns.
    const std::string shot = (data.path / "shot.png").string();
    const std::string script =
        "{\"cmd\":\"frames\",\"n\":3}\n"
        "{\"cmd\":\"screenshot\",\"file\":\"" +
        shot +
        "\"}\n"
        "{\"cmd\":\"scene\"}\n"
        "{\"cmd\":\"quit\"}\n";
    const SkycutRun r = runSkycut(
        {"--offscreen", "--drive", "--scene", "RooftopDemo", "--size", "320x180", "--data-dir", data.path.string()},
        script);
    if (r.exitCode == 3) GTEST_SKIP() << "no offscreen GL context here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.size(), 4u) << r.err;
    const json a = json::parse(r.out[1]);
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_EQ(a["width"], 320);
    EXPECT_EQ(a["height"], 180);
    EXPECT_EQ(json::parse(r.out[2])["scene"], "RooftopDemo");
    std::ifstream png(shot, std::ios::binary);
    // A PNG begins with one non-text byte and then the letters PNG, hence the offset of 1. The
    // zeros make a missing file fail the comparison instead of leaving stray bytes in it.
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG") << "a PNG file was written";
}

TEST(DriveBinary, RejectsABadCommandLineBeforeStarting) {
    // In turn: a value out of range, one that is not a number, an empty one and one left out.
    // Empty output shows that the quit in the script was never answered.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--headless", "--drive", "--dt", "-1"},
                                                 std::vector<std::string>{"--headless", "--drive", "--seed", "x"},
                                                 std::vector<std::string>{"--headless", "--drive", "--data-dir", ""},
                                                 std::vector<std::string>{"--headless", "--drive", "--scene"}}) {
        const SkycutRun r = runSkycut(args, "{\"cmd\":\"quit\"}\n");
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("usage: skycut"), std::string::npos) << r.err;
    }
}

}  // namespace

namespace {

/// One command of an example in docs/automation.md and the answer written under it, if any.
struct DocStep {
    int line = 0;
    std::string command;
    std::string expected;  ///< empty: the command must answer "ok": true
};

/// The examples of the automation page: each fenced block holding "> " lines, in the order of the page.
std::vector<std::vector<DocStep>> docExamples(const fs::path& page) {
    // A fence line flips inBlock, and a block is stored when its closing fence is met, so one left
    // open at the end of the page is dropped. Blocks without commands are skipped. If two answer
    // lines follow one command, the later one replaces the earlier.
    std::vector<std::vector<DocStep>> blocks;
    std::ifstream in(page);
    std::string line;
    bool inBlock = false;
    std::vector<DocStep> block;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.rfind("```", 0) == 0) {
            if (inBlock && !block.empty()) blocks.push_back(block);
            block.clear();
            inBlock = !inBlock;
        } else if (inBlock && line.rfind("> ", 0) == 0) {
            block.push_back({n, line.substr(2), ""});
        } else if (inBlock && line.rfind("< ", 0) == 0 && !block.empty()) {
            block.back().expected = line.substr(2);
        }
    }
    return blocks;
}

// Searches the raw text for the quoted word, so it also works on a command that would not parse.
bool takesPictures(const std::vector<DocStep>& block) {
    for (const DocStep& s : block)
        if (s.command.find("\"screenshot\"") != std::string::npos) return true;
    return false;
}

/// Runs the steps as one session of the game binary and reports each answer that is not the one written.
void playExamples(const std::vector<DocStep>& steps, const std::vector<std::string>& args) {
    // All steps share one process, so what an earlier example changed is still in force for the
    // later ones.
    std::string script;
    for (const DocStep& s : steps) script += s.command + "\n";
    TempDir data;
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--data-dir", data.path.string()});
    const SkycutRun r = runSkycut(all, script);
    // Skipping, like a failed ASSERT, returns from this function alone; the caller's loop goes on
    // to its next block.
    if (r.exitCode == 3) GTEST_SKIP() << "no offscreen GL context here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.size(), steps.size()) << "one answer for each command";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // With exceptions turned off, bad JSON gives a discarded value, so the failure can name
        // the line of the page.
        const json got = json::parse(r.out[i], nullptr, false);
        const json want =
            steps[i].expected.empty() ? json{{"ok", true}} : json::parse(steps[i].expected, nullptr, false);
        ASSERT_FALSE(want.is_discarded()) << "docs/automation.md:" << steps[i].line << ": the answer is not JSON";
        EXPECT_TRUE(sky::test::answerMatches(got, want))
            << "docs/automation.md:" << steps[i].line << ": " << steps[i].command << "\n  written " << want.dump()
            << "\n  got     " << r.out[i];
    }
}

}  // namespace

TEST(DriveBinary, EveryExampleOfTheAutomationPageRunsAsWritten) {
    const auto blocks = docExamples(fs::path(SKYCUT_TEST_DIR) / ".." / "docs" / "automation.md");
    // An unreadable page gives no blocks at all, and without this check the test would then pass
    // having run nothing.
    ASSERT_GT(blocks.size(), 10u);
    std::vector<DocStep> session;
    std::vector<std::vector<DocStep>> pictures;
    for (const auto& b : blocks) {
        if (takesPictures(b))
            pictures.push_back(b);  // drawn in an offscreen session of its own
        else
            session.insert(session.end(), b.begin(), b.end());
    }
    playExamples(session, {"--headless", "--drive", "--scene", "combat_sandbox"});
    for (const auto& p : pictures) playExamples(p, {"--offscreen", "--drive", "--scene", "combat_sandbox"});
}
