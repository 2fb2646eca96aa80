#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioClip.h"
#include "platform/data/AssetPath.h"
#include "soundgen/Synth.h"

namespace sky {
namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The committed clips are exactly what the generator renders: a change to the synth that is not
// followed by `--target sounds` shows up here.
TEST(SoundGen, CommittedClipsMatchTheGenerator) {
    const auto all = soundgen::generateAll();
    ASSERT_EQ(all.size(), 7u);
    for (const auto& s : all) {
        SCOPED_TRACE(s.file);
        EXPECT_EQ(readFile(assetPath("sounds/" + s.file).string()), encodeWav(s.pcm));
        std::string error;
        auto clip = AudioClip::fromAsset("sounds/" + s.file, error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->samples()->samples, s.pcm.samples);
    }
    EXPECT_EQ(soundgen::generateAll()[5].pcm.samples, all[5].pcm.samples) << "two runs differ";
}

TEST(SoundGen, ClipsHaveTheirCharacter) {
    std::map<std::string, PcmData> byName;
    for (auto& s : soundgen::generateAll()) byName[s.file] = s.pcm;
    auto peak = [](const PcmData& p) {
        int m = 0;
        for (auto v : p.samples) m = std::max(m, std::abs(static_cast<int>(v)));
        return m;
    };
    // Short interface sounds, a softer settings click, longer jingles, long loops.
    EXPECT_LT(byName["click.wav"].seconds(), 0.2);
    EXPECT_LT(peak(byName["settings_click.wav"]), peak(byName["click.wav"]));
    EXPECT_GT(byName["level_complete.wav"].seconds(), 1.0);
    EXPECT_GT(byName["background_tune.wav"].seconds(), 8.0);
    EXPECT_GT(byName["wind.wav"].seconds(), 4.0);
    // Loops have no step at the seam: the last sample runs into the first.
    for (const char* loop : {"background_tune.wav", "wind.wav"}) {
        const auto& s = byName[loop].samples;
        EXPECT_LT(std::abs(s.back() - s.front()), 2500) << loop;
    }
    for (auto& [name, pcm] : byName) EXPECT_GT(peak(pcm), 3000) << name << " is nearly silent";
}

}  // namespace
}  // namespace sky
