#include "platform/engine/WorkerPool.h"

#include <algorithm>
#include <atomic>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "platform/engine/Log.h"

namespace sky {

struct WorkerPool::Job {
    std::size_t count;
    const std::function<void(std::size_t)>* run;
    std::atomic<std::size_t> next{0};
    int helping = 0;  ///< kept threads on it now (under the pool's lock)

    void work() {
        for (std::size_t i = next++; i < count; i = next++) (*run)(i);
    }
};

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool;
    return pool;
}

WorkerPool::WorkerPool() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    for (std::size_t i = 0; i < kThreads; ++i) threads_.emplace_back([this] { serve(); });
    background_ = std::thread([this] { serveBackground(); });
#endif
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    posted_wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    if (background_.joinable()) background_.join();
}

void WorkerPool::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tickets_.empty(); });
        if (tickets_.empty()) return;  // stopping, and nothing a caller waits for is left
        Job* job = tickets_.front();
        tickets_.pop_front();
        ++job->helping;
        lock.unlock();
        job->work();
        lock.lock();
        --job->helping;
        done_.notify_all();
    }
}

void WorkerPool::serveBackground() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // Only this thread: on Linux each thread has a nice value of its own.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), getpriority(PRIO_PROCESS, 0) + kBackgroundNice) != 0)
        logInfo("Background work runs at the game's own priority: its thread could not be lowered");
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
        posted_wake_.wait(lock, [this] { return stopping_ || !posted_.empty(); });
        if (stopping_) return;  // posted jobs not begun are dropped
        std::function<void()> posted = std::move(posted_.front());
        posted_.pop_front();
        lock.unlock();
        posted();
        posted = nullptr;  // what the job held goes here too, not under the lock
        lock.lock();
    }
}

void WorkerPool::post(std::function<void()> job) {
    if (!background_.joinable()) {
        job();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(job));
    }
    posted_wake_.notify_one();
}

void WorkerPool::forEach(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& run) {
    Job job{count, &run};
    const std::size_t helpers = std::min({threads > 0 ? threads - 1 : 0, threads_.size(), count > 0 ? count - 1 : 0});
    if (helpers > 0) {
        {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < helpers; ++i) tickets_.push_back(&job);
        }
        if (helpers == 1)
            wake_.notify_one();
        else
            wake_.notify_all();
    }
    job.work();
    if (helpers == 0) return;
    // Tickets no kept thread took are taken back; those that did take one are waited for.
    std::unique_lock lock(mutex_);
    std::erase(tickets_, &job);
    done_.wait(lock, [&job] { return job.helping == 0; });
}

}  // namespace sky
