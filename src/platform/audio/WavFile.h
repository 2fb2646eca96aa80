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

/// What a reader would make of a WAV file's samples, worked out without converting them.
struct WavLayout {
    int sampleRate = 0;
    int channels = 0;  ///< the channels kept: 1 or 2
    std::size_t frames = 0;
};

/// Something that tells, from a WAV file's first bytes (`head`) and its size, what its reader would make of it;
/// false when it cannot be sure from those alone, or the reader would refuse the file (which then is read whole).
using WavProbe = bool (*)(std::span<const std::uint8_t> head, std::size_t fileBytes, WavLayout& out);

/// Bytes from the start of a file that a probe is given: room for the chunks before the samples.
constexpr std::size_t kWavHeadBytes = 4096;

/// Installs the reader parseWav uses, and the probe that goes with it (none: files are read whole to be checked).
/// The desktop backend installs SDL's loader when it is linked in; returns true, so that it can be called from a
/// static initialiser.
bool setWavReader(WavReader reader, WavProbe probe = nullptr);

/// The layout of the WAV file at `path` from its header alone, through the installed reader's probe; false when
/// there is no probe, the file cannot be read, or the probe is not sure.
bool probeWavFile(const std::string& path, WavLayout& out);

/// Reads a RIFF/WAVE file held in memory with the installed reader (any layout it knows), converted to 16-bit
/// mono or stereo at its own rate. On failure, or with no reader installed, returns false and says what is
/// wrong in `error`.
bool parseWav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error);

/// Writes 16-bit PCM as a canonical 44-byte-header WAV file.
std::vector<std::uint8_t> encodeWav(const PcmData& pcm);

}  // namespace sky
