#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SharedInstance.h"

namespace sky {

template <class T>
class Describe;
class Slider;

/// Holds the player's health bar, which the player's kite fills with its raw life every frame and
/// shows while it fights.
class GameManager : public Component {
public:
    Ref<Slider> kiteHealthSlider;

    /// The scene's GameManager, found on first use; logs an error line and yields none without one.
    static GameManager* Instance();

    /// For scene events: write a line to the log, nothing more.
    void LevelComplete();
    void LevelFailed();

    static void describe(Describe<GameManager>& d);

private:
    static FoundInstance<GameManager> instance;
};

}  // namespace sky
