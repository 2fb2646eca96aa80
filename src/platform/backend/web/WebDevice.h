#pragma once
#include <functional>
#include <memory>

#include "platform/device/DeviceBackend.h"

namespace sky {

class Engine;

/// The device services in a browser: the page's vibrate call where the browser has one, a screen wake lock
/// where it offers one, links opened in a new tab (already checked by Device, handed to the page as data,
/// never as script), and quitting as a request that `onQuit` carries out (a page cannot close its own tab).
std::unique_ptr<DeviceBackend> makeWebDeviceBackend(std::function<void()> onQuit);
/// Puts the browser's device services under the engine's Device.
void installWebDevice(Engine& engine, std::function<void()> onQuit);

}  // namespace sky
