// WAV decoding through SDL's own loader, converted to the 16-bit samples the mixer takes.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/audio/WavFile.h"

namespace sky {

namespace {

bool readWav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error) {
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "too large for a sound clip";
        return false;
    }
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
    if (built == 0) {
        out.samples.resize(length / sizeof(std::int16_t));
        std::memcpy(out.samples.data(), buffer, out.samples.size() * sizeof(std::int16_t));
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
    out.samples.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(std::int16_t));
    std::memcpy(out.samples.data(), work.data(), out.samples.size() * sizeof(std::int16_t));
    return true;
}

// Sounds load through SDL's loader wherever the desktop backend is part of the program.
const bool kInstalled = setWavReader(&readWav);

}  // namespace

}  // namespace sky
