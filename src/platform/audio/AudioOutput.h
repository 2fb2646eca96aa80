#pragma once
#include <memory>
#include <string>

namespace sky {

class AudioClip;

/// Where voices become sound: a device, or nothing at all. The audio service decides what plays; an
/// output only makes it heard. Voice numbers are the output's own; 0 is never a voice.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// Starts a clip at a gain (0 = silent, 1 = as recorded). Returns 0 when it cannot.
    virtual unsigned startVoice(const std::shared_ptr<const AudioClip>& clip, float gain, bool loop) = 0;
    virtual void setVoiceGain(unsigned voice, float gain) = 0;
    virtual void stopVoice(unsigned voice) = 0;
    /// False once the voice has run to its end or was stopped.
    virtual bool voicePlaying(unsigned voice) = 0;
    /// The master gain over every voice.
    virtual void setListenerGain(float gain) = 0;
    /// The master gain as the device holds it.
    virtual float listenerGain() = 0;
    /// The device's name.
    virtual std::string name() const = 0;
};

/// Opens an OpenAL device (the default one when `deviceName` is empty) with a context. Returns none and
/// says why in `error` when no device opens.
std::unique_ptr<AudioOutput> openOpenAlOutput(const std::string& deviceName, std::string& error);

}  // namespace sky
