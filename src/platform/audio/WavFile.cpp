/*
 * Passes WAV reading to an installed reader and probe, and writes 16-bit PCM WAV files itself. The
 * two function pointers sit behind one mutex and are copied out before use, so decoding runs
 * without the lock.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace sky {

namespace {

/// Writes little-endian fields into bytes already sized: appending through a growing vector makes GCC 12
/// see overflows in its own inlined copies.
class LittleEndianWriter {
public:
    // The caller sizes the buffer beforehand; no write here checks for its end.
    explicit LittleEndianWriter(std::uint8_t* at) : at_(at) {}
    void tag(const char (&four)[5]) {
        std::memcpy(at_, four, 4);
        at_ += 4;
    }
    void u32(std::uint32_t x) {
        for (int i = 0; i < 4; ++i) *at_++ = static_cast<std::uint8_t>(x >> (8 * i));
    }
    void u16(std::uint16_t x) {
        *at_++ = static_cast<std::uint8_t>(x);
        *at_++ = static_cast<std::uint8_t>(x >> 8);
    }

private:
    std::uint8_t* at_;
};

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::size_t kHeaderBytes = 44;

std::mutex& readerMutex() {
    static std::mutex m;
    return m;
}
WavReader& installedReader() {
    static WavReader reader = nullptr;
    return reader;
}
WavProbe& installedProbe() {
    static WavProbe probe = nullptr;
    return probe;
}

}  // namespace

bool setWavReader(WavReader reader, WavProbe probe) {
    std::lock_guard lock(readerMutex());
    installedReader() = reader;
    installedProbe() = probe;
    return true;
}

// False means only that the header could not settle the layout, also when no probe is installed;
// AudioClip::fromFile() then decodes the file.
bool probeWavFile(const std::string& path, WavLayout& out) {
    WavProbe probe = nullptr;
    {
        std::lock_guard lock(readerMutex());
        probe = installedProbe();
    }
    if (!probe) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::array<std::uint8_t, kWavHeadBytes> head;
    // Asks for no more than the file holds, so a short file does not fail the read. The probe gets
    // the bytes actually read along with the full file size.
    in.read(reinterpret_cast<char*>(head.data()),
            static_cast<std::streamsize>(std::min<std::uintmax_t>(size, head.size())));
    if (in.bad()) return false;
    const auto got = static_cast<std::size_t>(in.gcount());
    return probe(std::span<const std::uint8_t>(head.data(), got), static_cast<std::size_t>(size), out);
}

bool parseWav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error) {
    WavReader reader = nullptr;
    {
        std::lock_guard lock(readerMutex());
        reader = installedReader();
    }
    if (!reader) {
        error = "no WAV reader in this build (the backend provides one)";
        return false;
    }
    return reader(bytes, out, error);
}

std::vector<std::uint8_t> encodeWav(const PcmData& pcm) {
    const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    const auto channels = static_cast<std::uint16_t>(pcm.channels);
    std::vector<std::uint8_t> v(kHeaderBytes + dataBytes);
    LittleEndianWriter w(v.data());
    w.tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
    w.u32(36 + dataBytes);
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(16);
    w.u16(kFormatPcm);
    w.u16(channels);
    w.u32(static_cast<std::uint32_t>(pcm.sampleRate));
    // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400, and the block size below
    // is 4.
    w.u32(static_cast<std::uint32_t>(pcm.sampleRate) * channels * 2u);
    w.u16(static_cast<std::uint16_t>(channels * 2));
    w.u16(16);
    w.tag("data");
    w.u32(dataBytes);
    LittleEndianWriter samples(v.data() + kHeaderBytes);
    // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE and is stored as FE
    // FF.
    for (std::int16_t s : pcm.samples) samples.u16(static_cast<std::uint16_t>(s));
    return v;
}

}  // namespace sky
