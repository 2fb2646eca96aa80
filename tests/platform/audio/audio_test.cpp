/*
 * Plays sounds on sources inside a stepped engine and checks what the audio service did with them.
 * A test starts sounds, advances time with step() or stepSeconds(), then reads two views of the
 * service: played(), the record of sounds started, and voiceCount(), the sounds still going. The
 * device tests install a new service whose options decide what opening a device does, with
 * NotingOutput standing in for real hardware. The WAV tests need no engine and hand bytes straight
 * to parseWav.
 */
#include "platform/audio/Audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/DataError.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

/// A clip made in memory: `seconds` of a quiet tone.
std::shared_ptr<AudioClip> toneClip(const std::string& name, double seconds) {
    // At 8000 mono samples a second, 0.1 seconds becomes 800 samples. The wave climbs from 0 to
    // 3900 in steps of 100 and starts again after 40 samples, which is 200 Hz and far below the
    // 16-bit limit of 32767.
    PcmData pcm;
    pcm.sampleRate = 8000;
    pcm.channels = 1;
    pcm.samples.resize(static_cast<std::size_t>(seconds * 8000));
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = static_cast<std::int16_t>((i % 40) * 100);
    return std::make_shared<AudioClip>(name, std::move(pcm));
}

class AudioTest : public test::EngineTest {
protected:
    void SetUp() override {
        // Set before the engine starts, so that the driver choice is in place by the time a device
        // is opened. The last argument 0 keeps a value already in the environment, so a run can
        // still choose another driver from outside.
        setenv("ALSOFT_DRIVERS", "null", 0);
        EngineTest::SetUp();
    }
    // Looked up on each call, because a test may install another Audio in place of the first.
    Audio& audio() { return engine().service<Audio>(); }
    // The object belongs to the engine, so the reference must not be used once the object has been
    // destroyed.
    AudioSource& source(const std::string& name, SceneObject* parent = nullptr) {
        return engine().createObject(name, parent).addComponent<AudioSource>();
    }
};

TEST_F(AudioTest, TwoOneShotsInOneFrameBothPlayOverlapping) {
    AudioSource& s = source("Sound");
    s.volume = 0.5f;
    auto click = toneClip("click", 0.1), cut = toneClip("kite_cut", 0.8);
    step();
    // No step lies between the two calls, so both records carry the same frame number.
    s.playOneShot(click);
    s.playOneShot(cut, 0.5f);
    ASSERT_EQ(audio().played().size(), 2u);
    const auto& a = audio().played()[0];
    const auto& b = audio().played()[1];
    EXPECT_EQ(a.clip, "click");
    EXPECT_EQ(b.clip, "kite_cut");
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_TRUE(a.oneShot && b.oneShot);
    // The recorded volume is the source's volume times that of the shot: 0.5 * 1 = 0.5 for the
    // click and 0.5 * 0.5 = 0.25 for the cut.
    EXPECT_FLOAT_EQ(a.volume, 0.5f);
    EXPECT_FLOAT_EQ(b.volume, 0.25f);
    EXPECT_EQ(a.source, "Sound");
    EXPECT_EQ(audio().voiceCount(), 2u);
    // The click ends first; the cut sounds on alone until its own end.
    stepSeconds(0.3);
    EXPECT_EQ(audio().voiceCount(), 1u);
    // 0.3 + 0.6 = 0.9 seconds have now passed, more than the 0.8 the cut lasts.
    stepSeconds(0.6);
    EXPECT_EQ(audio().voiceCount(), 0u);
}

TEST_F(AudioTest, GlobalVolumeStaysInForceAcrossASceneLoad) {
    audio().setGlobalVolume(0);
    source("Old");
    auto music = toneClip("background_tune", 2);
    engine().requestSceneSwitch([&] {
        // The staged object gets its clip, loop and playOnShown before goLive() shows it. Set any
        // later, they would miss the moment at which the music starts.
        SceneObject& o = engine().createStagedObject("Music");
        auto& s = o.addComponent<AudioSource>();
        s.clip = music;
        s.loop = true;
        s.playOnShown = true;
        engine().goLive(o);
    });
    // The switch has taken place by the end of this step. The callback holds `music` by reference,
    // so it has to run while this test's locals are alive.
    step();
    ASSERT_TRUE(engine().findActiveObject("Music"));
    EXPECT_FALSE(engine().findActiveObject("Old"));
    ASSERT_EQ(audio().played().size(), 1u);
    EXPECT_EQ(audio().played()[0].clip, "background_tune");
    // A sound started at volume 0 is still recorded, together with the global volume in force at
    // its start.
    EXPECT_EQ(audio().played()[0].globalVolume, 0.0f);
    EXPECT_EQ(audio().globalVolume(), 0.0f);
    ASSERT_TRUE(audio().hasDevice()) << "the null sound driver opens as a device";
    // This gain is asked of the output itself, while globalVolume() gives the service's own value;
    // the two must agree. Below, a change reaches the open device without a step in between.
    EXPECT_EQ(audio().deviceListenerGain(), 0.0f);
    audio().setGlobalVolume(1);
    EXPECT_EQ(audio().deviceListenerGain(), 1.0f);
}

TEST_F(AudioTest, GlobalVolumeIsLimitedToItsRange) {
    // NaN compares false with everything, so an ordinary clamp such as std::clamp hands it
    // through. It has to come out as 0, as a negative volume does.
    for (auto [in, out] : std::vector<std::pair<float, float>>{{-1, 0}, {0.25f, 0.25f}, {7, 1}, {NAN, 0}}) {
        audio().setGlobalVolume(in);
        EXPECT_EQ(audio().globalVolume(), out) << in;
    }
}

TEST_F(AudioTest, MusicPlaysWhenShownLoopsAndStopsWhenHidden) {
    AudioSource& s = source("Music");
    s.clip = toneClip("background_tune", 0.5);
    s.loop = true;
    s.playOnShown = true;
    // The object was already active when its fields were set, so it is hidden and shown again to
    // bring about the showing that playOnShown waits for. The single record afterwards proves that
    // adding the component played nothing.
    s.sceneObject().setActive(false);
    s.sceneObject().setActive(true);
    ASSERT_EQ(audio().played().size(), 1u);
    EXPECT_TRUE(audio().played()[0].loop);
    // Two seconds are four lengths of the half-second clip.
    stepSeconds(2);
    EXPECT_TRUE(s.isPlaying()) << "a loop goes on past its clip's end";
    // This click lasts 5 seconds, so it cannot end by itself before the object is hidden; a voice
    // count of 0 is then the work of the hiding.
    s.playOneShot(toneClip("click", 5));
    s.sceneObject().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio().voiceCount(), 0u) << "hiding silences the music and the one-shots";
    s.playOneShot(toneClip("click", 0.1));
    // The two records are the music and the 5-second click. The click asked for while hidden adds
    // none, and showing the object again starts the music afresh as the third.
    EXPECT_EQ(audio().played().size(), 2u) << "a hidden source plays nothing";
    s.sceneObject().setActive(true);
    EXPECT_EQ(audio().played().size(), 3u);
}

TEST_F(AudioTest, DestroyedSourceEndsItsVoices) {
    AudioSource& s = source("Sound");
    // With ten seconds of sound, only the destruction can have ended the voice after two frames.
    s.playOneShot(toneClip("long", 10));
    engine().destroy(s.sceneObject());
    step(2);
    EXPECT_EQ(audio().voiceCount(), 0u);
}

TEST_F(AudioTest, WithoutADeviceTheGameRunsSilentSaysSoOnceAndStillRecords) {
    // The first options ask for no device, the second for one by a name that no sound card has.
    // Both must lead to the same single message.
    for (AudioOptions opts : {AudioOptions{false, ""}, AudioOptions{true, "no such sound card"}}) {
        // Lines left from the set-up or the round before would spoil the exact counts below.
        Log::get().clear();
        Audio& a = engine().installService<Audio>(std::make_unique<Audio>(opts));
        EXPECT_FALSE(a.hasDevice());
        const auto lines = Log::get().since(0);
        // The message is there before any sound has been played, unlike with a device opened
        // through `open`, which is first tried when a sound starts.
        ASSERT_EQ(lines.size(), 1u);
        // rfind with position 0 matches only at the start of the line, so a reason may follow the
        // fixed words.
        EXPECT_EQ(lines[0].text.rfind("No audio device: the game runs silent", 0), 0u) << lines[0].text;
        AudioSource& s = source("Sound");
        s.playOneShot(toneClip("click", 0.1));
        s.playOneShot(toneClip("click", 0.1));
        EXPECT_EQ(a.played().size(), 2u);
        EXPECT_EQ(Log::get().size(), 1u);
    }
}

/// A sound output that only notes what it was asked to start.
class NotingOutput final : public AudioOutput {
public:
    // Holds a reference to the test's list, so startVoice may be called only while that list
    // lives. The other calls do not touch it.
    explicit NotingOutput(std::vector<std::string>& started) : started_(started) {}
    // Voice numbers are the index in playing_ plus one: the first voice is 1 and sits at index 0.
    // So 0 is never handed out, which leaves it free to mean that nothing started.
    unsigned startVoice(const std::shared_ptr<const AudioClip>& clip, float, bool) override {
        started_.push_back(clip->name());
        playing_.push_back(true);
        return static_cast<unsigned>(playing_.size());
    }
    void setVoiceGain(unsigned, float) override {}
    void stopVoice(unsigned voice) override { playing_.at(voice - 1) = false; }
    // A voice counts as playing until stopVoice is called, whatever its clip's length. at() throws
    // for 0 and for a number never handed out.
    bool voicePlaying(unsigned voice) override { return playing_.at(voice - 1); }
    void setListenerGain(float gain) override { gain_ = gain; }
    float listenerGain() override { return gain_; }
    std::string name() const override { return "a noting output"; }

private:
    std::vector<std::string>& started_;
    std::vector<bool> playing_;
    float gain_ = 1;
};

// A scene that plays nothing holds no device: it opens with the first sound, on a thread of its own. Sounds
// started while it opens wait for it no longer than the next frame and are then heard whole, however short.
TEST_F(AudioTest, TheDeviceOpensWithTheFirstSoundAndSoundsThatWaitedForItAreHeardWhole) {
    std::vector<std::string> started;
    // Atomic, because the opener counts on its own thread while the test reads the number here.
    std::atomic<int> opened{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    AudioOptions options;
    // `released` is captured by value, so the opener has its own handle on the signal; a
    // shared_future can be copied with the lambda, a plain future cannot. Until
    // release.set_value() the opening hangs here, which keeps the device closed while the sounds
    // are started.
    options.open = [&, released](std::string&) -> std::unique_ptr<AudioOutput> {
        ++opened;
        released.wait();
        return std::make_unique<NotingOutput>(started);
    };
    Audio& a = engine().installService<Audio>(std::make_unique<Audio>(options));
    AudioSource& s = source("Sound");
    a.setGlobalVolume(0.5f);
    step(3);
    EXPECT_EQ(opened, 0) << "nothing played, nothing opened";
    // 0.005 seconds is 40 samples, less than a frame. Were its time counted from this call, the
    // click would be over before the device could play it.
    s.playOneShot(toneClip("click", 0.005));
    s.clip = toneClip("background_tune", 2);
    s.loop = true;
    s.play();
    // Must come before step(), which waits for the opening: in the other order the step would wait
    // for an opener that is itself waiting for this line.
    release.set_value();
    step();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(started, (std::vector<std::string>{"click", "background_tune"}));
    EXPECT_EQ(a.deviceListenerGain(), 0.5f) << "the volume set before the device opened is in force on it";
    EXPECT_EQ(a.voiceCount(), 2u) << "a click shorter than the frame it waited sounds on from the device's open";
    // Long enough for the click to end on the service's clock, since NotingOutput never ends a
    // voice itself. The looping music remains.
    stepSeconds(0.1);
    EXPECT_EQ(a.voiceCount(), 1u);
    EXPECT_TRUE(s.isPlaying());
    s.playOneShot(toneClip("click", 0.1));
    EXPECT_EQ(started.back(), "click") << "once open, a sound starts at once";
    EXPECT_EQ(opened, 1);
}

// A device that will not open says so once, with the first sound, and is not tried again; sounds are still
// recorded and end on their own clock.
TEST_F(AudioTest, ADeviceThatWillNotOpenSaysSoOnceWithTheFirstSound) {
    std::atomic<int> tried{0};
    AudioOptions options;
    options.open = [&](std::string& error) -> std::unique_ptr<AudioOutput> {
        ++tried;
        error = "the card is unplugged";
        return nullptr;
    };
    Audio& a = engine().installService<Audio>(std::make_unique<Audio>(options));
    AudioSource& s = source("Sound");
    step(2);
    EXPECT_EQ(Log::get().size(), 0u);
    s.playOneShot(toneClip("click", 0.05));
    // Lets the failed opening be taken in before the second sound, which must not set off another
    // try.
    step();
    s.playOneShot(toneClip("click", 0.05));
    stepSeconds(0.2);
    EXPECT_FALSE(a.hasDevice());
    EXPECT_EQ(tried, 1);
    EXPECT_EQ(a.played().size(), 2u);
    EXPECT_EQ(a.voiceCount(), 0u);
    EXPECT_EQ(loggedCount("No audio device: the game runs silent (the card is unplugged)"), 1u);
}

TEST_F(AudioTest, ClipFieldsReadFromSceneData) {
    const ComponentClass* cls = ComponentRegistry::get().find("AudioSource");
    ASSERT_TRUE(cls);
    AudioSource& s = source("Sound");
    ReadContext ctx("scenes/Test.json");
    // Sets a field the way scene loading does, through the fromJson of the registered field.
    // FAIL() leaves only this lambda, so an unknown field name marks the test failed and the lines
    // after the call still run.
    auto set = [&](const char* field, const nlohmann::json& v) {
        for (const auto& f : cls->fields)
            if (f.name == field) return f.fromJson(s, v, ctx);
        FAIL() << field;
    };
    set("clip", "sounds/click.wav");
    ASSERT_TRUE(s.clip);
    // The name is the file's name without folder and extension, while assetPath() keeps the path
    // as the scene wrote it.
    EXPECT_EQ(s.clip->name(), "click");
    EXPECT_EQ(s.clip->assetPath(), "sounds/click.wav");
    set("clip", nullptr);
    EXPECT_FALSE(s.clip);
    struct Bad {
        nlohmann::json value;
        const char* says;
    };
    // The first two rows are refused for the form of the path, before it matters whether such a
    // file exists. Each message must give its reason and also name the scene held by the
    // ReadContext.
    for (const Bad& bad :
         {Bad{"../secrets.wav", "not a path inside the assets folder"},
          Bad{"/etc/passwd", "not a path inside the assets folder"}, Bad{"sounds/missing.wav", "cannot be opened"},
          Bad{12, "expected a sound path"}, Bad{"scenes", "cannot be"}}) {
        try {
            set("clip", bad.value);
            ADD_FAILURE() << bad.value.dump() << " was accepted";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("scenes/Test.json"), std::string::npos) << e.what();
        }
    }
}

// Builds a WAV file with the plain 44-byte header. The values are written as given and not
// checked, so a test can ask for a header that makes no sense, such as one with no channels.
std::vector<std::uint8_t> wavBytes(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                   std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> v;
    // Writes the low n bytes of x, lowest first, as WAV requires: put(300, 2) gives 0x2C, 0x01.
    auto put = [&](std::uint32_t x, int n) {
        for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the head of the data chunk make 36, plus the data.
    put(36 + static_cast<std::uint32_t>(data.size()), 4);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(format, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    put(static_cast<std::uint32_t>(data.size()), 4);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

TEST(WavFile, ReadsCommonLayoutsAndRefusesBrokenFiles) {
    PcmData pcm;
    std::string error;
    // 8-bit unsigned stereo: 0x80 is silence, 0xFF near full scale.
    ASSERT_TRUE(parseWav(wavBytes(1, 2, 11025, 8, {0x80, 0xFF, 0x80, 0x00}), pcm, error)) << error;
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.sampleRate, 11025);
    ASSERT_EQ(pcm.samples.size(), 4u);
    EXPECT_EQ(pcm.samples[0], 0);
    // 0xFF lies 127 steps of 128 above silence, so close to 32512 in 16 bits; 0x00 lies the full
    // 128 below.
    EXPECT_GT(pcm.samples[1], 30000);
    EXPECT_LT(pcm.samples[3], -30000);
    // 16-bit mono round trip through our own writer.
    PcmData mono{22050, 1, {0, 1000, -1000, 32767, -32768}};
    ASSERT_TRUE(parseWav(encodeWav(mono), pcm, error)) << error;
    EXPECT_EQ(pcm.samples, mono.samples);
    EXPECT_DOUBLE_EQ(pcm.seconds(), 5.0 / 22050);

    // A sound file to cut from: its format chunk's contents fill bytes 20 to 35, so 30 bytes end
    // within them.
    auto good = encodeWav(mono);
    std::vector<std::vector<std::uint8_t>> broken = {
        {},
        {'R', 'I', 'F', 'F'},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 30),  // cut inside the format chunk
        wavBytes(1, 0, 22050, 16, {0, 0}),                           // no channels
        wavBytes(77, 1, 22050, 16, {0, 0}),                          // unknown encoding
    };
    std::vector<std::uint8_t> noise(4096);
    // A fixed pattern instead of random bytes, so that a failure repeats. The 12 bytes copied over
    // its start make a valid RIFF/WAVE opening with a huge size, which takes the reader past the
    // first check and into the noise.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    std::memcpy(noise.data(), "RIFF\xff\xff\xff\x7fWAVE", 12);
    broken.push_back(noise);
    for (std::size_t i = 0; i < broken.size(); ++i) {
        error.clear();
        EXPECT_FALSE(parseWav(broken[i], pcm, error)) << "case " << i;
        EXPECT_FALSE(error.empty()) << "case " << i;
    }
}

// A few hundred bytes whose "data" chunk claims gigabytes are refused before anything is set aside for them.
TEST(WavFile, AChunkClaimingMoreThanTheFileHoldsIsRefused) {
    std::vector<std::uint8_t> file = wavBytes(1, 2, 22050, 16, std::vector<std::uint8_t>(256, 0x11));
    // The file is 44 + 256 = 300 bytes, so the length field is at 300 - 256 - 4 = 40, and its
    // chunk starts at 36, the place the message names.
    const std::size_t dataLength = file.size() - 256 - 4;
    // 257 is the nearest wrong claim, one byte more than there is. The two large ones are negative
    // when read as signed 32-bit numbers, and adding an offset to 0xFFFFFFFF in 32 bits would wrap
    // round to a small one.
    for (const std::uint32_t claim : {0xAC440000u, 0xFFFFFFFFu, 257u}) {
        for (int i = 0; i < 4; ++i) file[dataLength + i] = static_cast<std::uint8_t>(claim >> (8 * i));
        PcmData pcm;
        std::string error;
        EXPECT_FALSE(parseWav(file, pcm, error)) << claim;
        EXPECT_NE(error.find("\"data\" chunk at byte 36 claims " + std::to_string(claim)), std::string::npos) << error;
    }
    // A data chunk that ends inside a frame keeps its whole frames, for the mixer takes nothing else.
    PcmData cut;
    std::string why;
    // A stereo 16-bit frame takes 4 bytes, so six bytes hold one frame, the samples 1 and 2, and
    // half of another that is dropped.
    ASSERT_TRUE(parseWav(wavBytes(1, 2, 22050, 16, {1, 0, 2, 0, 3, 0}), cut, why)) << why;
    EXPECT_EQ(cut.samples, (std::vector<std::int16_t>{1, 2}));
    // Without its RIFF header SDL would read the same claim by another path.
    PcmData pcm;
    std::string error;
    // Skipping 8 bytes leaves a file that begins with "WAVE"; its data length still holds 257 from
    // the last round of the loop.
    EXPECT_FALSE(parseWav(std::vector<std::uint8_t>(file.begin() + 8, file.end()), pcm, error));
    EXPECT_NE(error.find("not a RIFF/WAVE file"), std::string::npos) << error;
}

}  // namespace
}  // namespace sky
