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

/// What a walk over a file's chunks finds: its format chunk, and where its data chunk starts and how many of the
/// bytes it claims the file holds (a file cut short keeps what it has).
struct Chunks {
    const std::uint8_t* fmt = nullptr;
    std::size_t fmtSize = 0;
    bool hasData = false;
    std::size_t dataAt = 0;
    std::size_t dataSize = 0;
};

/// Walks the chunks of a file of `fileBytes` bytes whose first bytes are `head` (all of them, or its start for a
/// look at the header alone); false when the walk needs bytes beyond `head`.
bool walkChunks(std::span<const std::uint8_t> head, std::size_t fileBytes, Chunks& found) {
    for (std::size_t at = 12; at + 8 <= fileBytes;) {
        if (at + 8 > head.size()) return false;
        const std::uint8_t* chunk = head.data() + at;
        const std::size_t size = u32(chunk + 4);
        const std::size_t body = at + 8;
        const std::size_t available = std::min(size, fileBytes - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (body + available > head.size()) return false;
            found.fmt = chunk + 8;
            found.fmtSize = available;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            found.hasData = true;
            found.dataAt = body;
            found.dataSize = available;
        }
        if (size > fileBytes - body) break;
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return true;
}

/// The samples' layout as the format chunk gives it.
struct Format {
    std::uint16_t format = 0;
    int channels = 0;
    int rate = 0;
    int blockAlign = 0;
    int bits = 0;
};

/// Reads and checks the format chunk; false with what is wrong in `error` when it is not one this reader plays.
bool readFormat(const Chunks& found, Format& f, std::string& error) {
    if (!found.fmt || found.fmtSize < 16) {
        error = "not a WAV file we can play (no format chunk)";
        return false;
    }
    if (!found.hasData) {
        error = "not a WAV file we can play (no data chunk)";
        return false;
    }
    const std::uint8_t* fmt = found.fmt;
    f.format = u16(fmt);
    f.channels = u16(fmt + 2);
    f.rate = static_cast<int>(u32(fmt + 4));
    f.blockAlign = u16(fmt + 12);
    f.bits = u16(fmt + 14);
    if (f.format == kFormatExtensible && found.fmtSize >= 26) f.format = u16(fmt + 24);  // the sub-format's first bytes
    if (f.channels < 1 || f.rate < 1000 || f.rate > 384000) {
        error =
            "unsupported layout: " + std::to_string(f.channels) + " channel(s) at " + std::to_string(f.rate) + " Hz";
        return false;
    }
    const bool intPcm = f.format == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool floatPcm = f.format == kFormatFloat && f.bits == 32;
    if (!intPcm && !floatPcm) {
        error = "not a WAV file we can play (encoding " + std::to_string(f.format) + ", " + std::to_string(f.bits) +
                " bits; only uncompressed PCM)";
        return false;
    }
    if (f.blockAlign < f.channels * (f.bits / 8)) {
        error = "not a WAV file we can play (block size " + std::to_string(f.blockAlign) + " too small)";
        return false;
    }
    return true;
}

bool hasRiffHeader(std::span<const std::uint8_t> head) {
    return head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
           std::memcmp(head.data() + 8, "WAVE", 4) == 0;
}

/// What readWav makes of a file, from its header alone: the format chunk and the data chunk's size. Anything it
/// would refuse is left for it to say.
bool probeWav(std::span<const std::uint8_t> head, std::size_t fileBytes, WavLayout& out) {
    if (fileBytes == 0 || !hasRiffHeader(head)) return false;
    Chunks found;
    Format f;
    std::string error;
    if (!walkChunks(head, fileBytes, found) || !readFormat(found, f, error)) return false;
    out.sampleRate = f.rate;
    out.channels = std::min(f.channels, 2);
    out.frames = found.dataSize / static_cast<std::size_t>(f.blockAlign);
    return true;
}

bool readWav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error) {
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    if (!hasRiffHeader(bytes)) {
        error = "not a WAV file we can play (no RIFF/WAVE header)";
        return false;
    }
    Chunks found;
    walkChunks(bytes, bytes.size(), found);  // the whole file is here: the walk needs nothing more
    Format f;
    if (!readFormat(found, f, error)) return false;
    const std::uint16_t format = f.format;
    const int channels = f.channels;
    const int rate = f.rate;
    const int blockAlign = f.blockAlign;
    const int bits = f.bits;
    const std::uint8_t* data = bytes.data() + found.dataAt;
    const std::size_t dataSize = found.dataSize;
    const int bytesPerSample = bits / 8;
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
const bool kInstalled = setWavReader(&readWav, &probeWav);

}  // namespace

}  // namespace sky
