#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sky {

/// A few threads kept for the whole run, for work that splits into pieces that touch nothing of each other
/// (baking glyphs, building a city's blocks). Starting a thread costs time of its own, and while a library
/// loads (the GL driver, for a good part of a start) no thread can start at all: threads made once, before
/// that, take on such work at any moment.
///
/// The caller always works on its own job too, so a job finishes even when every kept thread is busy with
/// another caller's. Jobs must not start jobs of their own.
///
/// Posted work (nothing waits for it) runs on a background thread of its own at a lower priority: it fills a
/// core the game and the GL driver's threads leave idle (while the driver loads, say) and yields it the moment
/// they want it back, as on a two-core machine they do through a start's first frame.
class WorkerPool {
public:
    /// Kept threads, besides the caller: as many as any of the game's jobs uses.
    static constexpr std::size_t kThreads = 3;

    /// The pool of the run, started on first use.
    static WorkerPool& shared();

    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Runs job(0) .. job(count - 1), each once, on the calling thread and at most `threads - 1` kept ones;
    /// returns when every piece is done.
    void forEach(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& job);
    /// Runs job on the background thread, without waiting for it, after the jobs posted before it: work that is
    /// welcome soon but that nothing waits for yet (glyphs of screens not shown). Without kept threads it runs
    /// now. A job not started when the pool stops is dropped.
    void post(std::function<void()> job);
    /// The background thread's nice value above the game's threads (Linux: threads have one each).
    static constexpr int kBackgroundNice = 10;

private:
    struct Job;
    void serve();
    void serveBackground();

    std::mutex mutex_;
    std::condition_variable wake_;              ///< a ticket was queued, or the pool stops
    std::condition_variable posted_wake_;       ///< a job was posted, or the pool stops
    std::condition_variable done_;              ///< a kept thread finished its share of a job
    std::deque<Job*> tickets_;                  ///< one per kept thread a job may take on
    std::deque<std::function<void()>> posted_;  ///< for the background thread, oldest first
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::thread background_;
};

}  // namespace sky
