#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Log.h"

namespace sky {
namespace {

// The device's context is set up for the few voices the game plays at once; a burst of more sounds than that
// (a rival cut starts its cut sound every frame of its last second) stops the oldest ones quietly, and every
// new sound is heard.
TEST(OpenAlOutput, MoreSoundsThanVoicesStopTheOldestAndEveryNewOnePlays) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    std::unique_ptr<AudioOutput> out = openOpenAlOutput("", error);
    if (!out) GTEST_SKIP() << "no OpenAL device: " << error;
    PcmData pcm;
    pcm.sampleRate = 8000;
    pcm.channels = 1;
    pcm.samples.assign(8000 * 10, 1000);  // ten seconds: none ends on its own during the test
    const auto clip = std::make_shared<AudioClip>("cut", std::move(pcm));
    Log::get().clear();
    constexpr int kBurst = 60;
    std::vector<unsigned> voices;
    for (int i = 0; i < kBurst; ++i) {
        voices.push_back(out->startVoice(clip, 1.0f, false));
        ASSERT_NE(voices.back(), 0u) << "sound " << i << " did not start";
    }
    int playing = 0;
    for (unsigned v : voices) playing += out->voicePlaying(v);
    EXPECT_GT(playing, 0);
    EXPECT_LT(playing, kBurst);
    EXPECT_TRUE(out->voicePlaying(voices.back()));
    EXPECT_FALSE(out->voicePlaying(voices.front()));
    for (const LogLine& line : Log::get().since(0)) EXPECT_FALSE(line.error) << line.text;
}

// A clip read from a file keeps only its length until a device asks for its samples; they are read again then,
// and a file that changed meanwhile plays nothing and says so, instead of handing the device something else.
TEST(OpenAlOutput, AClipReadFromAFilePlaysFromItAndRefusesAFileThatChanged) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    std::unique_ptr<AudioOutput> out = openOpenAlOutput("", error);
    if (!out) GTEST_SKIP() << "no OpenAL device: " << error;
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "skycut_clip_reread.wav";
    const auto write = [&](std::size_t frames) {
        PcmData pcm{22050, 1, std::vector<std::int16_t>(frames, 500)};
        const std::vector<std::uint8_t> bytes = encodeWav(pcm);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write(22050);
    const auto clip = AudioClip::fromFile(file.string(), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->frames(), 22050u);
    EXPECT_FLOAT_EQ(clip->length(), 1.0f);
    Log::get().clear();
    const unsigned voice = out->startVoice(clip, 1.0f, true);
    EXPECT_NE(voice, 0u);
    EXPECT_TRUE(out->voicePlaying(voice));
    for (const LogLine& line : Log::get().since(0)) EXPECT_FALSE(line.error) << line.text;

    write(100);
    const auto changed = AudioClip::fromFile(file.string(), error);
    ASSERT_TRUE(changed) << error;
    write(22050 * 2);
    EXPECT_EQ(out->startVoice(changed, 1.0f, false), 0u);
    EXPECT_TRUE(changed->samples()->samples.empty());
    bool said = false;
    for (const LogLine& line : Log::get().since(0))
        said |= line.error && line.text.find("changed since it was loaded") != std::string::npos;
    EXPECT_TRUE(said);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace sky
