#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sky {

namespace {

void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}

constexpr std::uint16_t kFormatPcm = 1;

}  // namespace

std::vector<std::uint8_t> encodeWav(const PcmData& pcm) {
    const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    const auto channels = static_cast<std::uint16_t>(pcm.channels);
    std::vector<std::uint8_t> v;
    v.reserve(44 + dataBytes);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    put32(v, 36 + dataBytes);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(v, 16);
    put16(v, kFormatPcm);
    put16(v, channels);
    put32(v, static_cast<std::uint32_t>(pcm.sampleRate));
    put32(v, static_cast<std::uint32_t>(pcm.sampleRate) * channels * 2u);
    put16(v, static_cast<std::uint16_t>(channels * 2));
    put16(v, 16);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    put32(v, dataBytes);
    for (std::int16_t s : pcm.samples) put16(v, static_cast<std::uint16_t>(s));
    return v;
}

}  // namespace sky
