#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky::test {

/// A fresh engine for each test, a fixed frame time, and the log cleared so a test reads only its own lines.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::get().clear();
        engine_ = std::make_unique<Engine>(1234);
    }
    void TearDown() override { engine_.reset(); }

    Engine& engine() { return *engine_; }
    /// Steps n frames of dt real seconds each.
    void step(int n = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }
    /// Steps whole frames of dt until at least `seconds` of real time have passed.
    void stepSeconds(double seconds, double dt = 1.0 / 60.0) {
        const double end = engine_->time().realTime + seconds - 1e-9;
        while (engine_->time().realTime < end) engine_->frame(dt);
    }
    bool logged(const std::string& line) const { return Log::get().contains(line); }
    std::size_t loggedCount(const std::string& line) const { return Log::get().count(line); }

    std::unique_ptr<Engine> engine_;
};

}  // namespace sky::test
