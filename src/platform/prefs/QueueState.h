#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

namespace sky {

/// Who commits the preference store's writes while it keeps a queue file, and whether that file holds records
/// after its last mark. The main thread and the store's own thread move it on, each move under the queue's mutex;
/// every allowed move is in allowed(), and any other one is a fault (it stops a debug build).
///
/// The main thread may read it without the lock: the only moves the store's thread makes on its own are between
/// states in which the main thread commits (Direct and Emptying) or away from a state in which the main thread
/// appends (Serving, ServingQueued, the one to the other when its mark could not be written), so a state read
/// without the lock tells the main thread whether it must take the lock at all.
class QueueState {
public:
    enum class Phase : std::uint8_t {
        /// The main thread commits; the file holds nothing after its last mark (it may still await emptying).
        Direct,
        /// The main thread commits, but the file holds records after its last mark: each write goes into the file
        /// first, so that its last records are always the newest values and replaying it never undoes a commit.
        QueueFirst,
        /// The store's thread copies the log back and commits; the main thread appends every write to the file.
        /// Nothing has been appended after the last mark yet (which the store's thread may still be writing, outside
        /// the lock: an append writes it again in front of its record).
        Serving,
        /// As Serving, with records after the last mark.
        ServingQueued,
        /// The store's thread has stopped committing (the game kept writing through several of its commits): what
        /// is queued is the main thread's to commit at its next write. The file holds records after its last mark.
        HandedBack,
        /// The store's thread waits for the last mark to reach the disk and cuts the file back to nothing; the main
        /// thread commits and leaves the file alone meanwhile.
        Emptying,
    };

    /// Whether the store may move from `from` to `to`.
    static bool allowed(Phase from, Phase to);
    /// Whether the store's own thread makes that move (the main thread makes every other one).
    static bool storeMakes(Phase from, Phase to);
    /// The state's name, for log lines and test failures.
    static const char* name(Phase phase);
    /// Whether the file holds records after its last mark in that state.
    static bool unmarked(Phase phase);
    /// Whether the store's thread is in charge of committing in that state.
    static bool queued(Phase phase);

    QueueState(Phase initial, const std::mutex& guard) : phase_(initial), guard_(&guard) {}
    QueueState(const QueueState&) = delete;
    QueueState& operator=(const QueueState&) = delete;

    Phase now() const { return phase_.load(std::memory_order_acquire); }
    bool unmarked() const { return unmarked(now()); }
    bool queued() const { return queued(now()); }

    /// The state a queue opens in, set before the store's thread exists.
    void start(Phase phase) { phase_.store(phase, std::memory_order_release); }
    /// Moves on to `to`. `lock` must hold the queue's mutex, and the move must be one allowed() takes.
    void move(Phase to, const std::unique_lock<std::mutex>& lock);

private:
    std::atomic<Phase> phase_;
    const std::mutex* guard_;
};

}  // namespace sky
