#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/efx.h>)
#include <AL/efx.h>  // the browser's OpenAL has no effects, and no header for them
#endif

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Log.h"

namespace sky {

namespace {

std::string alErrorName(ALenum e) {
    switch (e) {
        case AL_INVALID_NAME:
            return "AL_INVALID_NAME";
        case AL_INVALID_ENUM:
            return "AL_INVALID_ENUM";
        case AL_INVALID_VALUE:
            return "AL_INVALID_VALUE";
        case AL_INVALID_OPERATION:
            return "AL_INVALID_OPERATION";
        case AL_OUT_OF_MEMORY:
            return "AL_OUT_OF_MEMORY";
        default: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%04x", static_cast<unsigned>(e));
            return buf;
        }
    }
}

/// Logs and returns false when the last OpenAL call failed.
bool alOk(const char* what) {
    const ALenum e = alGetError();
    if (e == AL_NO_ERROR) return true;
    logError(std::string("OpenAL: ") + what + " failed: " + alErrorName(e));
    return false;
}

/// Voices beyond this stop the oldest one: a burst of clicks never runs the device out of sources.
constexpr std::size_t kMaxVoices = 32;

class OpenAlOutput final : public AudioOutput {
public:
    OpenAlOutput(ALCdevice* device, ALCcontext* context, std::string name)
        : device_(device), context_(context), name_(std::move(name)) {}

    ~OpenAlOutput() override {
        alcMakeContextCurrent(context_);
        for (auto& [id, v] : voices_) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
        }
        alOk("deleting sources");
        for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.buffer);
        alOk("deleting buffers");
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        if (!alcCloseDevice(device_)) logError("OpenAL: closing the device failed");
    }

    unsigned startVoice(const std::shared_ptr<const AudioClip>& clip, float gain, bool loop) override {
        if (!clip || clip->frames() == 0) return 0;
        alcMakeContextCurrent(context_);
        reap();
        if (voices_.size() >= kMaxVoices) stopVoice(voices_.begin()->first);
        const ALuint buffer = bufferFor(clip);
        if (!buffer) return 0;
        ALuint source = 0;
        alGenSources(1, &source);
        if (!alOk("creating a source")) return 0;
        // Every voice is heard as if at the listener: the game's sounds are interface sounds.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(source, AL_GAIN, std::max(0.0f, gain));
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        if (!alOk("setting up a source")) {
            alDeleteSources(1, &source);
            alGetError();
            return 0;
        }
        alSourcePlay(source);
        if (!alOk("starting a source")) {
            alDeleteSources(1, &source);
            alGetError();
            return 0;
        }
        const unsigned id = nextVoice_++;
        voices_[id] = Voice{source, clip};
        return id;
    }

    void setVoiceGain(unsigned voice, float gain) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        alcMakeContextCurrent(context_);
        alSourcef(it->second.source, AL_GAIN, std::max(0.0f, gain));
        alOk("setting a source's gain");
    }

    void stopVoice(unsigned voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        alcMakeContextCurrent(context_);
        alSourceStop(it->second.source);
        alOk("stopping a source");
        alDeleteSources(1, &it->second.source);
        alOk("deleting a source");
        voices_.erase(it);
    }

    bool voicePlaying(unsigned voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return false;
        alcMakeContextCurrent(context_);
        ALint state = AL_STOPPED;
        alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
        if (!alOk("reading a source's state")) return false;
        return state == AL_PLAYING || state == AL_INITIAL;
    }

    void setListenerGain(float gain) override {
        alcMakeContextCurrent(context_);
        alListenerf(AL_GAIN, std::max(0.0f, gain));
        alOk("setting the listener gain");
    }

    float listenerGain() override {
        alcMakeContextCurrent(context_);
        ALfloat g = 0;
        alGetListenerf(AL_GAIN, &g);
        alOk("reading the listener gain");
        return g;
    }

    std::string name() const override { return name_; }

private:
    struct Voice {
        ALuint source;
        std::shared_ptr<const AudioClip> clip;  ///< keeps the buffer's clip alive while it plays
    };
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer;
    };

    /// Frees the sources of voices that ran to their end, and the buffers of clips nobody holds.
    void reap() {
        for (auto it = voices_.begin(); it != voices_.end();) {
            ALint state = AL_STOPPED;
            alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
            if (alOk("reading a source's state") && (state == AL_PLAYING || state == AL_INITIAL)) {
                ++it;
                continue;
            }
            alDeleteSources(1, &it->second.source);
            alOk("deleting a finished source");
            it = voices_.erase(it);
        }
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (!it->second.clip.expired()) {
                ++it;
                continue;
            }
            alDeleteBuffers(1, &it->second.buffer);
            alOk("deleting a buffer");
            it = buffers_.erase(it);
        }
    }

    ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end() && !it->second.clip.expired()) return it->second.buffer;
        // The device keeps its own copy: samples read again for it go as soon as it has them.
        const std::shared_ptr<const PcmData> samples = clip->samples();
        const PcmData& pcm = *samples;
        if (pcm.samples.empty()) return 0;
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (!alOk("creating a buffer")) return 0;
        alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(std::int16_t)), pcm.sampleRate);
        if (!alOk(("filling the buffer of \"" + clip->name() + "\"").c_str())) {
            alDeleteBuffers(1, &buffer);
            alGetError();
            return 0;
        }
        buffers_[clip.get()] = Buffer{clip, buffer};
        return buffer;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::string name_;
    std::map<unsigned, Voice> voices_;  ///< in start order: the oldest is stopped first when all are busy
    std::map<const AudioClip*, Buffer> buffers_;
    unsigned nextVoice_ = 1;
};

}  // namespace

std::unique_ptr<AudioOutput> openOpenAlOutput(const std::string& deviceName, std::string& error) {
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) {
        error = deviceName.empty() ? "no default sound device" : "no sound device named \"" + deviceName + "\"";
        return nullptr;
    }
    // OpenAL Soft 1.19 mixes through 256 voices that it makes and clears with the context, whatever is asked for
    // (about 30 KiB each: 7.4 MiB). The part of a voice an attribute changes is its effect sends (1.5 KiB a send,
    // two by default), and the game plays nothing through effects: none saves 0.75 MiB. The source counts ask for
    // what the game plays at once; 1.19 raises their sum to 256 sources, which cost nothing until made.
    const ALCint attributes[] = {ALC_MONO_SOURCES,
                                 static_cast<ALCint>(kMaxVoices),
                                 ALC_STEREO_SOURCES,
                                 static_cast<ALCint>(kMaxVoices),
#ifdef ALC_MAX_AUXILIARY_SENDS
                                 ALC_MAX_AUXILIARY_SENDS,
                                 0,
#endif
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        error = "the sound device would not make a context (ALC error " +
                std::to_string(static_cast<int>(alcGetError(device))) + ")";
        alcCloseDevice(device);
        return nullptr;
    }
    if (!alcMakeContextCurrent(context)) {
        error = "the sound device's context could not be made current";
        alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    alGetError();  // start from a clean error state
    return std::make_unique<OpenAlOutput>(device, context, deviceName.empty() ? "the default device" : deviceName);
}

}  // namespace sky
