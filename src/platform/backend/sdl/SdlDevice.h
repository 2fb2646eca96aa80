#pragma once
#include <memory>

#include "platform/device/DeviceBackend.h"

namespace sky {

class Engine;

/// The device services on the desktop: game pad rumble, the screen saver held off, a quit event for the
/// window, and links handed to the system's browser by SDL_OpenURL (never through a shell).
std::unique_ptr<DeviceBackend> makeSdlDeviceBackend();
/// Puts the desktop's device services under the engine's Device.
void installSdlDevice(Engine& engine);

}  // namespace sky
