#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace sky
