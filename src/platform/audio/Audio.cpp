#include "platform/audio/Audio.h"

#include <algorithm>
#include <chrono>
#include <future>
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

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kOpenOnAThread = false;  // a browser page without workers has one thread: the first sound opens it
#else
constexpr bool kOpenOnAThread = true;
#endif

}  // namespace

/// A device opening on a thread of its own once told to go (on a page without threads, in place when waited for).
struct Audio::Opening {
    /// A device as the thread opened it: the output, or why there is none.
    struct Opened {
        std::unique_ptr<AudioOutput> output;
        std::string error;
    };

    explicit Opening(AudioOpener open) {
        result = std::async(kOpenOnAThread ? std::launch::async : std::launch::deferred,
                            [open = std::move(open), asked = go.get_future()]() mutable {
                                Opened o;
                                if (asked.get()) o.output = open(o.error);
                                return o;
                            });
    }
    /// A thread still waiting gives up; the result's future then waits for it to end, closing what it opened.
    ~Opening() { tell(false); }
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;

    void tell(bool open) {
        if (told) return;
        told = true;
        go.set_value(open);
    }
    /// Told to go and done: taking the result will not wait for the thread.
    bool ready() const {
        return told && (!kOpenOnAThread || result.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    }

    std::promise<bool> go;
    bool told = false;
    std::future<Opened> result;
};

std::unique_ptr<Audio::Opening>& Audio::ahead() {
    static std::unique_ptr<Opening> readied;
    return readied;
}

void Audio::openDefaultDeviceAhead() {
    if (!kOpenOnAThread || ahead()) return;
    ahead() = std::make_unique<Opening>([](std::string& error) { return openOpenAlOutput("", error); });
}

void Audio::openAheadNow() {
    if (ahead()) ahead()->tell(true);
}

Audio::Audio() : Audio(AudioOptions{}) {}

Audio::Audio(AudioOptions options) {
    // A device readied ahead serves a service that asks for the default one; any other lets it go.
    std::unique_ptr<Opening> readied = std::move(ahead());
    if (!options.useDevice) {
        logInfo("No audio device: the game runs silent (sound output is off)");
        return;
    }
    if (options.open) {
        opener_ = std::move(options.open);
    } else if (readied && options.deviceName.empty()) {
        opening_ = std::move(readied);
    } else {
        opener_ = [name = options.deviceName](std::string& error) { return openOpenAlOutput(name, error); };
    }
    if (!options.openOnFirstSound) {
        beginOpening();
        settle(true);
    }
}

Audio::~Audio() {
    for (Voice& v : voices_) stop(v);
}

void Audio::beginOpening() {
    if (output_) return;
    if (!opening_ && opener_) {
        opening_ = std::make_unique<Opening>(std::move(opener_));
        opener_ = nullptr;
    }
    if (opening_) opening_->tell(true);
}

void Audio::settle(bool wait) {
    if (!opening_ || !opening_->told || (!wait && !opening_->ready())) return;
    Opening::Opened opened = opening_->result.get();
    opening_.reset();
    output_ = std::move(opened.output);
    if (!output_) {
        logInfo("No audio device: the game runs silent (" + opened.error + ")");
        for (Voice& v : voices_) v.waiting = false;  // they go on silent, on their own clock
        return;
    }
    output_->setListenerGain(globalVolume_);
    logInfo("Audio: playing on " + output_->name());
    for (Voice& v : voices_) {
        if (!v.waiting) continue;
        v.waiting = false;
        if (!v.source) continue;  // its source went while it waited: it ends at this frame's end
        v.out = output_->startVoice(v.clip, voiceGain(v), v.loop);
        // Heard from its beginning now, so it ends a whole clip from now.
        v.endsAt = now_ + v.clip->length();
    }
}

float Audio::voiceGain(const Voice& v) const {
    return gainOf(gainOf(v.source->volume) * v.scale);
}

void Audio::setGlobalVolume(float volume) {
    globalVolume_ = gainOf(volume);
    if (output_) output_->setListenerGain(globalVolume_);
}

bool Audio::hasDevice() {
    beginOpening();
    settle(true);
    return output_ != nullptr;
}

float Audio::deviceListenerGain() {
    beginOpening();
    settle(true);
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
    now_ = engine.time().realTime;
    beginOpening();
    settle(!kOpenOnAThread);
    Voice v{nextId_++, Ref<AudioSource>(source), clip, scale, oneShot, loop, now_ + clip->length(), 0, false};
    if (output_) {
        v.out = output_->startVoice(clip, gain, loop);
    } else if (opening_) {
        if (std::none_of(voices_.begin(), voices_.end(), [](const Voice& w) { return w.waiting; }))
            waitingSince_ = engine.time().frameCount;
        v.waiting = true;
    }
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Audio::stop(Voice& v) {
    if (output_ && v.out) output_->stopVoice(v.out);
    v.out = 0;
    v.waiting = false;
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
    now_ = engine.time().realTime;
    // A sound waits for the device no longer than the frame after the one that started it; a device opened ahead
    // with nothing to play yet is taken over once it is ready.
    const bool waiting = std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.waiting; });
    settle(waiting && engine.time().frameCount > waitingSince_);
    std::erase_if(voices_, [&](Voice& v) {
        if (v.source && (v.loop || v.waiting || now_ < v.endsAt - 1e-9)) {
            // A source's volume may change while its voices sound; they follow it.
            if (output_ && v.out) output_->setVoiceGain(v.out, voiceGain(v));
            return false;
        }
        stop(v);
        return true;
    });
}

}  // namespace sky
