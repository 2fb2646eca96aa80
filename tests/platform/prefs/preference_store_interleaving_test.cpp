// The game's writes and the store's own thread, interleaved the way that matters, step by step and the same way
// every run: a burst of writes through the thread's commits (it hands committing back), a wake-up that finds the
// queue handed back, writes while the queue file is emptied and cut, a write while the thread's mark goes to
// disk, a write between the thread keeping room for its mark and writing it. Then the same script is killed at every
// step it takes, and each kill keeps every acknowledged write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/prefs/Lockstep.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "platform/prefs/QueueState.h"
#include "platform/prefs/WriteQueue.h"

namespace sky {
namespace {

namespace fs = std::filesystem;
using Step = PreferenceStore::Step;
using test::Lockstep;
using Values = std::map<std::string, PreferenceStore::Value>;

/// About fifteen pages of log a write, so that the log asks to be copied back after some sixty writes.
constexpr std::size_t kTextBytes = 60000;
/// Writes made while the queue file is being emptied: more than enough to fill the log again meanwhile.
constexpr int kWritesWhileCut = 70;
/// Writes queued while the log is copied back, in the longest stretch: more than the store's thread reads from
/// the queue in one hold of its lock.
constexpr int kWritesWhileCopying = 40;

/// What write `n` saves, in one batch: its number and a long text in one of five keys.
Values writesOf(int n) {
    return {{"Counter", n}, {"Text" + std::to_string(n % 5), std::string(kTextBytes, char('a' + n % 26))}};
}

/// What the store holds after writes 1..last.
Values after(int last) {
    Values v;
    for (int n = 1; n <= last; ++n)
        for (auto& [key, value] : writesOf(n)) v[key] = value;
    return v;
}

/// Plays the script on a store in `dir`. `acked(n)` is told of each write once it has returned saved; `check`
/// of each expectation on the way (the kill test, which only looks at what survives, ignores them).
void playScript(const fs::path& dir, const std::function<void(int)>& acked,
                const std::function<void(bool, const std::string&)>& check, Lockstep& lockstep) {
    const fs::path queue = dir / (std::string(PreferenceStore::kFileName) + WriteQueue::kSuffix);
    PreferenceStore store;
    struct FreeOnExit {
        Lockstep& l;
        ~FreeOnExit() { l.freeRun(); }  // a failed step must not leave the store's thread held as the store closes
    } freeOnExit{lockstep};
    if (!store.open(dir)) throw std::runtime_error("the store did not open");
    int n = 0;
    auto write = [&] {
        ++n;
        {
            PreferenceStore::Batch together(store);
            for (const auto& [key, value] : writesOf(n)) {
                if (const int* i = std::get_if<int>(&value)) {
                    store.setInt(key, *i);
                } else {
                    store.setString(key, std::get<std::string>(value));
                }
            }
        }
        if (!store.saved()) throw std::runtime_error("write " + std::to_string(n) + " was not saved");
        acked(n);
    };
    auto writeAndSee = [&](const std::vector<Step>& want, const std::string& what) {
        const std::size_t from = lockstep.steps().size();
        write();
        check(lockstep.since(from) == want, what);
    };
    auto queueBytes = [&] { return test::readBytes(queue); };

    // Direct commits until the log wants copying back.
    auto waitForCopyBack = [&] {
        for (const int first = n;;) {
            const std::size_t from = lockstep.steps().size();
            write();
            const auto steps = lockstep.since(from);
            if (steps == std::vector<Step>{Step::Committed, Step::AskedForCopyBack}) break;
            check(steps == std::vector<Step>{Step::Committed}, "write " + std::to_string(n) + " is committed at once");
            if (n > first + 200) throw std::runtime_error("the log never asked to be copied back");
        }
    };

    check(lockstep.held() == Step::Waiting, "the store's thread waits for work once the store is open");
    waitForCopyBack();

    // A write as the thread wakes (its wake-up comes again later), then one between each of its commits: after
    // three it hands committing back instead of chasing the burst.
    lockstep.runTo(Step::Woken);
    writeAndSee({Step::Queued}, "a write while the thread wakes is queued");
    lockstep.runTo(Step::CopiedBack);
    for (int i = 0; i < 3; ++i) {
        writeAndSee({Step::Queued}, "a write while the thread serves is queued");
        lockstep.runTo(Step::CommittedQueued);
    }
    writeAndSee({Step::Queued}, "a write after three of the thread's commits is queued");
    lockstep.runTo(Step::HandedBack);
    {
        const std::size_t from = lockstep.steps().size();
        lockstep.runTo(Step::Waiting);
        lockstep.runTo(Step::Waiting);
        check(lockstep.since(from) == std::vector<Step>{Step::Waiting, Step::Woken, Step::Waiting},
              "woken again once it handed back, the thread serves nothing");
    }
    writeAndSee({Step::TookBack, Step::QueuedFirst, Step::Committed, Step::Marked},
                "the next write takes back what was queued, into the queue first, then the file, then a mark");
    const auto marked = WriteQueue::parse(queueBytes());
    check(marked.problem.empty() && marked.records.empty() && marked.goodBytes > 0,
          "the queue ends on a mark: nothing in it is newer than the file");

    // Writes while the thread empties the queue file go straight to the file, and the log that fills meanwhile
    // waits for the file to be empty before it is copied back.
    lockstep.runTo(Step::Emptying);
    const std::string beforeCut = queueBytes();
    writeAndSee({Step::Committed}, "a write while the queue is about to be cut is committed at once");
    check(queueBytes() == beforeCut, "nothing is appended to a queue about to be cut");
    lockstep.runTo(Step::Cut);
    check(queueBytes().empty(), "the queue is cut back to nothing");
    for (int i = 0; i < kWritesWhileCut; ++i) writeAndSee({Step::Committed}, "a write after the cut is committed");
    lockstep.runTo(Step::Emptied);
    writeAndSee({Step::Committed, Step::AskedForCopyBack}, "once the queue is empty the full log is copied back");

    // A write while the thread's mark goes to disk is committed by the thread before it empties the file.
    lockstep.runTo(Step::CopiedBack);
    const std::size_t from = lockstep.steps().size();
    write();
    lockstep.runTo(Step::MarkAppended);
    write();
    lockstep.runTo(Step::Emptied);
    const std::vector<Step> markedTwice = {Step::Queued,       Step::TookBatch,    Step::CommittedQueued,
                                           Step::MarkReserved, Step::MarkAppended, Step::Queued,
                                           Step::MarkSynced,   Step::TookBatch,    Step::CommittedQueued,
                                           Step::MarkReserved, Step::MarkAppended, Step::MarkSynced,
                                           Step::Emptying,     Step::Cut,          Step::Emptied};
    check(lockstep.since(from) == markedTwice,
          "a write while the mark is synced is committed before the queue is emptied");
    check(queueBytes().empty(), "the queue is empty again");

    // A long queue (the game wrote all through a slow copy-back) is read a few records at a time and goes into
    // the database in one commit. Then a write between the thread keeping room for its mark and writing it
    // (outside the queue's lock) writes the mark itself, in front of its record: the file never holds a record
    // after a hole, and the thread's own write of the mark later lands on the same bytes.
    waitForCopyBack();
    lockstep.runTo(Step::CopiedBack);
    const std::size_t beforeRace = lockstep.steps().size();
    for (int i = 0; i < kWritesWhileCopying; ++i) write();
    lockstep.runTo(Step::MarkReserved);
    write();
    const std::string raced = queueBytes();
    const auto racedContents = WriteQueue::parse(raced);
    check(racedContents.problem.empty() && racedContents.records.size() == 1 &&
              raced.size() >= WriteQueue::markBytes() &&
              raced.substr(raced.size() - WriteQueue::encode(racedContents.records[0]).size() - WriteQueue::markBytes(),
                           WriteQueue::markBytes()) == WriteQueue::encodeMark(),
          "a write while the mark is only reserved lands after a whole mark");
    lockstep.runTo(Step::MarkAppended);
    check(queueBytes() == raced, "the thread's mark lands on the bytes the write already put there");
    lockstep.runTo(Step::Emptied);
    std::vector<Step> raceSteps(kWritesWhileCopying, Step::Queued);
    raceSteps.insert(raceSteps.end(),
                     {Step::TookBatch, Step::CommittedQueued, Step::MarkReserved, Step::Queued, Step::MarkAppended,
                      Step::MarkSynced, Step::TookBatch, Step::CommittedQueued, Step::MarkReserved, Step::MarkAppended,
                      Step::MarkSynced, Step::Emptying, Step::Cut, Step::Emptied});
    check(lockstep.since(beforeRace) == raceSteps,
          "the long queue goes in in one commit, and the raced write is committed before the queue is emptied");
    check(queueBytes().empty(), "the queue is empty after the raced mark");

    lockstep.freeRun();
    for (int i = 0; i < 3; ++i) write();
    store.close();
    check(!fs::exists(queue), "a store closed with nothing queued leaves no queue");
}

class PreferenceInterleavingTest : public test::PrefsTest {};

TEST_F(PreferenceInterleavingTest, TheScriptedInterleavingsLoseNothingAndTakeTheirSteps) {
    int last = 0;
    {
        Lockstep lockstep;
        playScript(
            dir_.path(), [&](int n) { last = n; }, [](bool ok, const std::string& what) { EXPECT_TRUE(ok) << what; },
            lockstep);
    }
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    const auto held = again.all();
    EXPECT_EQ(Values(held.begin(), held.end()), after(last));
    for (const auto& line : Log::get().since(0)) EXPECT_FALSE(line.error) << line.text;
}

/// Runs the script in a child process that kills itself as it takes step `at` (its place in the run). Returns
/// the last write the child acknowledged; `failure` says why the child did not die at that step.
int killAt(const fs::path& dir, std::size_t at, std::string& failure) {
    int out[2];
    if (pipe(out) != 0) {
        failure = "pipe failed";
        return 0;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(out[0]);
        Log::get().setEcho(false);
        auto say = [&](const std::string& line) {
            const std::string text = line + "\n";
            if (::write(out[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(4);
        };
        try {
            Lockstep lockstep([at](Step, std::size_t i) {
                if (i == at) ::kill(::getpid(), SIGKILL);
            });
            playScript(
                dir, [&](int n) { say("ack " + std::to_string(n)); }, [](bool, const std::string&) {}, lockstep);
        } catch (const std::exception& e) {
            say(std::string("fail ") + e.what());
        }
        _exit(3);
    }
    ::close(out[1]);
    std::string lines;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, std::size_t(got));
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    int last = 0;
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = lines.substr(start, end - start);
        if (line.starts_with("ack ")) {
            last = std::stoi(line.substr(4));
        } else {
            failure += line + "; ";
        }
    }
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
        failure += "the child was not killed (status " + std::to_string(status) + ")";
    return last;
}

TEST_F(PreferenceInterleavingTest, AKillAtAnyStepOfTheScriptKeepsEveryAcknowledgedWrite) {
    std::vector<Step> steps;
    {
        test::TempDir rehearsal;
        Lockstep lockstep;
        playScript(
            rehearsal.path(), [](int) {}, [](bool, const std::string&) {}, lockstep);
        steps = lockstep.steps();
        // The script's last writes race the freed thread's own steps, so a step's place there differs from run
        // to run; they are direct commits like the many scripted ones before.
        steps.resize(lockstep.scriptedSteps());
    }
    ASSERT_GT(steps.size(), 100u);
    int kills = 0;
    for (std::size_t at = 0; at < steps.size(); ++at) {
        // Of a run of the same step (the direct commits) only its first and last are kills worth making.
        if (at > 0 && at + 1 < steps.size() && steps[at - 1] == steps[at] && steps[at + 1] == steps[at]) continue;
        ++kills;
        const std::string where = "killed at step " + std::to_string(at) + " (" + Lockstep::name(steps[at]) + ")";
        test::TempDir dir;
        std::string failure;
        const int acked = killAt(dir.path(), at, failure);
        ASSERT_EQ(failure, "") << where;
        const std::size_t mark = Log::get().size();
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.path())) << where;
        for (const auto& line : Log::get().since(mark)) EXPECT_FALSE(line.error) << where << ": " << line.text;
        const int counter = store.getInt("Counter");
        // Every acknowledged write is there; beyond them at most the one in flight at the kill.
        ASSERT_GE(counter, acked) << where << " lost an acknowledged write";
        ASSERT_LE(counter, acked + 1) << where;
        const auto held = store.all();
        ASSERT_EQ(Values(held.begin(), held.end()), after(counter)) << where;
        store.close();
        test::RawDb raw(dir.path() / PreferenceStore::kFileName);
        ASSERT_EQ(raw.one("PRAGMA integrity_check"), "ok") << where;
    }
    RecordProperty("kills", kills);
    RecordProperty("steps", static_cast<int>(steps.size()));
}

TEST(QueueStateTest, RecordsAfterTheMarkAreLeftBehindOnlyByAMarkAndEveryStateIsLeftSomeWay) {
    using Phase = QueueState::Phase;
    const Phase all[] = {Phase::Direct,        Phase::QueueFirst, Phase::Serving,
                         Phase::ServingQueued, Phase::HandedBack, Phase::Emptying};
    for (Phase from : all) {
        bool leaves = false;
        for (Phase to : all) {
            if (!QueueState::allowed(from, to)) continue;
            leaves = true;
            EXPECT_NE(from, to) << QueueState::name(from);
            // Forgetting records the database lacks would let a replay at the next start miss them, or undo a
            // newer commit: only the two moves that append a mark may do it.
            if (QueueState::unmarked(from) && !QueueState::unmarked(to)) {
                EXPECT_TRUE((from == Phase::QueueFirst && to == Phase::Direct) ||
                            (from == Phase::ServingQueued && to == Phase::Serving))
                    << QueueState::name(from) << " -> " << QueueState::name(to);
            }
            // The store's thread empties the file only when it is marked and nobody appends.
            if (to == Phase::Emptying) {
                EXPECT_TRUE(from == Phase::Direct || from == Phase::Serving) << QueueState::name(from);
            }
            // The main thread reads the state without the lock to know whether a write is its own to commit, so
            // the store's thread moves it only between states in which the main thread commits, or away from one in
            // which the main thread appends (which it does under the lock, and so sees the move).
            if (QueueState::storeMakes(from, to)) {
                const bool appends = from == Phase::Serving || from == Phase::ServingQueued;
                EXPECT_TRUE(appends || (!QueueState::queued(from) && !QueueState::queued(to)))
                    << QueueState::name(from) << " -> " << QueueState::name(to);
            }
        }
        EXPECT_TRUE(leaves) << QueueState::name(from) << " is never left";
    }
}

}  // namespace
}  // namespace sky
