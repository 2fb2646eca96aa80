#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio/Audio.h"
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

/// An engine for tests that play whole scenes: the log kept out of the test's output, and a silent audio
/// service so that no sound card is needed.
class QuietSceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Log::get().setEcho(false);
        installSilentAudio();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Log::get().setEcho(true);
    }
    void installSilentAudio() { engine().installService<Audio>(std::make_unique<Audio>(AudioOptions{false, ""})); }
};

}  // namespace sky::test
