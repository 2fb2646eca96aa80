/*
 * Puts SDL behind the engine's device services. Calls go straight to SDL, with nothing stored
 * here, except that rumble relies on the pads opened by the input bridge and a quit request
 * travels through SDL's event queue.
 */
#include "platform/backend/sdl/SdlDevice.h"

#include <SDL.h>

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky {

namespace {

class SdlDeviceBackend final : public DeviceBackend {
public:
    bool rumble(float strength, int milliseconds) override {
        // Clamped first because a float outside the Uint16 range has no defined conversion; 0.5
        // gives 32767, the fraction being cut off.
        const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
        bool any = false;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            // Only pads the input layer has opened; this never opens one of its own.
            SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
            // One pad that starts is enough for true; a pad that is not open or cannot rumble is
            // passed over without a log line.
            if (!pad || !SDL_GameControllerHasRumble(pad)) continue;
            if (SDL_GameControllerRumble(pad, level, level, static_cast<Uint32>(std::max(0, milliseconds))) == 0)
                any = true;
            else
                logInfo(std::string("Game pad rumble failed: ") + SDL_GetError());
        }
        return any;
    }

    void keepScreenAwake(bool on) override {
        if (on)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }

    void requestQuit() override {
        // The event is only queued here: the current frame finishes, and the window's next
        // pollEvents() reads it and ends the frame loop.
        SDL_Event e{};
        e.type = SDL_QUIT;
        if (SDL_PushEvent(&e) < 0) logError(std::string("The quit event could not be sent: ") + SDL_GetError());
    }

    bool openUrl(const std::string& url, std::string& error) override {
        if (SDL_OpenURL(url.c_str()) != 0) {
            error = SDL_GetError();
            return false;
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<DeviceBackend> makeSdlDeviceBackend() {
    return std::make_unique<SdlDeviceBackend>();
}

void installSdlDevice(Engine& engine) {
    engine.service<Device>().setBackend(makeSdlDeviceBackend());
}

}  // namespace sky
