#pragma once
#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// The first screen of a run: it warms the ad service up (a rewarded video and an interstitial), keeps the
/// screen awake for the rest of the run and, three seconds of game time later, opens the main menu.
class SplashController : public Component {
public:
    /// How long the game's name stays up before the main menu opens, in seconds of game time.
    static constexpr double kSplashSeconds = 3;

    /// Opens "MainMenu" at once, replacing the splash; no loading panel.
    void LoadSplash();

    static void describe(Describe<SplashController>& d);

protected:
    void firstRun() override;
};

}  // namespace sky
