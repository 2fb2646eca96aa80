#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/engine/Engine.h"

namespace sky {

class AudioClip;
class AudioSource;

/// How the audio service starts.
struct AudioOptions {
    bool useDevice = true;   ///< false: silent from the start, no device is tried
    std::string deviceName;  ///< empty: the system's default device
};

/// One sound that started playing, as tests and the automation driver read it back.
struct PlayedSound {
    std::string clip;         ///< the clip's name ("click")
    float volume = 1;         ///< the source's volume times the one-shot's scale
    std::uint64_t frame = 0;  ///< the frame in which it started
    float globalVolume = 1;   ///< the global volume in force when it started (0: not heard)
    bool oneShot = false;
    bool loop = false;
    std::string source;  ///< path of the object whose audio source played it
};

/// The game's sound: every voice that audio sources start, one global volume (the listener's gain) that
/// lives with the engine and so stays in force across scene loads, and a record of everything played.
/// Without a sound device the game runs silent, says so once in the log, and still records.
class Audio : public EngineSystem {
public:
    Audio();
    explicit Audio(AudioOptions options);
    ~Audio() override;

    /// Starts opening the system's default sound device on a thread of its own (several milliseconds of a start),
    /// for the next audio service made with the default device to take over; one made silent lets it go.
    static void openDefaultDeviceAhead();

    /// 0 silences every sound, 1 is full volume; clamped to [0, 1].
    void setGlobalVolume(float volume);
    float globalVolume() const { return globalVolume_; }
    /// A sound device is open and voices are heard.
    bool hasDevice() const { return output_ != nullptr; }
    /// The master gain as the device holds it; -1 without a device.
    float deviceListenerGain() const;

    /// The sounds started so far, in order, device or not. A long session keeps only the most recent
    /// kMaxRecorded (older half dropped at once when full).
    static constexpr std::size_t kMaxRecorded = 20000;
    const std::vector<PlayedSound>& played() const { return played_; }
    void clearPlayed() {
        playedDropped_ += played_.size();
        played_.clear();
    }
    /// The index, counted from the first sound of the run, of played().front(): indices keep counting on
    /// when old records are let go, so a reader can ask for what started since the last index it saw.
    std::size_t firstPlayedIndex() const { return playedDropped_; }
    /// How many sounds started in the whole run.
    std::size_t playedTotal() const { return playedDropped_ + played_.size(); }
    /// Voices that are still sounding.
    std::size_t voiceCount() const { return voices_.size(); }

    // ---- used by AudioSource ----
    /// Starts a voice for a source; returns its id (never 0).
    std::uint64_t startVoice(AudioSource& source, std::shared_ptr<AudioClip> clip, float volumeScale, bool oneShot,
                             bool loop);
    /// Stops the voices of a source: only its main voice, or every one of them.
    void stopVoices(const AudioSource& source, bool mainOnly);
    bool voicePlaying(std::uint64_t id) const;

    void endFrame(Engine& engine) override;

private:
    struct Voice {
        std::uint64_t id;
        Ref<AudioSource> source;  ///< reads none once the source is destroyed; its voices end then
        std::shared_ptr<AudioClip> clip;
        float scale;
        bool oneShot;
        bool loop;
        double endsAt;  ///< real time; ignored for loops
        unsigned out;   ///< the output's voice, 0 when silent
    };
    void stop(Voice& v);

    std::unique_ptr<AudioOutput> output_;
    float globalVolume_ = 1;
    std::vector<PlayedSound> played_;
    std::size_t playedDropped_ = 0;
    std::vector<Voice> voices_;
    std::uint64_t nextId_ = 1;
};

}  // namespace sky
