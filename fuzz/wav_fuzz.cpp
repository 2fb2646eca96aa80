// Feeds the WAV reader (the desktop backend's, the one the game plays its sounds through) arbitrary files. Every
// input must be refused with a reason or read as whole 16-bit frames that write back to a file reading the same.
#include <cstdlib>
#include <span>

#include "FuzzSupport.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sky::fuzz::quietLog();
    sky::PcmData pcm;
    std::string error;
    if (!sky::parseWav(std::span<const std::uint8_t>(data, size), pcm, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate <= 0) std::abort();
    if (pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) std::abort();
    // What the game does with a clip it read: keep it, and tell its length.
    sky::AudioClip clip("fuzz", pcm);
    if (!(clip.length() >= 0)) std::abort();
    const std::vector<std::uint8_t> again = sky::encodeWav(pcm);
    sky::PcmData back;
    if (!sky::parseWav(again, back, error) || back.samples != pcm.samples || back.channels != pcm.channels)
        std::abort();
    return 0;
}
