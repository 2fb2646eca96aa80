// Cost of a preference write on the main thread: each one is on disk before it returns, so its worst cases matter
// as much as its middle. Goal: no write over 2 ms (a frame never stalls on a save). Each write is timed on its own
// and the counters give p50, p99, p99.9 and the slowest in microseconds, and how many took over 1 and over 2 ms.
// On a loaded machine a step can also be slow because the thread was made to wait for a core; "slept" counts the
// steps in which the thread itself went to sleep (waited for the disk or a lock: a voluntary context switch), and
// "slept_max_us" is the slowest of those, which the machine's load does not explain.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/SaveKeys.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"

namespace {

using namespace sky;
namespace fs = std::filesystem;

/// A store in a fresh folder under the system's temporary folder, removed afterwards.
class ScratchStore {
public:
    ScratchStore() {
        std::string pattern = (fs::temp_directory_path() / "skycut-prefs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
        Log::get().setEcho(false);
        ok_ = !dir_.empty() && store_.open(dir_);
        // A played-in store: every saved key the game keeps.
        PreferenceStore::Batch together(store_);
        for (int i = 1; i <= SaveKeys::kKiteCount; ++i) store_.setInt(SaveKeys::kiteOwned(i), i % 2);
        for (int i = 1; i <= SaveKeys::kReelCount; ++i) store_.setInt(SaveKeys::reelOwned(i), 1);
        store_.setInt(SaveKeys::kLevel, 7);
        store_.setInt(SaveKeys::kUnlockedLevel, 7);
        store_.setString(SaveKeys::kGameOver, SaveKeys::kLevelComplete);
    }
    ~ScratchStore() {
        store_.close();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    PreferenceStore& store() { return store_; }
    bool ok() const { return ok_ && store_.saved(); }

private:
    fs::path dir_;
    PreferenceStore store_;
    bool ok_ = false;
};

/// Times `step(i)` once per iteration and reports the spread.
template <typename Step>
void timeEachStep(benchmark::State& state, Step step) {
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    int i = 0;
    int slept = 0;
    double sleptMax = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        const auto start = std::chrono::steady_clock::now();
        step(i++);
        const auto end = std::chrono::steady_clock::now();
        getrusage(RUSAGE_THREAD, &after);
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (after.ru_nvcsw != before.ru_nvcsw) {
            ++slept;
            sleptMax = std::max(sleptMax, micros.back());
        }
    }
    state.counters["slept"] = slept;
    state.counters["slept_max_us"] = sleptMax;
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["p999_us"] = at(0.999);
    state.counters["max_us"] = micros.back();
    state.counters["over_1ms"] =
        static_cast<double>(micros.end() - std::upper_bound(micros.begin(), micros.end(), 1000.0));
    state.counters["over_2ms"] =
        static_cast<double>(micros.end() - std::upper_bound(micros.begin(), micros.end(), 2000.0));
}

/// Times each write and reports the spread.
template <typename Write>
void timeEachWrite(benchmark::State& state, ScratchStore& s, Write write) {
    if (!s.ok()) {
        state.SkipWithError("no store file");
        return;
    }
    timeEachStep(state, write);
    if (!s.store().saved()) state.SkipWithError("a write was not saved");
}

/// The machine's own tail, for comparison: a step of pure arithmetic that takes about as long as a write's median
/// and touches neither the disk nor the system. Every step it takes over 1 or 2 ms is time the machine took away
/// (other programs, the scheduler), and a write's tail is the store's only where it exceeds this one.
void BM_ControlComputeStep(benchmark::State& state) {
    constexpr int kRoundsPerStep = 36000;  // about 17 us on a 2.5 GHz core
    float x = 1;
    timeEachStep(state, [&](int) {
        for (int r = 0; r < kRoundsPerStep; ++r) {
            x = x * 1.0000001f + 1e-7f;
            benchmark::DoNotOptimize(x);
        }
    });
}
BENCHMARK(BM_ControlComputeStep)->Iterations(100000)->Unit(benchmark::kMicrosecond);

void BM_WriteInt(benchmark::State& state) {
    ScratchStore s;
    timeEachWrite(state, s, [&](int i) { s.store().setInt(SaveKeys::kTotalEarning, i); });
}
BENCHMARK(BM_WriteInt)->Iterations(100000)->Unit(benchmark::kMicrosecond);

void BM_WriteString(benchmark::State& state) {
    ScratchStore s;
    timeEachWrite(state, s, [&](int i) {
        s.store().setString(SaveKeys::kGameOver, i % 2 ? SaveKeys::kLevelComplete : SaveKeys::kLevelFailed);
    });
}
BENCHMARK(BM_WriteString)->Iterations(20000)->Unit(benchmark::kMicrosecond);

/// A shop buy: cash and ownership in one commit.
void BM_BuyStep(benchmark::State& state) {
    ScratchStore s;
    timeEachWrite(state, s, [&](int i) {
        s.store().setInt(SaveKeys::kTotalEarning, 1000);
        SaveKeys::buy(s.store(), SaveKeys::kiteOwned(i % SaveKeys::kKiteCount + 1), 400);
    });
}
BENCHMARK(BM_BuyStep)->Iterations(10000)->Unit(benchmark::kMicrosecond);

/// Reads come from memory; the shops read ownership every frame.
void BM_ReadInt(benchmark::State& state) {
    ScratchStore s;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(s.store().getInt(SaveKeys::kiteOwned(i++ % 25 + 1)));
}
BENCHMARK(BM_ReadInt);

}  // namespace
