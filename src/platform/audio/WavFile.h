#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sky {

/// Sound samples as the mixer takes them: signed 16-bit, channels interleaved.
struct PcmData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;

    /// Sample frames (one sample per channel each).
    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    /// Duration in seconds.
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

/// Something that reads a RIFF/WAVE file held in memory into 16-bit mono or stereo at its own rate; false with
/// `error` filled when it cannot.
using WavReader = bool (*)(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error);

/// Installs the reader parseWav uses. The desktop backend installs SDL's loader when it is linked in; returns
/// true, so that it can be called from a static initialiser.
bool setWavReader(WavReader reader);

/// Reads a RIFF/WAVE file held in memory with the installed reader (any layout it knows), converted to 16-bit
/// mono or stereo at its own rate. On failure, or with no reader installed, returns false and says what is
/// wrong in `error`.
bool parseWav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error);

/// Writes 16-bit PCM as a canonical 44-byte-header WAV file.
std::vector<std::uint8_t> encodeWav(const PcmData& pcm);

}  // namespace sky
