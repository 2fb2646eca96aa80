#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/engine/WorkerPool.h"

namespace sky {

namespace {

/// How often each piece of one job ran.
std::vector<int> runCounts(WorkerPool& pool, std::size_t count, std::size_t threads) {
    std::vector<std::atomic<int>> ran(count);
    pool.forEach(count, threads, [&ran](std::size_t i) { ++ran[i]; });
    std::vector<int> out;
    for (const auto& r : ran) out.push_back(r.load());
    return out;
}

// Every piece runs exactly once and is done when forEach returns, whatever the number of pieces and of threads
// asked for (none, one, more than the pool keeps).
TEST(WorkerPool, RunsEveryPieceOnceBeforeReturning) {
    WorkerPool pool;
    const struct { std::size_t count, threads; } cases[] = {{0, 4}, {1, 4}, {7, 0}, {7, 1}, {1000, 4}, {1000, 64}};
    for (const auto& c : cases) {
        const std::vector<int> ran = runCounts(pool, c.count, c.threads);
        EXPECT_EQ(ran, std::vector<int>(c.count, 1)) << c.count << " pieces on " << c.threads << " threads";
    }
}

// Several callers at once (a city built on one thread while glyphs bake on another) each get their whole job
// done, even when the kept threads are all busy with the others'.
TEST(WorkerPool, CallersAtOnceEachFinishTheirOwnJob) {
    WorkerPool pool;
    constexpr std::size_t kPieces = 5000;
    const std::vector<int> once(kPieces, 1);
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int k = 0; k < 6; ++k)
        callers.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                if (runCounts(pool, kPieces, 4) != once) ++wrong;
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A posted job runs once, on a kept thread, without the poster waiting; while posted jobs hold kept threads
// (every one of them, here) a caller's job is still done in full.
TEST(WorkerPool, PostedJobsRunOnKeptThreadsWithoutHoldingUpCallers) {
    WorkerPool pool;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0}, ran{0};
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> onCaller{false};
    std::vector<std::future<void>> done;
    for (std::size_t i = 0; i < WorkerPool::kThreads + 1; ++i) {
        auto finished = std::make_shared<std::promise<void>>();
        done.push_back(finished->get_future());
        pool.post([&, released, finished] {
            onCaller = onCaller || std::this_thread::get_id() == caller;
            ++started;
            released.wait();
            ++ran;
            finished->set_value();
        });
    }
    EXPECT_EQ(runCounts(pool, 1000, 4), std::vector<int>(1000, 1));
    EXPECT_EQ(ran.load(), 0) << "posting waited for the job";
    release.set_value();
    for (auto& d : done) d.wait();
    EXPECT_EQ(ran.load(), static_cast<int>(WorkerPool::kThreads + 1));
    EXPECT_FALSE(onCaller.load());
}

}  // namespace

}  // namespace sky
