#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/render/Graphics.h"
#include "support/OffscreenWindow.h"

namespace sky::test {

/// A test that draws through the engine's graphics into an offscreen window of its own size; skipped where no
/// GL context can be had.
class GraphicsFixture : public testing::Test {
protected:
    GraphicsFixture(int width, int height) : width_(width), height_(height) {}

    void SetUp() override {
        std::string why;
        window_ = openOffscreenWindow(why, width_, height_);
        if (!window_) GTEST_SKIP() << "no GL context offscreen: " << why;
        installGraphics(engine_, *window_);
    }

    std::unique_ptr<SdlWindow> window_;
    Engine engine_{3};

private:
    int width_, height_;
};

}  // namespace sky::test
