#pragma once
#include <cstdint>
#include <memory>

#include "platform/data/Describe.h"
#include "platform/engine/Component.h"

namespace sky {

class AudioClip;

/// Plays clips from its object: one main clip (music, a loop) and any number of overlapping one-shots,
/// all under the global volume of the audio service.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;  ///< the main clip, played by play() and when shown with playOnShown
    float volume = 1;                 ///< 0 to 1, applies to the main clip and every one-shot
    bool loop = false;                ///< the main clip starts over at its end
    bool playOnShown = false;         ///< plays the main clip every time its object is shown

    /// Starts the main clip from its beginning (stopping it first if it plays).
    void play();
    /// Silences the main clip and every one-shot of this source.
    void stop();
    /// Plays a clip once, overlapping whatever already plays, at volume × volumeScale.
    void playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    /// The main clip is sounding.
    bool isPlaying() const;

    /// A clip that plays as the first scene opens has the sound device opened while the window comes up.
    void readyAhead() override;

    static void describe(Describe<AudioSource>& d);

protected:
    void shown() override;
    void hidden() override;

private:
    std::uint64_t mainVoice_ = 0;
};

}  // namespace sky
