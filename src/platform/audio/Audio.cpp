#include "platform/audio/Audio.h"

#include <algorithm>
#include <future>
#include <optional>
#include <utility>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace sky {

namespace {
/// A volume as a gain in [0, 1]; a NaN silences rather than blasts.
float gainOf(float volume) {
    return volume >= 0 ? std::min(volume, 1.0f) : 0.0f;
}

/// The default device as a thread opened it ahead.
struct OpenedAhead {
    std::unique_ptr<AudioOutput> output;
    std::string error;
};

std::future<OpenedAhead>& openingAhead() {
    static std::future<OpenedAhead> opening;
    return opening;
}

}  // namespace

void Audio::openDefaultDeviceAhead() {
    if (openingAhead().valid()) return;
    openingAhead() = std::async(std::launch::async, [] {
        OpenedAhead a;
        a.output = openOpenAlOutput("", a.error);
        return a;
    });
}

Audio::Audio() : Audio(AudioOptions{}) {}

Audio::Audio(AudioOptions options) {
    // A device opened ahead serves a service that asks for the default one; any other lets it go.
    std::optional<OpenedAhead> ahead;
    if (openingAhead().valid()) ahead = openingAhead().get();
    if (!options.useDevice) {
        logInfo("No audio device: the game runs silent (sound output is off)");
        return;
    }
    std::string error;
    if (ahead && options.deviceName.empty()) {
        output_ = std::move(ahead->output);
        error = std::move(ahead->error);
    } else {
        ahead.reset();
        output_ = openOpenAlOutput(options.deviceName, error);
    }
    if (!output_) {
        logInfo("No audio device: the game runs silent (" + error + ")");
        return;
    }
    output_->setListenerGain(globalVolume_);
    logInfo("Audio: playing on " + output_->name());
}

Audio::~Audio() {
    for (Voice& v : voices_) stop(v);
}

void Audio::setGlobalVolume(float volume) {
    globalVolume_ = gainOf(volume);
    if (output_) output_->setListenerGain(globalVolume_);
}

float Audio::deviceListenerGain() const {
    return output_ ? output_->listenerGain() : -1.0f;
}

std::uint64_t Audio::startVoice(AudioSource& source, std::shared_ptr<AudioClip> clip, float volumeScale, bool oneShot,
                                bool loop) {
    Engine& engine = source.engine();
    const float scale = volumeScale >= 0 ? volumeScale : 0.0f;
    const float gain = gainOf(gainOf(source.volume) * scale);
    if (played_.size() >= kMaxRecorded) {
        played_.erase(played_.begin(), played_.begin() + kMaxRecorded / 2);
        playedDropped_ += kMaxRecorded / 2;
    }
    played_.push_back(PlayedSound{clip->name(), gain, engine.time().frameCount, globalVolume_, oneShot, loop,
                                  source.sceneObject().path()});
    Voice v{nextId_++, Ref<AudioSource>(source), clip, scale, oneShot, loop, engine.time().realTime + clip->length(),
            0};
    if (output_) v.out = output_->startVoice(clip, gain, loop);
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Audio::stop(Voice& v) {
    if (output_ && v.out) output_->stopVoice(v.out);
    v.out = 0;
}

void Audio::stopVoices(const AudioSource& source, bool mainOnly) {
    std::erase_if(voices_, [&](Voice& v) {
        if (v.source.get() != &source || (mainOnly && v.oneShot)) return false;
        stop(v);
        return true;
    });
}

bool Audio::voicePlaying(std::uint64_t id) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
}

void Audio::endFrame(Engine& engine) {
    const double now = engine.time().realTime;
    std::erase_if(voices_, [&](Voice& v) {
        if (v.source && (v.loop || now < v.endsAt - 1e-9)) {
            // A source's volume may change while its voices sound; they follow it.
            if (output_ && v.out) output_->setVoiceGain(v.out, gainOf(gainOf(v.source->volume) * v.scale));
            return false;
        }
        stop(v);
        return true;
    });
}

}  // namespace sky
