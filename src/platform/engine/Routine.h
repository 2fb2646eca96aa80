#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace sky {

/// What a timed routine waits for before its next step.
struct Wait {
    enum class Kind { GameSeconds, RealSeconds, NextFrame };
    Kind kind = Kind::NextFrame;
    double seconds = 0;
};

/// Waits this many seconds of game time (scaled; never runs out at time scale 0 unless 0 seconds).
inline Wait gameSeconds(double s) {
    return {Wait::Kind::GameSeconds, s};
}
/// Waits this many seconds of real time, whatever the time scale.
inline Wait realSeconds(double s) {
    return {Wait::Kind::RealSeconds, s};
}
/// Resumes in the next frame's timers pass.
inline Wait nextFrame() {
    return {Wait::Kind::NextFrame, 0};
}

/// A timed routine: a C++20 coroutine started by a component with startRoutine(). Its first step runs
/// inside that call; it ends at its last step or when its component's object is destroyed.
class Routine {
public:
    struct promise_type {
        Wait wait;
        std::uint64_t suspendedFrame = 0;
        double deadline = 0;  ///< game or real time at which the wait runs out
        bool started = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        struct Awaiter {
            promise_type* p;
            Wait w;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) noexcept { p->beginWait(w); }
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(Wait w) { return {this, w}; }
        void beginWait(const Wait& w);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

}  // namespace sky
