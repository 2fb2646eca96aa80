#pragma once
#include <string>

namespace sky {

/// What the device services ask of the machine: the desktop backend does it through SDL; headless runs
/// and tests use the default, which does nothing and says it could not rumble.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    /// Rumbles every game pad that can, at strength 0..1 for `milliseconds`; true when one did.
    virtual bool rumble(float /*strength*/, int /*milliseconds*/) { return false; }
    /// Keeps the screen from blanking or locking while on.
    virtual void keepScreenAwake(bool /*on*/) {}
    /// Asks the app to close after this frame (the desktop window gets a quit event).
    virtual void requestQuit() {}
    /// Hands an already checked http or https link to the system's browser. False with `error` on failure.
    virtual bool openUrl(const std::string& /*url*/, std::string& /*error*/) { return true; }
};

}  // namespace sky
