#pragma once

namespace sky {

class Engine;

/// The few services every button of a level reaches: the click, the interstitial before a scene change
/// and the global volume. A missing service is logged and the button goes on.
namespace inLevel {

/// The sound service's click.
void playClick();
/// The ad service's interstitial, when one is ready (the service logs when it is not).
void showInterstitial();
/// The global sound volume: 0 silent, 1 full. It outlives the scene.
void setGlobalVolume(Engine& engine, float volume);

}  // namespace inLevel
}  // namespace sky
