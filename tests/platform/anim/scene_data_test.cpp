/*
 * Builds small scenes from JSON text and checks that the media components receive what the text
 * says. The scene goes through the same steps as a file: parse, build the objects, then make the
 * roots live, which starts whatever plays when shown. The good scene is then read back through the
 * components and the audio log, while each bad one must throw a DataError naming the file and the
 * field.
 */
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/anim/PopInTween.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/DataError.h"
#include "platform/data/Instantiate.h"
#include "platform/data/SceneFile.h"
#include "platform/engine/Transform.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class MediaSceneTest : public test::EngineTest {
protected:
    // The name given to parseJson is not opened here; it only labels the text, and error messages
    // begin with it. A DataError passes straight through to the caller.
    std::vector<SceneObject*> build(const char* text) {
        auto file = std::make_shared<JsonFile>(parseJson(text, "scenes/Media.json"));
        auto roots = buildSceneNow(engine(), file, cachedPrefabSource());
        // Only after all roots are built are they made live, so nothing starts playing in a
        // half-built scene.
        for (SceneObject* r : roots) engine().goLive(*r);
        return roots;
    }
};

// What a designer writes for the sounds, the kite, a dialog, the shop's fire and the popping text reaches
// each component, and a copy of the popping text plays the same clip.
TEST_F(MediaSceneTest, DesignerValuesReachTheComponentsAndCopiesKeepThem) {
    // Tells OpenAL Soft to use its null output, so no sound device is needed. The last argument 0
    // keeps a value already set in the environment, and the call must come before the audio
    // service opens its device.
    setenv("ALSOFT_DRIVERS", "null", 0);
    build(R"({"objects": [
      {"name": "Sound", "components": [{"class": "AudioSource", "clip": "sounds/background_tune.wav",
                                         "loop": true, "playOnShown": true, "volume": 0.4}]},
      {"name": "Kite", "components": [{"class": "Animator", "controller": "anim/kite.json"}],
       "children": [{"name": "Body"}]},
      {"name": "Dialog", "children": [{"name": "Box", "components": [{"class": "PopInTween", "duration": 0.25}]}]},
      {"name": "Fire", "components": [{"class": "ParticleEffect", "preset": "FireSparks"}]},
      {"name": "Popup", "components": [{"class": "Animator", "controller": "anim/popup_text.json"}]}
    ]})");
    const auto& played = engine().service<Audio>().played();
    // Going live alone must have started the sound once, through playOnShown.
    ASSERT_EQ(played.size(), 1u);
    // The log names the clip without its folder and extension.
    EXPECT_EQ(played[0].clip, "background_tune");
    EXPECT_TRUE(played[0].loop);
    EXPECT_FLOAT_EQ(played[0].volume, 0.4f);

    Animator* kite = engine().findByPath("Kite")->getComponent<Animator>();
    ASSERT_TRUE(kite);
    // The new state can be read at once only if the controller named in the scene was loaded and
    // has this parameter.
    kite->setBool("idle", false);
    EXPECT_EQ(kite->currentStateName(0), "Wobble");

    EXPECT_TRUE(engine().findByPath("Dialog/Box")->getComponent<PopInTween>()->isPlaying());
    ParticleEffect* fire = engine().findByPath("Fire")->getComponent<ParticleEffect>();
    EXPECT_EQ(fire->particles().size(), static_cast<std::size_t>(fire->burst))
        << "the preset's burst, played when shown";
    // Above the custom preset's 20, so the preset's own burst must have replaced the default.
    EXPECT_GT(fire->burst, 20);

    // Copied from the live object, not from the JSON, so the controller has to be carried over for
    // the copy to know its clip length.
    SceneObject& copy = instantiate(*engine().findByPath("Popup"));
    EXPECT_FLOAT_EQ(copy.getComponent<Animator>()->currentClipLength(0), 1.0f);
}

TEST_F(MediaSceneTest, BadValuesNameTheFileAndField) {
    struct Case {
        const char* scene;
        const char* says;
    };
    // Each case puts its fault in the first component of the first object, which is why one path
    // prefix fits all three. They cover a missing file, a path leaving the assets folder and an
    // unknown preset name.
    for (const Case& c :
         {Case{R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "clip": "sounds/nope.wav"}]}]})",
               "assets/sounds/nope.wav: cannot be opened"},
          Case{R"({"objects": [{"name": "K", "components": [{"class": "Animator", "controller": "anim/../../x"}]}]})",
               "not a path inside the assets folder"},
          Case{R"({"objects": [{"name": "F", "components": [{"class": "ParticleEffect", "preset": "Smoke"}]}]})",
               "one of \"Custom\", \"FireSparks\", \"Confetti\""}}) {
        try {
            build(c.scene);
            // Reached only if the bad scene was accepted without an exception.
            ADD_FAILURE() << c.scene;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("scenes/Media.json: /objects/0/components/0/"), std::string::npos)
                << e.what();
            // The prefix shows where the fault is; this part must also say what is wrong, for a
            // preset by listing the names allowed.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace sky
