// WAV decoding through SDL's own loader, converted to the 16-bit samples the mixer takes.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/audio/WavFile.h"

namespace sky {

namespace {

std::uint32_t littleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

/// SDL's loader sets aside what a chunk's header claims before it reads the chunk, so a file of a few hundred
/// bytes claiming a "data" chunk of gigabytes would take gigabytes. The file must be RIFF/WAVE and every chunk
/// must fit in it; false with `error` naming what does not.
bool chunksFit(std::span<const std::uint8_t> bytes, std::string& error) {
    // SDL also reads files that start at their "WAVE" mark with no RIFF header, through another path that sets
    // aside what they claim; the game's sounds all have the header.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file (it must start with \"RIFF\", its size and \"WAVE\")";
        return false;
    }
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t length = littleEndian32(bytes.data() + at + 4);
        const std::size_t rest = bytes.size() - at - 8;
        if (length > rest) {
            std::string id;
            for (std::size_t i = 0; i < 4; ++i) {
                const char c = static_cast<char>(bytes[at + i]);
                id += (c >= 32 && c < 127) ? c : '?';
            }
            error = "the \"" + id + "\" chunk at byte " + std::to_string(at) + " claims " + std::to_string(length) +
                    " bytes, but the file holds " + std::to_string(rest) + " after its header";
            return false;
        }
        at += 8 + static_cast<std::size_t>(length) + (length & 1u);
    }
    return true;
}

bool readWav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error) {
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "too large for a sound clip";
        return false;
    }
    if (!chunksFit(bytes, error)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = std::string("cannot be read (") + SDL_GetError() + ")";
        return false;
    }
    SDL_AudioSpec source{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &source, &buffer, &length)) {
        error = std::string("not a WAV file we can play (") + SDL_GetError() + ")";
        return false;
    }
    std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> wav(buffer, &SDL_FreeWAV);
    if (source.channels < 1 || source.freq < 1000 || source.freq > 384000) {
        error = "unsupported layout: " + std::to_string(source.channels) + " channel(s) at " +
                std::to_string(source.freq) + " Hz";
        return false;
    }
    // More than two channels are folded down to stereo; the game's sounds are heard at the listener.
    const Uint8 channels = source.channels > 2 ? 2 : source.channels;
    SDL_AudioCVT cvt;
    const int built =
        SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, AUDIO_S16SYS, channels, source.freq);
    if (built < 0) {
        error = std::string("cannot convert its samples (") + SDL_GetError() + ")";
        return false;
    }
    out.sampleRate = source.freq;
    out.channels = channels;
    // A data chunk that ends inside a sample frame keeps its whole frames: the mixer takes nothing else.
    const std::size_t frameBytes = sizeof(std::int16_t) * channels;
    if (length == 0) return true;  // a clip of silence; memcpy takes no null buffer, even for no bytes
    if (built == 0) {
        out.samples.resize(length / frameBytes * channels);
        if (!out.samples.empty()) std::memcpy(out.samples.data(), buffer, out.samples.size() * sizeof(std::int16_t));
        return true;
    }
    std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(work.data(), buffer, length);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
        error = std::string("cannot convert its samples (") + SDL_GetError() + ")";
        return false;
    }
    out.samples.resize(static_cast<std::size_t>(cvt.len_cvt) / frameBytes * channels);
    if (!out.samples.empty()) std::memcpy(out.samples.data(), work.data(), out.samples.size() * sizeof(std::int16_t));
    return true;
}

// Sounds load through SDL's loader wherever the desktop backend is part of the program.
const bool kInstalled = setWavReader(&readWav);

}  // namespace

}  // namespace sky
