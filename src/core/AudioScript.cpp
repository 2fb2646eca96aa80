/*
 * Plays a scene's one-shot effects. Creation publishes the component as the shared instance,
 * through which other code can reach the public play methods. Each of these passes its own clip to
 * playOnce, which finds the audio source and starts the sound.
 */
#include "core/AudioScript.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/Describe.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace sky {

PublishedInstance<AudioScript> AudioScript::instance;

void AudioScript::describe(Describe<AudioScript>& d) {
    d.field("clickSound", &AudioScript::clickSound)
        .field("SettingsClick", &AudioScript::SettingsClick)
        .field("levelCompleteClip", &AudioScript::levelCompleteClip)
        .field("LevelFailedClip", &AudioScript::LevelFailedClip)
        .field("kiteCutSound", &AudioScript::kiteCutSound)
        .op("PlayClickSound", &AudioScript::PlayClickSound)
        .op("PlaySettingsClickSound", &AudioScript::PlaySettingsClickSound)
        .op("PlayLevelCompleteSound", &AudioScript::PlayLevelCompleteSound)
        .op("playLevelFailedSound", &AudioScript::playLevelFailedSound)
        .op("PlayKiteCutSound", &AudioScript::PlayKiteCutSound);
}

void AudioScript::created() {
    instance.publish(this);
}

// The source is looked up on every call, so no reference to it is kept between plays. It is
// checked before the clip: a missing source logs an error even when there is no clip to play.
void AudioScript::playOnce(const std::shared_ptr<AudioClip>& clip) {
    AudioSource* source = getComponent<AudioSource>();
    if (!source) {
        logError("AudioScript on " + sceneObject().path() + " has no audio source to play on");
        return;
    }
    // An unset clip is skipped without a log line, so a scene may leave any of the sounds empty.
    if (clip) source->playOneShot(clip, 1);
}

void AudioScript::PlayClickSound() {
    playOnce(clickSound);
}
void AudioScript::PlaySettingsClickSound() {
    playOnce(SettingsClick);
}
void AudioScript::PlayLevelCompleteSound() {
    playOnce(levelCompleteClip);
}
void AudioScript::playLevelFailedSound() {
    playOnce(LevelFailedClip);
}
void AudioScript::PlayKiteCutSound() {
    playOnce(kiteCutSound);
}

SKY_COMPONENT(AudioScript);

}  // namespace sky
