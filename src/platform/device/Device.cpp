/*
 * Passes device requests on to a replaceable backend, keeps a record of them, and runs two timed
 * effects: the toast and the camera shake. Requests only change state; endFrame does the timing.
 * It ages the toast, starts the next one from the queue, copies the result into the view that the
 * overlay draws, and puts the shake on the main camera. beginFrame takes that shake off again, so
 * it has to run before the game's update of the next frame.
 */
#include "platform/device/Device.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Camera.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Ui.h"

namespace sky {

Device::Device() : backend_(std::make_unique<DeviceBackend>()) {}

Device::~Device() {
    // Withdraws a request still in force while the backend member is alive to receive it.
    if (keepAwake_) backend_->keepScreenAwake(false);
}

void Device::setBackend(std::unique_ptr<DeviceBackend> backend) {
    // A null argument installs the do-nothing default, so backend_ is never null and the other
    // methods call it unchecked.
    backend_ = backend ? std::move(backend) : std::make_unique<DeviceBackend>();
    // The new backend has not heard an earlier request, and keepScreenAwake would drop a repeat of
    // it as no change.
    if (keepAwake_) backend_->keepScreenAwake(true);
}

void Device::vibrate() {
    ++vibrations_;
    // Only the frame list is cut; vibrations_ keeps counting. After 10003 vibrations the front
    // entry is therefore number 10003 - 10000 = 3.
    if (vibrationFrames_.size() >= kMaxVibrationsKept) vibrationFrames_.pop_front();
    vibrationFrames_.push_back(Engine::hasCurrent() ? Engine::current().time().frameCount : 0);
    const bool rumbled = backend_->rumble(0.75f, 250);
    // Restarts the shake rather than adding to it: a second vibration after 0.1 s sets the time
    // left back to 0.3 s, not to 0.5 s.
    shakeLeft_ = kShakeSeconds;
    logInfo(rumbled ? "Vibration: game pad rumble and camera shake" : "Vibration: camera shake (no game pad rumbles)");
}

void Device::keepScreenAwake(bool on) {
    if (on == keepAwake_) return;
    keepAwake_ = on;
    backend_->keepScreenAwake(on);
    logInfo(on ? "Screen kept awake" : "Screen may sleep");
}

void Device::quit() {
    if (quit_) return;
    quit_ = true;
    logInfo("Quit requested");
    backend_->requestQuit();
}

bool isOpenableLink(const std::string& url, std::string& why) {
    if (url.empty()) {
        why = "the link is empty";
        return false;
    }
    if (url.size() > 2048) {
        why = "the link is longer than 2048 characters";
        return false;
    }
    // Bytes are taken as unsigned, since UTF-8 bytes in a signed char would be negative and fail
    // the test against 0x20.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '\\' || c == '"' || c == '<' || c == '>' || c == '`') {
            why = "the link holds a space, a control character or a character links may not hold";
            return false;
        }
    // The lower-case copy serves only to match the scheme in any letter case. It has the same
    // length as url, so rest is a valid index into both.
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t rest = 0;
    if (lower.rfind("https://", 0) == 0)
        rest = 8;
    else if (lower.rfind("http://", 0) == 0)
        rest = 7;
    else {
        why = "only http and https links are opened";
        return false;
    }
    const std::size_t end = url.find_first_of("/?#", rest);
    const std::string authority = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
    if (authority.find('@') != std::string::npos) {
        why = "the link carries a user name or password";
        return false;
    }
    std::string host = authority;
    if (auto colon = authority.find(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        const std::string port = authority.substr(colon + 1);
        // The length and digit tests must come first: std::stoi throws on text without digits and
        // on overflow, while five digits at most always fit an int.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) ||
            std::stoi(port) < 1 || std::stoi(port) > 65535) {
            why = "the link's port is not a number from 1 to 65535";
            return false;
        }
    }
    // The empty test leads because front() and back() are undefined on an empty string.
    const bool hostOk =
        !host.empty() && host.front() != '.' && host.front() != '-' && host.back() != '-' &&
        host.find("..") == std::string::npos &&
        std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; });
    if (!hostOk) {
        why = "the link has no proper host name";
        return false;
    }
    return true;
}

bool Device::openUrl(const std::string& url) {
    std::string why;
    if (!isOpenableLink(url, why)) {
        // Cut to 200 characters, since a refused text may have any length.
        logInfo("Link not opened (" + why + "): " + url.substr(0, 200));
        return false;
    }
    std::string error;
    if (!backend_->openUrl(url, error)) {
        logError("Link could not be opened (" + error + "): " + url);
        return false;
    }
    opened_.push_back(url);
    logInfo("Link opened: " + url);
    return true;
}

void Device::showToast(const std::string& text) {
    queue_.push_back(text);
    if (!showing_) startNextToast(true);
}

void Device::startNextToast(bool midFrame) {
    // With an empty queue this clears the text and the age as well, so currentToast() returns
    // empty once the last toast ends.
    showing_ = !queue_.empty();
    current_.clear();
    toastAge_ = 0;
    if (!showing_) return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    toastNew_ = midFrame;
    logInfo("Toast: " + current_);
}

void Device::layoutToast(const std::string& text, glm::vec2 screen, float& textSize, float& boxX, float& boxY,
                         float& boxW, float& boxH) {
    // Sized to the screen's short side, like a phone's own toast: readable on a small and a large window.
    const float unit = std::min(screen.x, screen.y);
    textSize = std::max(12.0f, unit * 0.035f);
    const float padX = textSize * 1.1f, padY = textSize * 0.6f;
    TextLook look;
    look.size = textSize;
    // The padding is taken off the wrap limit because it is added back to the box below. On 1280 x
    // 720 the text size is 25.2, padX is 27.72 and the limit is 1024 - 55.44 = 968.56 pixels.
    const glm::vec2 size = Painter::measure(text, look, screen.x * 0.8f - 2 * padX);
    boxW = size.x + 2 * padX;
    boxH = size.y + 2 * padY;
    boxX = (screen.x - boxW) * 0.5f;
    boxY = screen.y * 0.1f;
}

void Device::registerToastOverlay(Engine& engine) {
    Overlay o;
    o.name = "toast";
    o.phase = RenderPhase::Overlay;
    o.order = 1000;  // over ads and everything else, as the system's own toast is
    // The weak pointer lets the overlay outlast the Device: once the view is gone, lock() yields
    // null and nothing is drawn.
    o.draw = [view = std::weak_ptr<ToastView>(view_)](Painter& p, glm::vec2 screen) {
        auto v = view.lock();
        if (!v || !v->showing) return;
        // A short fade in and out at the ends of its time.
        const double fade = 0.2;
        // The nearer end of the toast's time decides: ages 0.1 and 3.4 both give 0.5, and the
        // clamp holds 1 in between.
        const double a = std::clamp(std::min(v->age / fade, (kLongToastSeconds - v->age) / fade), 0.0, 1.0);
        float size, x, y, w, h;
        layoutToast(v->text, screen, size, x, y, w, h);
        p.opacity = static_cast<float>(a);
        p.roundedRect({x, y - size * 0.15f, w, h}, h * 0.5f, {0, 0, 0, 0.25f}, {0, 0, 0, 0.25f}, size * 0.5f);
        p.roundedRect({x, y, w, h}, std::min(h * 0.5f, size * 1.2f), {0.22f, 0.22f, 0.24f, 0.92f},
                      {0.14f, 0.14f, 0.16f, 0.92f});
        TextLook look;
        look.size = size;
        look.color = {1, 1, 1, 1};
        look.align = TextAlign::MiddleCenter;
        p.text(v->text, {x, y, w, h}, look);
        // The painter is shared with whatever draws next, so the fade must not stay on it.
        p.opacity = 1;
    };
    toastOverlay_ = engine.service<Ui>().addOverlay(std::move(o));
}

void Device::beginFrame(Engine&) {
    // The game's own code never sees the shake: it is on the camera only while the frame is drawn.
    if (Camera* cam = shaken_.get()) cam->shake = glm::vec2(0);
    shaken_ = nullptr;
}

void Device::endFrame(Engine& engine) {
    // A problem with the saved progress is the player's business too, not only the log's.
    if (auto* prefs = engine.findService<PreferenceStore>())
        for (const std::string& notice : prefs->takePlayerNotices()) showToast(notice);
    const double dt = engine.time().realDelta;
    if (showing_) {
        // A toast requested during the update skips one ageing step, as this frame's delta began
        // before it was up.
        if (toastNew_)
            toastNew_ = false;
        else
            toastAge_ += dt;
        // Summed deltas can land a hair under 3.5, and the tolerance saves an extra frame. The
        // successor starts at age 0 after the ageing step, so it needs no skip.
        if (toastAge_ >= kLongToastSeconds - 1e-9) startNextToast(false);
    }
    // Copied after the ageing, so that the overlay gets the toast as it stands at the end of this
    // step.
    view_->text = current_;
    view_->showing = showing_;
    view_->age = toastAge_;
    if (showing_ && !toastOverlay_) registerToastOverlay(engine);

    shake_ = glm::vec2(0);
    if (shakeLeft_ > 0) {
        shakeClock_ += dt;
        // Read before the time left is reduced, so the first frame shakes at full strength; with
        // 0.15 s left the fade is 0.5.
        const float fade = static_cast<float>(shakeLeft_ / kShakeSeconds);
        const double t = shakeClock_ * 60.0;
        shake_ = kShakeAmplitude * fade *
                 glm::vec2(static_cast<float>(std::sin(t * 1.3)), static_cast<float>(std::sin(t * 1.7 + 1.0)));
        shakeLeft_ = std::max(0.0, shakeLeft_ - dt);
        // A nudge of the picture rather than a step of the camera: the still scenery need not be drawn again.
        if (Camera* cam = Camera::main(engine)) {
            cam->shake = shake_;
            shaken_ = cam;
        }
    }
}

}  // namespace sky
