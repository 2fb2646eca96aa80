#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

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

// Posted jobs run once each, in the order posted, on the background thread, without the poster waiting; while
// one of them is held up, a caller's job is still done in full. On Linux the background
// thread runs at a lower priority than the caller, so that it takes only a core the game leaves idle.
TEST(WorkerPool, PostedJobsRunInTurnInTheBackgroundWithoutHoldingUpCallers) {
    WorkerPool pool;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::mutex m;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::vector<int> nice;
    std::vector<std::future<void>> done;
    for (int i = 0; i < static_cast<int>(WorkerPool::kThreads) + 1; ++i) {
        auto finished = std::make_shared<std::promise<void>>();
        done.push_back(finished->get_future());
        pool.post([&, i, released, finished] {
            released.wait();
            {
                std::lock_guard lock(m);
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
#if defined(__linux__)
                nice.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
#endif
            }
            finished->set_value();
        });
    }
    EXPECT_EQ(runCounts(pool, 1000, 4), std::vector<int>(1000, 1));
    const std::thread::id caller = std::this_thread::get_id();
    EXPECT_TRUE(order.empty()) << "posting waited for the job";
    release.set_value();
    for (auto& d : done) d.wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_FALSE(threads.empty());
    EXPECT_NE(threads.front(), caller);
    for (const std::thread::id& t : threads) EXPECT_EQ(t, threads.front()) << "one background thread runs them";
#if defined(__linux__)
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    for (int n : nice) EXPECT_EQ(n, std::min(callerNice + WorkerPool::kBackgroundNice, 19));
#endif
}

}  // namespace

}  // namespace sky
