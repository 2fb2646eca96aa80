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

/// Reads a RIFF/WAVE file held in memory (any layout the platform's WAV loader knows), converted to 16-bit
/// mono or stereo at its own rate. On failure returns false and says what is wrong in `error`.
/// Implemented by the backend (SDL's loader).
bool parseWav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error);

/// Writes 16-bit PCM as a canonical 44-byte-header WAV file.
std::vector<std::uint8_t> encodeWav(const PcmData& pcm);

}  // namespace sky
