#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/engine/Engine.h"

namespace sky {

class AudioClip;
class AudioSource;

/// Opens a sound output; returns none and says why in `error` when it cannot.
using AudioOpener = std::function<std::unique_ptr<AudioOutput>(std::string& error)>;

/// How the audio service starts.
struct AudioOptions {
    bool useDevice = true;   ///< false: silent from the start, no device is tried
    std::string deviceName;  ///< empty: the system's default device
    /// true: the device opens with the first sound, on a thread of its own, so that a scene that plays nothing
    /// holds none of the device's memory (several MiB of mixing state); false: it opens now.
    bool openOnFirstSound = true;
    /// Opens the output instead of OpenAL's device named deviceName (tests give their own).
    AudioOpener open = nullptr;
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
/// A sound started while the device is still opening is kept until it opens, within the frame after the one that
/// started it, and then plays from its beginning.
class Audio : public EngineSystem {
public:
    Audio();
    explicit Audio(AudioOptions options);
    ~Audio() override;

    /// Readies a thread of its own to open the system's default sound device (several milliseconds of a start)
    /// when the first sound asks, or at once after openAheadNow(), for the next audio service made with the
    /// default device to take over; one made silent lets it go. Call it before a library loads: no thread starts
    /// meanwhile. Does nothing on a browser page without threads, where the first sound opens the device.
    static void openDefaultDeviceAhead();
    /// The device readied by openDefaultDeviceAhead() opens now, without waiting for the first sound: for a scene
    /// that plays as it opens.
    static void openAheadNow();

    /// 0 silences every sound, 1 is full volume; clamped to [0, 1].
    void setGlobalVolume(float volume);
    float globalVolume() const { return globalVolume_; }
    /// A sound device is open and voices are heard; waits for a device that is still opening.
    bool hasDevice();
    /// The master gain as the device holds it; -1 without a device. Waits for a device that is still opening.
    float deviceListenerGain();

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
        bool waiting;   ///< started while the device was opening: it sounds once the device is open
    };
    void stop(Voice& v);
    /// Starts opening the device for the first sound, unless it is open, opening or given up.
    void beginOpening();
    /// Takes over the device once it has opened (`wait`: waits for it), and starts the voices that waited for it.
    void settle(bool wait);
    /// The gain a voice sounds at: its source's volume times its scale. The source must be there.
    float voiceGain(const Voice& v) const;

    struct Opening;
    static std::unique_ptr<Opening>& ahead();

    AudioOpener opener_;                ///< opens the device for the first sound; none once it is opening or given up
    std::unique_ptr<Opening> opening_;  ///< the device opening on a thread of its own, or ready to
    std::uint64_t waitingSince_ = 0;    ///< the frame of the oldest voice waiting for the device
    double now_ = 0;                    ///< real time of the latest frame the service heard of
    std::unique_ptr<AudioOutput> output_;
    float globalVolume_ = 1;
    std::vector<PlayedSound> played_;
    std::size_t playedDropped_ = 0;
    std::vector<Voice> voices_;
    std::uint64_t nextId_ = 1;
};

}  // namespace sky
