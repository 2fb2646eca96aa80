/*
 * Lets an object play sounds through the engine's audio service. The service owns the voices; the
 * source remembers only the id of its main one, with 0 for none, and showing or hiding the object
 * can start and stop playback.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace sky {

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnShown", &AudioSource::playOnShown)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop);
}
SKY_COMPONENT(AudioSource);

void AudioSource::play() {
    if (!isShown()) {
        logInfo("AudioSource on " + sceneObject().path() + ": not shown, so nothing plays");
        return;
    }
    if (!clip) {
        logInfo("AudioSource on " + sceneObject().path() + ": no clip to play");
        return;
    }
    Audio& audio = engine().service<Audio>();
    // Ends only the previous main voice, so a replay restarts the clip while one-shots sound on.
    audio.stopVoices(*this, true);
    mainVoice_ = audio.startVoice(*this, clip, 1, false, loop);
}

void AudioSource::stop() {
    // Looks the service up without requiring it, since hidden() also comes through here.
    if (Audio* audio = engine().findService<Audio>()) audio->stopVoices(*this, false);
    mainVoice_ = 0;
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!isShown()) {
        logInfo("AudioSource on " + sceneObject().path() + ": not shown, so nothing plays");
        return;
    }
    if (!oneShot) {
        logInfo("AudioSource on " + sceneObject().path() + ": no clip to play");
        return;
    }
    // The returned id is dropped: isPlaying() never reports one-shots, and stop() reaches them
    // through the source instead.
    engine().service<Audio>().startVoice(*this, oneShot, volumeScale, true, false);
}

bool AudioSource::isPlaying() const {
    const Audio* audio = engine().findService<Audio>();
    return mainVoice_ != 0 && audio && audio->voicePlaying(mainVoice_);
}

void AudioSource::readyAhead() {
    // Otherwise the device would open with this first sound, and the sound wait for it.
    if (playOnShown && clip) Audio::openAheadNow();
}

void AudioSource::shown() {
    if (playOnShown) play();
}

void AudioSource::hidden() {
    stop();
}

}  // namespace sky
