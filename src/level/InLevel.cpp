/*
 * Looks up the audio and ad scripts afresh at each call, so no pointer to them is kept across
 * scenes.
 */
#include "level/InLevel.h"

#include "ads/AdsPluginScript.h"
#include "core/AudioScript.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Log.h"

namespace sky::inLevel {

void playClick() {
    if (AudioScript* audio = AudioScript::instance.get())
        audio->PlayClickSound();
    else
        logInfo("No AudioScript in the scene: no click");
}

void showInterstitial() {
    if (AdsPluginScript* ads = AdsPluginScript::Instance())
        ads->ShowInterstitial();
    else
        logInfo("No AdsPluginScript running: no interstitial");
}

// Needs no script in the scene: Audio comes from the engine itself.
void setGlobalVolume(Engine& engine, float volume) {
    engine.service<Audio>().setGlobalVolume(volume);
}

}  // namespace sky::inLevel
