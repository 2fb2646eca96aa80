#include "platform/backend/web/WebDevice.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky {

namespace {

/// 1 when the page vibrated, 0 when it refused, -1 when the browser has no vibrate call (desktops, iOS).
EM_JS(int, pageVibrate, (int milliseconds), {
    if (typeof navigator == "undefined" || typeof navigator.vibrate != "function") return -1;
    try {
        return navigator.vibrate(milliseconds) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, pageKeepAwake, (int on), {
    // The lock is dropped by the browser whenever the page is hidden; it is taken again when it comes back.
    var state = Module.skycutWake || (Module.skycutWake = {want : false, lock : null});
    state.want = !!on;
    function take() {
        if (!state.want || state.lock || !navigator.wakeLock || document.visibilityState != "visible") return;
        navigator.wakeLock.request("screen")
            .then(function(l) {
                state.lock = l;
                l.addEventListener(
                    "release", function() { state.lock = null; });
                if (!state.want) l.release();
            })
            .catch(function(e) { console.log("Screen wake lock refused: " + e); });
    }
    if (!state.listening) {
        state.listening = true;
        document.addEventListener("visibilitychange", take);
    }
    if (state.want)
        take();
    else if (state.lock)
        state.lock.release();
});

/// 1 when a new tab opened; 0 when the browser blocked it. The new page gets no handle back to the game's.
EM_JS(int, pageOpenTab, (const char* url), {
    var w = window.open(UTF8ToString(url), "_blank");
    if (!w) return 0;
    try {
        w.opener = null;
    } catch (e) {
    }
    return 1;
});

class WebDeviceBackend final : public DeviceBackend {
public:
    explicit WebDeviceBackend(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {}

    bool rumble(float strength, int milliseconds) override {
        if (strength <= 0 || milliseconds <= 0) return false;
        const int r = pageVibrate(std::min(milliseconds, kLongestBuzzMs));
        if (r < 0 && !toldNoVibrate_) {
            toldNoVibrate_ = true;
            logInfo("This browser cannot vibrate");
        }
        return r == 1;
    }

    void keepScreenAwake(bool on) override { pageKeepAwake(on ? 1 : 0); }

    void requestQuit() override {
        if (onQuit_) onQuit_();
    }

    bool openUrl(const std::string& url, std::string& error) override {
        if (pageOpenTab(url.c_str())) return true;
        error = "the browser blocked the new tab";
        return false;
    }

private:
    /// Browsers cap a single buzz anyway; the game's are a fraction of a second.
    static constexpr int kLongestBuzzMs = 2000;
    std::function<void()> onQuit_;
    bool toldNoVibrate_ = false;
};

}  // namespace

std::unique_ptr<DeviceBackend> makeWebDeviceBackend(std::function<void()> onQuit) {
    return std::make_unique<WebDeviceBackend>(std::move(onQuit));
}

void installWebDevice(Engine& engine, std::function<void()> onQuit) {
    engine.service<Device>().setBackend(makeWebDeviceBackend(std::move(onQuit)));
}

}  // namespace sky
