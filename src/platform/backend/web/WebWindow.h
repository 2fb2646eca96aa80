#pragma once
#include <memory>
#include <string>

#include "platform/render/Window.h"

namespace sky {

/// How the page's canvas is set up.
struct WebWindowOptions {
    const char* canvas = "#canvas";  ///< CSS selector of the canvas the game draws on
    bool antialias = true;           ///< ask the browser for multisampling (it may refuse)
    /// Keep the last frame in the drawing buffer after the browser shows it, so that a script reading the
    /// canvas between frames (the automation hook) sees what was drawn. Costs a copy per frame.
    bool preserveDrawing = false;
};

/// The browser page as the game's window: a WebGL2 context on a canvas that fills the page, drawn at the
/// device's pixel ratio. Events arrive through the page's callbacks (see WebInput) rather than a queue, so
/// pollEvents only follows the page's size; the browser shows each frame when the frame's callback returns.
class WebWindow final : public Window {
public:
    /// Makes the WebGL2 context current; null with `error` filled when the browser has no WebGL2.
    static std::unique_ptr<WebWindow> open(const WebWindowOptions& options, std::string& error);
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    glm::ivec2 drawableSize() const override { return drawable_; }
    glm::ivec2 windowSize() const override { return points_; }
    /// Follows the canvas's size on the page and the device's pixel ratio; true while the page runs.
    bool pollEvents() override;
    void present() override {}
    void setFullscreen(bool on) override;
    bool fullscreen() const override;
    double seconds() const override;
    bool offscreen() const override { return false; }

    /// The GL renderer string the browser reports.
    std::string glRenderer() const;
    /// The context was lost (the browser reclaimed the GPU); frames are skipped until it comes back.
    bool contextLost() const;

private:
    WebWindow() = default;
    void followPageSize();

    std::string canvas_;
    int context_ = 0;
    glm::ivec2 drawable_{1, 1};
    glm::ivec2 points_{1, 1};
};

}  // namespace sky
