// WAV decoding for the browser build, installed as the platform's reader: uncompressed RIFF/WAVE (integer PCM of 8 to
// 32 bits and 32-bit float, plain or extensible headers), converted to the 16-bit samples the mixer takes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/audio/WavFile.h"

namespace sky {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

/// One sample at `p` as a 16-bit value.
std::int16_t sample16(const std::uint8_t* p, std::uint16_t format, int bits) {
    if (format == kFormatFloat) {
        float f;
        std::memcpy(&f, p, sizeof f);
        if (!std::isfinite(f)) f = 0;
        return static_cast<std::int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
    }
    switch (bits) {
        case 8:
            return static_cast<std::int16_t>((static_cast<int>(p[0]) - 128) << 8);  // 8-bit WAV is unsigned
        case 16:
            return static_cast<std::int16_t>(u16(p));
        case 24:
            return static_cast<std::int16_t>(u16(p + 1));
        default:
            return static_cast<std::int16_t>(u16(p + 2));
    }
}

bool readWav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error) {
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a WAV file we can play (no RIFF/WAVE header)";
        return false;
    }
    const std::uint8_t* fmt = nullptr;
    std::size_t fmtSize = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::size_t size = u32(chunk + 4);
        const std::size_t body = at + 8;
        const std::size_t available = std::min(size, bytes.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            fmt = chunk + 8;
            fmtSize = available;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = available;  // a file cut short keeps what it has
        }
        if (size > bytes.size() - body) break;
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!fmt || fmtSize < 16) {
        error = "not a WAV file we can play (no format chunk)";
        return false;
    }
    if (!data) {
        error = "not a WAV file we can play (no data chunk)";
        return false;
    }
    std::uint16_t format = u16(fmt);
    const int channels = u16(fmt + 2);
    const int rate = static_cast<int>(u32(fmt + 4));
    const int blockAlign = u16(fmt + 12);
    const int bits = u16(fmt + 14);
    if (format == kFormatExtensible && fmtSize >= 26) format = u16(fmt + 24);  // the sub-format's first two bytes
    if (channels < 1 || rate < 1000 || rate > 384000) {
        error = "unsupported layout: " + std::to_string(channels) + " channel(s) at " + std::to_string(rate) + " Hz";
        return false;
    }
    const bool intPcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floatPcm = format == kFormatFloat && bits == 32;
    if (!intPcm && !floatPcm) {
        error = "not a WAV file we can play (encoding " + std::to_string(format) + ", " + std::to_string(bits) +
                " bits; only uncompressed PCM)";
        return false;
    }
    const int bytesPerSample = bits / 8;
    if (blockAlign < channels * bytesPerSample) {
        error = "not a WAV file we can play (block size " + std::to_string(blockAlign) + " too small)";
        return false;
    }
    // More than two channels are folded down to the first two; the game's sounds are heard at the listener.
    const int kept = std::min(channels, 2);
    const std::size_t frames = dataSize / static_cast<std::size_t>(blockAlign);
    out.sampleRate = rate;
    out.channels = kept;
    out.samples.resize(frames * static_cast<std::size_t>(kept));
    if (format == kFormatPcm && bits == 16 && blockAlign == kept * 2) {
        // The common layout (the game's own sounds) is already the mixer's: one straight pass, not a call a sample.
        for (std::size_t i = 0; i < out.samples.size(); ++i)
            out.samples[i] = static_cast<std::int16_t>(u16(data + 2 * i));
        return true;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* frame = data + f * static_cast<std::size_t>(blockAlign);
        for (int c = 0; c < kept; ++c)
            out.samples[f * static_cast<std::size_t>(kept) + static_cast<std::size_t>(c)] =
                sample16(frame + c * bytesPerSample, format, bits);
    }
    return true;
}

// Installed before main runs, as the desktop's reader is.
const bool kInstalled = setWavReader(&readWav);

}  // namespace

}  // namespace sky
