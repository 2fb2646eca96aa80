#pragma once
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs/PreferenceStore.h"

namespace sky::test {

/// Holds the store's own thread at every step of saving until the test lets it go on, and records the steps of
/// both threads in the order they were taken. The game's writes run while that thread is held, so a test plays
/// out exactly the interleaving it scripts, the same way every run. Made before the store is opened; the store
/// must be closed (after freeRun()) before it goes.
class Lockstep {
public:
    using Step = PreferenceStore::Step;

    /// `onStep` is called with each step and its place in the whole run (from 0), before the thread is held.
    explicit Lockstep(std::function<void(Step, std::size_t)> onStep = {})
        : main_(std::this_thread::get_id()), onStep_(std::move(onStep)) {
        PreferenceStore::setStepHook([this](Step s) { reached(s); });
    }
    ~Lockstep() { PreferenceStore::setStepHook({}); }
    Lockstep(const Lockstep&) = delete;
    Lockstep& operator=(const Lockstep&) = delete;

    static const char* name(Step s) {
        static const char* const kNames[] = {
            "QueuedFirst", "Committed",  "Marked",    "AskedForCopyBack", "Queued",     "TookBack",     "Waiting",
            "Woken",       "CopiedBack", "TookBatch", "CommittedQueued",  "HandedBack", "MarkReserved", "MarkAppended",
            "MarkSynced",  "Emptying",   "Cut",       "Emptied"};
        const auto i = static_cast<std::size_t>(s);
        return i < std::size(kNames) ? kNames[i] : "?";
    }

    /// Lets the store's thread go on, step by step, until it is held at `target` again. Throws when it does not
    /// get there (it went to sleep with no work to wake it, which is a fault of the script or of the store).
    void runTo(Step target) {
        std::unique_lock lock(mutex_);
        waitHeld(lock, target);
        do {
            held_ = false;
            ++permits_;
            changed_.notify_all();
            waitHeld(lock, target);
        } while (at_ != target);
    }
    /// Waits until the store's thread is held (at the step it is at).
    Step held() {
        std::unique_lock lock(mutex_);
        waitHeld(lock, at_);
        return at_;
    }
    /// Lets the store's thread run freely from now on (before the store closes, or to end the script).
    void freeRun() {
        std::lock_guard lock(mutex_);
        if (!free_) freedAt_ = steps_.size();
        free_ = true;
        changed_.notify_all();
    }
    /// How many steps were taken before the thread was let run freely: only those come in the same order every
    /// run (after it, the thread's own steps race the game's writes).
    std::size_t scriptedSteps() const {
        std::lock_guard lock(mutex_);
        return free_ ? freedAt_ : steps_.size();
    }
    /// Every step so far.
    std::vector<Step> steps() const {
        std::lock_guard lock(mutex_);
        return steps_;
    }
    /// The steps taken since `from` (an earlier steps().size()).
    std::vector<Step> since(std::size_t from) const {
        std::lock_guard lock(mutex_);
        return {steps_.begin() + static_cast<std::ptrdiff_t>(std::min(from, steps_.size())), steps_.end()};
    }

private:
    /// A guard against a hang, not a measure of speed: every step here takes microseconds.
    static constexpr std::chrono::seconds kStuck{30};

    void reached(Step s) {
        std::unique_lock lock(mutex_);
        steps_.push_back(s);
        if (onStep_) onStep_(s, steps_.size() - 1);
        if (std::this_thread::get_id() == main_ || free_) return;
        at_ = s;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return permits_ > 0 || free_; });
        if (permits_ > 0) --permits_;
    }
    void waitHeld(std::unique_lock<std::mutex>& lock, Step target) {
        if (!changed_.wait_for(lock, kStuck, [this] { return held_ || free_; }) || free_) {
            throw std::runtime_error(std::string("the store's thread was not held again on its way to ") +
                                     name(target));
        }
    }

    const std::thread::id main_;
    std::function<void(Step, std::size_t)> onStep_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Step> steps_;
    Step at_ = Step::Waiting;
    bool held_ = false;
    int permits_ = 0;
    bool free_ = false;
    std::size_t freedAt_ = 0;
};

}  // namespace sky::test
