#pragma once
#include <deque>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/DeviceBackend.h"
#include "platform/engine/Engine.h"

namespace sky {

class Camera;

/// The phone-like services of the machine the game runs on: vibration, keeping the screen awake,
/// quitting, opening a link and the long toast. Everything asked of it is also kept for tests and the
/// automation driver to read back.
class Device : public EngineSystem {
public:
    /// How long a long toast stays on screen, in real seconds.
    static constexpr double kLongToastSeconds = 3.5;
    /// How long the camera shakes after a vibration, in real seconds, and how far the picture is nudged at
    /// most (fractions of the screen's height: about 7 pixels on a 720-pixel screen).
    static constexpr double kShakeSeconds = 0.3;
    static constexpr float kShakeAmplitude = 0.01f;

    Device();
    ~Device() override;

    /// Replaces what does the work (the desktop backend installs its own at start-up).
    void setBackend(std::unique_ptr<DeviceBackend> backend);

    /// One short vibration: game pads that can rumble do, the main camera shakes briefly, and a line goes
    /// to the log in every case.
    void vibrate();
    int vibrationCount() const { return vibrations_; }
    /// The frame of each recent vibration, oldest first; the first is vibration number
    /// vibrationCount() - vibrationFrames().size() of the run (at most kMaxVibrationsKept are kept).
    const std::deque<std::uint64_t>& vibrationFrames() const { return vibrationFrames_; }
    static constexpr std::size_t kMaxVibrationsKept = 10000;
    /// How far the main camera's picture is nudged this frame (see Camera::shake; zero when still).
    glm::vec2 shakeOffset() const { return shake_; }

    void keepScreenAwake(bool on);
    bool screenKeptAwake() const { return keepAwake_; }

    /// Asks the app to close at the end of this frame.
    void quit();
    bool quitRequested() const { return quit_; }

    /// Opens an http or https link in the browser. Anything else is refused with a log line and false.
    bool openUrl(const std::string& url);
    /// The links actually handed on, in order.
    const std::vector<std::string>& openedUrls() const { return opened_; }

    /// Shows a text at the bottom of the screen for kLongToastSeconds; a toast asked for while another
    /// is up waits its turn.
    void showToast(const std::string& text);
    /// The toast on screen now, or empty.
    const std::string& currentToast() const { return current_; }
    bool toastShowing() const { return showing_; }
    /// Real seconds the current toast has been up.
    double toastAge() const { return toastAge_; }
    std::size_t toastsWaiting() const { return queue_.size(); }

    void beginFrame(Engine& engine) override;
    void endFrame(Engine& engine) override;

    /// The toast's box on a screen of that size (pixels, origin bottom-left): centred near the bottom.
    static void layoutToast(const std::string& text, glm::vec2 screen, float& textSize, float& boxX, float& boxY,
                            float& boxW, float& boxH);

private:
    /// midFrame: asked for during the game's update, so this frame's end does not age it yet.
    void startNextToast(bool midFrame);

    /// What the toast overlay draws; the overlay holds it weakly, so it outlives neither side.
    struct ToastView {
        std::string text;
        bool showing = false;
        double age = 0;
    };
    void registerToastOverlay(Engine& engine);

    std::unique_ptr<DeviceBackend> backend_;
    std::shared_ptr<ToastView> view_ = std::make_shared<ToastView>();
    int toastOverlay_ = 0;
    int vibrations_ = 0;
    std::deque<std::uint64_t> vibrationFrames_;
    bool keepAwake_ = false;
    bool quit_ = false;
    std::vector<std::string> opened_;

    std::deque<std::string> queue_;
    std::string current_;
    bool showing_ = false;
    double toastAge_ = 0;
    bool toastNew_ = false;

    double shakeLeft_ = 0;
    double shakeClock_ = 0;
    glm::vec2 shake_{0};
    Ref<Camera> shaken_;  ///< the camera the nudge was put on, taken back off at the next frame's start
};

/// True when `url` is a link the game may open: http or https, a host name of letters, digits, dots
/// and dashes (with an optional port), no user name or password, no spaces or control characters,
/// at most 2048 characters. `why` says what is wrong otherwise.
bool isOpenableLink(const std::string& url, std::string& why);

}  // namespace sky
