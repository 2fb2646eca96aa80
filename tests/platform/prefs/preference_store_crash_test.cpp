#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <sstream>
#include <string>

#include "platform/engine/Log.h"
#include "platform/prefs/CrashSteps.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/PrefsTestSupport.h"

extern char** environ;

namespace sky {
namespace {

namespace fs = std::filesystem;

/// One run of the writer: started on `dir`, killed once it has acknowledged `acksBeforeKill` steps (0: at once,
/// possibly before or while it opens the file). Returns the last step it acknowledged (0 when none) and
/// collects any "fail" line it printed.
int runAndKill(const fs::path& dir, int acksBeforeKill, std::string& failure) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        failure = "pipe failed";
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = SKYCUT_PREFS_CRASH_WRITER;
    const std::string dirArg = dir.string();
    char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(dirArg.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        failure = "cannot start " + program;
        return 0;
    }

    int lastAck = 0;
    int acks = 0;
    std::string pending;
    bool killed = false;
    auto takeLines = [&] {
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            const std::string line = pending.substr(0, nl);
            if (line.starts_with("ack ")) {
                lastAck = std::stoi(line.substr(4));
                ++acks;
            } else {
                failure += line + "\n";
            }
        }
    };
    if (acksBeforeKill == 0) {
        kill(pid, SIGKILL);
        killed = true;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the writer is gone and the pipe is drained
        pending.append(buffer, static_cast<std::size_t>(n));
        takeLines();
        if (!killed && acks >= acksBeforeKill) {
            kill(pid, SIGKILL);  // the writer is somewhere inside its next step
            killed = true;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) && failure.empty())
        failure = "the writer ended on its own, status " + std::to_string(status);
    return lastAck;
}

using State = std::map<std::string, PreferenceStore::Value>;

/// What the file must hold after steps 1..last.
State replay(int last) {
    State state;
    for (int n = 1; n <= last; ++n)
        for (auto& [key, value] : test::crashStepWrites(n)) state[key] = value;
    return state;
}

TEST(PreferenceStoreCrashTest, AKilledWriterLosesNoAcknowledgedWriteAndLeavesASoundFile) {
    Log::get().setEcho(false);
    test::TempDir dir;
    const fs::path file = dir.path() / PreferenceStore::kFileName;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> acksBeforeKill(1, 150);
    // Long enough for the log to be copied back, so that some kills fall while writes go through the queue.
    std::uniform_int_distribution<int> manyAcksBeforeKill(300, 3000);
    std::bernoulli_distribution atOnce(0.1);
    std::bernoulli_distribution longRun(0.3);
    SCOPED_TRACE("seed " + std::to_string(seed));

    constexpr int kKills = 60;
    int acknowledged = 0;  // the highest step any run acknowledged
    int committed = 0;     // the step the file holds
    for (int kill = 1; kill <= kKills; ++kill) {
        const int wait = atOnce(random) ? 0 : longRun(random) ? manyAcksBeforeKill(random) : acksBeforeKill(random);
        std::string failure;
        const int lastAck = runAndKill(dir.path(), wait, failure);
        ASSERT_EQ(failure, "") << "kill " << kill;
        if (lastAck > 0) {
            ASSERT_GT(lastAck, committed) << "kill " << kill << ": the writer went on from an older state";
            acknowledged = lastAck;
        }

        // The game opens the file as it would at its next start: nothing moved aside, no error.
        const std::size_t mark = Log::get().size();
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.path())) << "kill " << kill << ": " << Log::get().since(mark).back().text;
        for (const auto& line : Log::get().since(mark)) ASSERT_FALSE(line.error) << line.text;
        committed = store.getInt("Counter");
        // Every acknowledged step is there; at most the one step in flight at the kill is there beyond it.
        ASSERT_GE(committed, acknowledged) << "kill " << kill << " lost an acknowledged write";
        ASSERT_LE(committed, acknowledged + 1) << "kill " << kill;
        const auto held = store.all();
        const State onDisk(held.begin(), held.end());
        ASSERT_EQ(onDisk, replay(committed))
            << "kill " << kill << ": the file is not the state after step " << committed;
        store.close();

        test::RawDb raw(file);
        ASSERT_EQ(raw.one("PRAGMA integrity_check"), "ok") << "kill " << kill;
        acknowledged = committed;
    }
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(e.path().filename().string().find("unreadable") != std::string::npos) << e.path();
    EXPECT_GT(committed, kKills) << "the writer hardly wrote anything between kills";
    Log::get().setEcho(true);
}

}  // namespace
}  // namespace sky
