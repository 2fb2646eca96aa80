/*
 * Plays sounds through AudioScript and reads them back from the Audio service's list. makeService
 * builds an object with an AudioSource and an AudioScript holding five clips loaded from assets;
 * the tests call the play methods on it directly or through the static AudioScript::instance, then
 * compare the entries in played().
 */
#include <gtest/gtest.h>

#include "core/AudioScript.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class AudioScriptTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A new service for each test keeps earlier sounds out of played(), which the exact sizes
        // checked below rely on.
        engine().installService<Audio>(std::make_unique<Audio>(AudioOptions{false, ""}));
    }
    AudioScript& makeService(const std::string& name, float volume) {
        SceneObject& o = engine().createObject(name);
        o.addComponent<AudioSource>().volume = volume;
        auto& a = o.addComponent<AudioScript>();
        a.clickSound = clip("sounds/click.wav");
        a.SettingsClick = clip("sounds/settings_click.wav");
        a.levelCompleteClip = clip("sounds/level_complete.wav");
        a.LevelFailedClip = clip("sounds/level_failed.wav");
        a.kiteCutSound = clip("sounds/kite_cut.wav");
        return a;
    }
    // A clip that fails to load marks the test as failed but does not stop it, so the caller then
    // gets a null pointer.
    std::shared_ptr<AudioClip> clip(const std::string& path) {
        std::string error;
        auto c = AudioClip::fromAsset(path, error);
        EXPECT_TRUE(c) << error;
        return c;
    }
    const std::vector<PlayedSound>& played() { return engine().service<Audio>().played(); }
};

// Every operation plays its own clip once, as a one-shot at the source's volume; two requests in one
// frame both play, overlapping.
TEST_F(AudioScriptTest, EachOperationPlaysItsClipOnceOverlapping) {
    AudioScript& a = makeService("Sounds", 0.5f);
    step();
    a.PlayClickSound();
    a.PlayKiteCutSound();
    a.PlaySettingsClickSound();
    a.PlayLevelCompleteSound();
    a.playLevelFailedSound();
    ASSERT_EQ(played().size(), 5u);
    // In call order. A clip goes by its file name without folder and extension:
    // sounds/kite_cut.wav reads "kite_cut".
    const char* names[] = {"click", "kite_cut", "settings_click", "level_complete", "level_failed"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(played()[i].clip, names[i]);
        EXPECT_TRUE(played()[i].oneShot);
        EXPECT_FLOAT_EQ(played()[i].volume, 0.5f);
        EXPECT_EQ(played()[i].frame, played()[0].frame);
    }
}

TEST_F(AudioScriptTest, TheLastOneCreatedIsTheSharedInstance) {
    AudioScript& first = makeService("First", 1);
    EXPECT_EQ(AudioScript::instance.get(), &first);
    AudioScript& second = makeService("Second", 1);
    EXPECT_EQ(AudioScript::instance.get(), &second);
    AudioScript::instance->PlayClickSound();
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].source, "Second");
    // Destroying the current instance leaves the pointer empty although First still exists, so
    // code using it afterwards must expect null.
    engine().destroy(second.sceneObject());
    step();
    EXPECT_FALSE(AudioScript::instance);  // not handed back to the first
}

}  // namespace
}  // namespace sky
