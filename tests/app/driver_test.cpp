/*
 * Drives the engine inside the test process by handing JSON command lines to a Driver and reading
 * its JSON answers. Small components defined here give the commands something to wait for, call,
 * press and read, and a fixture scene holds some of them. Most checks pair a command with a direct
 * look at the engine, or with a second command that reads the state back. Some actions take effect
 * at once and others in the next frame, so the places where a test steps are part of what it
 * checks.
 */
#include "app/Driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/DriveScript.h"
#include "platform/ads/AdNetworks.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/data/Describe.h"
#include "platform/data/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky::test {
namespace {

using nlohmann::json;

/// A lamp that lights after a number of game seconds and says so in the log.
class TimedLamp : public Component {
public:
    // The fixture scene has to set 0.5 here for the frame count in the until test to hold: with a
    // full second the lamp would light in frame 61, not 31.
    float delaySeconds = 1;

    static void describe(Describe<TimedLamp>& d) { d.field("delaySeconds", &TimedLamp::delaySeconds); }

protected:
    void firstRun() override {
        // The wait begins at the component's first run, not when the scene opens, which is why the
        // first frame counts on top of the delay.
        callAfter(delaySeconds, [this] {
            logInfo("Lamp lit");
            sceneObject().setActive(true);
        });
    }
};

/// A beacon a script can flash and rename through its described operations; "Leave" is an exit button.
class DriveBeacon : public Component {
public:
    // Starts at 0 and grows by one for each Flash, so a test can tell from it whether a call or a
    // press arrived, and how many times.
    int flashes = 0;
    std::string label = "north";

    void Flash() { ++flashes; }
    void Rename(const std::string& to) { label = to; }
    // Asks the device to quit, as a game's own exit button would. The driver has to notice this by
    // itself, since no quit command was given.
    void Leave() { engine().service<Device>().quit(); }

    // The names given here are the ones commands use in "field" and "op". Renaming one breaks the
    // scripts and tests that spell it out.
    static void describe(Describe<DriveBeacon>& d) {
        d.field("flashes", &DriveBeacon::flashes)
            .field("label", &DriveBeacon::label)
            .op("Flash", &DriveBeacon::Flash)
            .op("Rename", &DriveBeacon::Rename)
            .op("Leave", &DriveBeacon::Leave);
    }
};

/// A bell rung by an immediate-mode button drawn in the top-left corner of the screen.
class GuiBell : public Component {
public:
    int rings = 0;

    static void describe(Describe<GuiBell>& d) { d.field("rings", &GuiBell::rings); }

protected:
    void onGui(Gui& gui) override {
        // The rectangle runs from x 40 to 240 and y 60 to 140, so its middle is (140, 100), the
        // point the tap test uses. The label has a line break in it on purpose, to check that such
        // text can be matched and reported.
        if (gui.button({40, 60, 200, 80}, "Ring\nBell")) ++rings;
    }
};

}  // namespace
}  // namespace sky::test

// These stand outside the namespaces with full names, so the namespaces are closed above and
// opened again below. The classes in the unnamed namespace can still be reached through sky::test.
SKY_COMPONENT(sky::test::GuiBell);
SKY_COMPONENT(sky::test::TimedLamp);
SKY_COMPONENT(sky::test::DriveBeacon);

namespace sky::test {
namespace {

class DriverTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Several tests log lines and errors on purpose; with the echo off these stay out of the
        // test output. TearDown turns it on again for the tests that follow.
        Log::get().setEcho(false);
        // The moon's beacon comes first in the file but is hidden: lookups by class skip it for the cloud's.
        SceneManager& scenes = engine().service<SceneManager>();
        scenes.setSceneFolder(std::filesystem::path(SKYCUT_TEST_DIR) / "app" / "fixtures");
        // An ASSERT here stops the set-up, so no test body runs against a scene that did not open.
        ASSERT_TRUE(scenes.open("DriveSky"));
        // Clearing after the scene has opened drops whatever was logged on the way, so the log
        // test can count its own lines from index 0.
        Log::get().clear();
        driver_ = std::make_unique<app::Driver>(engine());
    }
    void TearDown() override {
        // The driver was built on the engine, so it goes first, before the base class takes its
        // part down.
        driver_.reset();
        Log::get().setEcho(true);
        EngineTest::TearDown();
    }
    json ask(const std::string& line) {
        // An answer must fit on one line, because the program's output is read line by line. A
        // line break inside a text has to arrive escaped, and parsing then turns it back into a
        // real one. An answer that is not valid JSON throws and fails the test.
        const std::string out = driver_->handle(line);
        EXPECT_EQ(out.find('\n'), std::string::npos) << out;
        return json::parse(out);
    }
    std::unique_ptr<app::Driver> driver_;
};

TEST_F(DriverTest, QaScriptThroughTheFixtureSkyRunsAsWritten) {
    // An empty list of mismatches is a pass, and each entry becomes a failure of its own, so one
    // run shows all the differences. The quit check below makes sure the script got as far as
    // ending the session.
    for (const ScriptMismatch& m :
         runDriveScript(*driver_, std::filesystem::path(SKYCUT_TEST_DIR) / "app/scripts/sky.drive"))
        ADD_FAILURE() << "sky.drive:" << m.line << ": " << m.command << "\n  expected " << m.expected << "\n  got      "
                      << m.got;
    EXPECT_TRUE(driver_->quitRequested());
}

/// The driver on the game's own scenes, as `skycut --headless --drive` runs them.
class ShippedSceneDriverTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Log::get().setEcho(false);
        // The result is dropped: the call is made for what asking for the service does to the
        // engine, and it comes before the driver is built. No scene is opened here, unlike in
        // DriverTest.
        engine().service<Ui>();
        driver_ = std::make_unique<app::Driver>(engine());
    }
    void TearDown() override {
        driver_.reset();
        Log::get().setEcho(true);
        EngineTest::TearDown();
    }
    void runScript(const std::string& name) {
        // Reports the script's name and line, so a failure can be looked up in the script file
        // without a debugger.
        for (const ScriptMismatch& m :
             runDriveScript(*driver_, std::filesystem::path(SKYCUT_TEST_DIR) / "app/scripts" / name))
            ADD_FAILURE() << name << ":" << m.line << ": " << m.command << "\n  expected " << m.expected
                          << "\n  got      " << m.got;
    }
    std::unique_ptr<app::Driver> driver_;
};

TEST_F(ShippedSceneDriverTest, AFightThroughTheOnScreenKeyCutsARivalWithItsSoundAndVibration) {
    runScript("fight.drive");
}

TEST_F(DriverTest, AdvancesTimeByWholeFixedFrames) {
    json a = ask(R"({"cmd":"frames","n":3,"id":"a"})");
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["frames"], 3);
    EXPECT_EQ(a["id"], "a");
    // 0.25 s at 1/60 is 15 frames; a part frame is rounded up to a whole one.
    EXPECT_EQ(ask(R"({"cmd":"seconds","s":0.25})")["frames"], 15);
    // 0.001 s is 0.06 of a frame at 1/60 and still costs a whole one. A caller asking for a tiny
    // time therefore always moves the game on.
    EXPECT_EQ(ask(R"({"cmd":"seconds","s":0.001})")["frames"], 1);
    json t = ask(R"({"cmd":"time"})");
    // 3 + 15 + 1 frames from the three commands above; asking for the time adds none.
    EXPECT_EQ(t["frame"], 19);
    EXPECT_NEAR(t["realTime"].get<double>(), 19.0 / 60.0, 1e-9);
    EXPECT_NEAR(t["time"].get<double>(), 19.0 / 60.0, 1e-6);
    EXPECT_EQ(t["timeScale"], 1.0);

    // At scale 0 the six frames still run and count as real time, 19 + 6 = 25, while game time
    // stays where it was.
    engine().setTimeScale(0);
    ask(R"({"cmd":"frames","n":6})");
    t = ask(R"({"cmd":"time"})");
    EXPECT_NEAR(t["time"].get<double>(), 19.0 / 60.0, 1e-6) << "game time stands still at time scale 0";
    EXPECT_NEAR(t["realTime"].get<double>(), 25.0 / 60.0, 1e-9);
    EXPECT_EQ(t["timeScale"], 0.0);
}

TEST_F(DriverTest, UntilWaitsForALogLineOrAFieldWithinItsLimit) {
    // The lamp's first run is in frame 1 (at 1/60 s) and it lights half a game second later: frame 31.
    json a = ask(R"({"cmd":"until","log":"Lamp lit","limit":100})");
    // An ASSERT, because the index read below exists in the answer only if the line was found.
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_EQ(a["frames"], 31);
    EXPECT_EQ(a["value"]["text"], "Lamp lit");
    const auto index = a["value"]["index"].get<std::size_t>();

    // By default only lines written during the command count; "since" looks further back.
    a = ask(R"({"cmd":"until","log":"Lamp lit","limit":2})");
    // The lamp's line was written before this command began, so it does not count and the wait
    // runs out after its two frames.
    EXPECT_EQ(a["ok"], false);
    EXPECT_EQ(a["error"], "until: not met within 2 frames: log line \"Lamp lit\"");
    a = ask(json{{"cmd", "until"}, {"logContains", "lit"}, {"since", index}, {"limit", 0}}.dump());
    // A limit of 0 tests the condition on the spot. It holds already, because the search starts at
    // the lamp's own line, so no frame is run.
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["frames"], 0);

    // The moon is hidden, yet its fields can be read by path. The position is written as 0 and 5.0
    // in the command to show that whole and decimal numbers compare by value.
    engine().findByPath("Sky/Moon")->transform().setLocalPosition({0, 5, 0});
    a = ask(R"({"cmd":"until","path":"Sky/Moon","field":"shown","equals":false,"limit":0})");
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["value"], false);
    a = ask(R"({"cmd":"until","path":"Sky/Moon","field":"localPosition","equals":[0,5.0,0],"limit":0})");
    EXPECT_EQ(a["ok"], true) << a;
    a = ask(R"({"cmd":"until","path":"Sky/Gone","field":"shown","equals":true,"limit":3})");
    EXPECT_EQ(a["ok"], false);
    // The backslashes belong to the error text itself: the reason is quoted inside another
    // message, so its own quotation marks are escaped once more.
    EXPECT_NE(a["error"].get<std::string>().find("no object at \\\"Sky/Gone\\\""), std::string::npos) << a;
}

TEST_F(DriverTest, TreeListsShownObjectsAndGetReadsTheirState) {
    json a = ask(R"({"cmd":"tree"})");
    ASSERT_EQ(a["ok"], true);
    // Three objects stand at the top level. Their order is checked by index here, so adding or
    // moving one in the fixture scene breaks these lines.
    ASSERT_EQ(a["tree"].size(), 3u);
    EXPECT_EQ(a["tree"][0]["name"], "Sky");
    ASSERT_EQ(a["tree"][0]["children"].size(), 1u) << "the hidden moon is left out";
    EXPECT_EQ(a["tree"][0]["children"][0]["name"], "Cloud");
    EXPECT_EQ(a["tree"][1]["components"], json::array({"TimedLamp"}));

    // With hidden objects included, the moon takes index 0, where the cloud stood in the answer
    // above. Position in the list is therefore no stable way to name an object; the path is.
    a = ask(R"({"cmd":"tree","path":"Sky","hidden":true})");
    ASSERT_EQ(a["tree"][0]["children"].size(), 2u);
    EXPECT_EQ(a["tree"][0]["children"][0]["name"], "Moon");
    EXPECT_EQ(a["tree"][0]["children"][0]["shown"], false);

    EXPECT_EQ(ask(R"({"cmd":"get","path":"Sky/Cloud","field":"position"})")["value"], json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(ask(R"({"cmd":"get","path":"Sky/Moon","field":"shown"})")["value"], false);
    EXPECT_EQ(ask(R"({"cmd":"get","path":"Sky/Moon","field":"active"})")["value"], false);
}

TEST_F(DriverTest, CallRunsAnOperationByPathOrOnTheFirstShownOfAClass) {
    // The moon's beacon comes earlier in the scene, but a lookup by class passes over it because
    // it is hidden. Naming the path, as the next call does, reaches it all the same.
    json a = ask(R"({"cmd":"call","class":"DriveBeacon","op":"Flash"})");
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_EQ(a["path"], "Sky/Cloud");
    EXPECT_EQ(a["component"], "DriveBeacon");
    a = ask(R"({"cmd":"call","path":"Sky/Moon","component":"DriveBeacon","op":"Rename","arg":"full moon"})");
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_EQ(a["shown"], false) << "the answer says the call reached a hidden component";

    EXPECT_EQ(ask(R"({"cmd":"get","class":"DriveBeacon","field":"flashes"})")["value"], 1);
    EXPECT_EQ(ask(R"({"cmd":"get","path":"Sky/Moon","component":"DriveBeacon","field":"label"})")["value"],
              "full moon");
    // DriveBeacon describes neither "shown" nor "enabled", so these two can be read from a
    // component in addition to the fields it lists itself.
    EXPECT_EQ(ask(R"({"cmd":"get","path":"Sky/Moon","component":"DriveBeacon","field":"shown"})")["value"], false);
    EXPECT_EQ(ask(R"({"cmd":"get","path":"Sky/Cloud","component":"DriveBeacon","field":"enabled"})")["value"], true);
    a = ask(R"({"cmd":"until","class":"DriveBeacon","field":"flashes","above":0,"limit":0})");
    EXPECT_EQ(a["ok"], true) << a;

    // Switching off the parent is enough: the cloud is still active itself but no longer shown, so
    // the class lookup finds nobody.
    engine().findByPath("Sky")->setActive(false);
    a = ask(R"({"cmd":"call","class":"DriveBeacon","op":"Flash"})");
    EXPECT_EQ(a["error"], "call: no shown DriveBeacon");
}

TEST_F(DriverTest, PressReachesAButtonOnlyAsAPlayerCouldAndTextReadsItsLabel) {
    // The count is read straight after the press with no step between, so a canvas button acts
    // within the command. Immediate-mode buttons differ and need the next frame.
    json a = ask(R"({"cmd":"press","path":"Canvas/Flash"})");
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_EQ(ask(R"({"cmd":"get","path":"Sky/Cloud","component":"DriveBeacon","field":"flashes"})")["value"], 1);
    a = ask(R"({"cmd":"text","path":"Canvas/Flash"})");
    EXPECT_EQ(a["text"], "Flash!");
    // The command named the button, but the text sits on its child, and the answer gives the path
    // where it was really found.
    EXPECT_EQ(a["path"], "Canvas/Flash/Label");

    engine().findByPath("Canvas")->setActive(false);
    a = ask(R"({"cmd":"press","path":"Canvas/Flash"})");
    EXPECT_EQ(a["error"], "press: Canvas/Flash is hidden: Canvas is not active");
    EXPECT_EQ(ask(R"({"cmd":"text","path":"Canvas/Flash"})")["shown"], false) << "a hidden label can still be read";
    // Still 1 from the first press: the refused one must not have run the button's action.
    EXPECT_EQ(ask(R"({"cmd":"get","path":"Sky/Cloud","component":"DriveBeacon","field":"flashes"})")["value"], 1);
}

TEST_F(DriverTest, AxisAndKeyHoldTheControlsAPlayerWould) {
    json a = ask(R"({"cmd":"axis","h":-0.5,"v":1})");
    ASSERT_EQ(a["ok"], true) << a;
    const Input& input = engine().service<Input>();
    // Axis values can be read at once, without a frame in between, unlike the key changes further
    // down.
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), -0.5f);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);
    ask(R"({"cmd":"axis","v":0})");
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), -0.5f) << "an axis left out keeps its value";
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 0.0f);

    // By name in any case, or by code; the press shows up as a key going down in the next frame.
    ASSERT_EQ(ask(R"({"cmd":"key","key":"e","state":"down"})")["key"], 101);
    // 27 is given as a bare code. It is held for the rest of the test to show that letting go of
    // one key leaves the others alone.
    ask(R"({"cmd":"key","key":27,"state":"down"})");
    step();
    EXPECT_TRUE(input.keyDown(101));
    EXPECT_TRUE(input.key(27));
    // The capital E names the same key 101 that was pressed as a small e. Its release becomes
    // visible after the next step.
    a = ask(R"({"cmd":"key","key":"E","state":"up"})");
    EXPECT_EQ(a["held"], false);
    step();
    EXPECT_TRUE(input.keyUp(101));
    EXPECT_TRUE(input.key(27));
}

TEST_F(DriverTest, TapAndPressByLabelReachImmediateModeButtonsThroughTheFingersRoute) {
    engine().createObject("Bell").addComponent<GuiBell>();
    step();  // the button is on the screen once a frame has drawn it
    // Window pixels from the top-left; the button acts in the next frame's interface pass, as for a finger.
    json a = ask(R"({"cmd":"tap","x":140,"y":100})");
    ASSERT_EQ(a["ok"], true) << a;
    // Parsing has already turned the escaped break into a real one, which is why the expected text
    // holds a line break.
    EXPECT_EQ(a["reached"], "the immediate-mode button \"Ring\nBell\"");
    step();
    EXPECT_EQ(ask(R"({"cmd":"get","class":"GuiBell","field":"rings"})")["value"], 1);
    // The canvas's reference pixels: 1920x1080 on the 1280x720 screen, so (210, 150) is the same place.
    ASSERT_EQ(ask(R"({"cmd":"tap","x":210,"y":150,"space":"canvas"})")["ok"], true);
    // This tap and the one before it both fall in the same frame, as there is no step between
    // them. The count may therefore rise from 1 to 2 and no further.
    ASSERT_EQ(ask(R"({"cmd":"press","label":"Ring\nBell"})")["ok"], true);
    step();
    EXPECT_EQ(ask(R"({"cmd":"get","class":"GuiBell","field":"rings"})")["value"], 2)
        << "two taps in one frame click the one button once";

    // A canvas button by its label takes the same road as by its path; words on no button are refused.
    ASSERT_EQ(ask(R"({"cmd":"press","label":"Flash!"})")["ok"], true);
    // Read without a step, since the canvas button reacts during the command.
    EXPECT_EQ(ask(R"({"cmd":"get","path":"Sky/Cloud","component":"DriveBeacon","field":"flashes"})")["value"], 1);
    // "Ring" is just the first part of the bell's label. The whole label has to match, so the
    // press is refused rather than sent to the nearest likeness.
    EXPECT_EQ(ask(R"({"cmd":"press","label":"Ring"})")["error"], "press: no shown button reads \"Ring\"");
    EXPECT_EQ(ask(R"({"cmd":"tap","x":2000,"y":10})")["error"],
              "tap: (2000.000000, 10.000000) is off the 1280x720 screen");
}

TEST_F(DriverTest, KeysAndStickHeldByTheScriptReadAsLetGoWhileAFullScreenAdShows) {
    const Input& input = engine().service<Input>();
    ask(R"({"cmd":"key","key":"E","state":"down"})");
    ask(R"({"cmd":"axis","h":1})");
    // The preset makes the ad ready after a single step, so the test does not have to wait out a
    // simulated loading time.
    ask(R"({"cmd":"ads","kind":"interstitial","preset":"instant"})");
    ads::InterstitialAd ad("sim-app-pub-1234567890123456/1111111111");
    ad.loadAd(ads::AdRequest());
    step();
    ASSERT_TRUE(ad.isLoaded());
    ad.show();
    // One frame has to pass with the ad on the screen before the input is looked at.
    step();
    EXPECT_FALSE(input.key(keys::E));
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.0f);
    // Held again by the script while the ad covers the game: still at rest, as a player's finger would be.
    ask(R"({"cmd":"key","key":"E","state":"down"})");
    // Changes the held axis from 1 to -1 behind the ad. The command is accepted, but its effect
    // has to wait.
    ask(R"({"cmd":"axis","h":-1})");
    step();
    EXPECT_FALSE(input.key(keys::E));
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.0f);
    // Lets some time pass so that the ad can be closed; a close that comes too early is refused,
    // as the rewarded ad's test shows.
    ASSERT_EQ(ask(R"({"cmd":"seconds","s":3})")["ok"], true);
    ASSERT_EQ(ask(R"({"cmd":"ads","action":"close"})")["ok"], true);
    step();
    EXPECT_TRUE(input.key(keys::E)) << "what the script holds reads again once the ad has gone";
    // The last value asked for counts, so -1 comes back and not the 1 from before the ad.
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), -1.0f);
}

TEST_F(DriverTest, PrefsListsAndSetsSavedValues) {
    engine().service<PreferenceStore>().setString("Kite", "Kite3");
    json a = ask(R"({"cmd":"prefs-set","key":"TotalEarning","value":2500})");
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_EQ(a["value"], 2500);
    ask(R"({"cmd":"prefs-set","key":"GameOver","value":"LevelComplete"})");
    a = ask(R"({"cmd":"prefs"})");
    // The whole object is compared, so an extra saved key would fail too. The value set through
    // the store and the ones set by commands must show up side by side.
    EXPECT_EQ(a["prefs"], (json{{"GameOver", "LevelComplete"}, {"Kite", "Kite3"}, {"TotalEarning", 2500}}));
    EXPECT_EQ(engine().service<PreferenceStore>().getInt("TotalEarning"), 2500);

    // Keys and texts past the store's limits are refused with the reason, and nothing is written.
    a = ask(json{{"cmd", "prefs-set"}, {"key", std::string(300, 'k')}, {"value", 1}}.dump());
    EXPECT_EQ(a["error"].get<std::string>().rfind("prefs-set: a key may be at most 256 bytes", 0), 0u) << a;
    // 10 << 20 is 10,485,760 bytes, far above the limit of 65,536. The empty text read back below
    // is what the store gives for a key it does not have.
    a = ask(json{{"cmd", "prefs-set"}, {"key", "Note"}, {"value", std::string(10 << 20, 'v')}}.dump());
    EXPECT_EQ(a["error"].get<std::string>().rfind("prefs-set: a text may be at most 65536 bytes", 0), 0u);
    EXPECT_EQ(engine().service<PreferenceStore>().getString("Note"), "");

    // A store whose file cannot be written keeps the value in memory, and the answer says so.
    const std::filesystem::path blocker =
        std::filesystem::temp_directory_path() / ("skycut-driver-not-a-folder-" + std::to_string(::getpid()));
    { std::ofstream(blocker) << "a file where the data folder should be"; }
    // A folder cannot be made beneath a plain file, so opening the store here leaves it nowhere to
    // write. This holds for a privileged user as well, where taking away permissions would not.
    // The process number in the name keeps tests running side by side apart.
    engine().service<PreferenceStore>().open(blocker / "data");
    a = ask(R"({"cmd":"prefs-set","key":"Level","value":4})");
    EXPECT_EQ(a["ok"], true) << a;
    // The command still counts as done, since the value is set; "saved" is what tells the script
    // that it will not outlive the run.
    EXPECT_EQ(a["saved"], false) << a;
    EXPECT_NE(a["note"].get<std::string>().find("kept in memory only"), std::string::npos) << a;
    engine().service<PreferenceStore>().close();
    std::filesystem::remove(blocker);
}

TEST_F(DriverTest, AdsSetsTheSimulatedNetworksAndActsOnTheAdOnTheScreen) {
    json a = ask(R"({"cmd":"ads","kind":"rewarded","preset":"instant"})");
    ASSERT_EQ(a["ok"], true) << a;
    // Changes one setting after the preset. The answer carries the settings as they now stand, so
    // the new length can be checked without a second command.
    a = ask(R"({"cmd":"ads","kind":"rewarded","field":"videoLength","value":30})");
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_EQ(a["settings"]["primary"]["rewarded"]["videoLength"], 30.0);
    EXPECT_TRUE(a["fullScreen"].is_null());

    // Declared before the ad, because the callback holds a reference to it and must not outlive
    // it.
    int rewards = 0;
    ads::RewardedAd video("sim-app-pub-1234567890123456/2222222222");
    video.onUserEarnedReward.join([&](const ads::AdSender&, const ads::Reward&) { ++rewards; });
    video.loadAd(ads::AdRequest());
    step();
    ASSERT_TRUE(video.isLoaded());
    video.show();
    step();
    a = ask(R"({"cmd":"ads"})");
    ASSERT_EQ(a["fullScreen"]["kind"], "rewarded") << a;
    EXPECT_EQ(a["fullScreen"]["rewardEarned"], false);
    a = ask(R"({"cmd":"press","path":"Canvas/Flash"})");
    // The press is refused even though the button itself is shown and active, as the ad lies over
    // it. The error is compared by its beginning, so the rest of the wording is free.
    EXPECT_EQ(a["ok"], false) << "the video covers the whole screen";
    EXPECT_EQ(a["error"].get<std::string>().rfind("press: Canvas/Flash is covered by the \"", 0), 0u) << a;

    // The close button is not there yet; watching to the end earns the reward and lets the player close it.
    a = ask(R"({"cmd":"ads","action":"close"})");
    EXPECT_EQ(a["ok"], false);
    EXPECT_EQ(a["error"].get<std::string>().rfind("ads: close: the close button appears", 0), 0u) << a;
    // Watching to the end marks the reward as earned in the answer itself. The game's callback is
    // counted separately, after a later step, and must have come exactly once.
    EXPECT_EQ(ask(R"({"cmd":"ads","action":"watch"})")["fullScreen"]["rewardEarned"], true);
    a = ask(R"({"cmd":"ads","action":"close"})");
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_TRUE(a["fullScreen"].is_null());
    step();
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(ask(R"({"cmd":"press","path":"Canvas/Flash"})")["ok"], true) << "the game can be pressed again";
}

TEST_F(DriverTest, SceneNamesTheOpenSceneAndOpensAnother) {
    json a = ask(R"({"cmd":"scene"})");
    EXPECT_EQ(a["scene"], "DriveSky");
    EXPECT_EQ(a["loading"], false);
    // Leaves a mark of 1 on the open scene, so that the 0 read after loading proves the scene was
    // built anew and not just kept.
    ask(R"({"cmd":"call","class":"DriveBeacon","op":"Flash"})");
    a = ask(R"({"cmd":"scene","load":"DriveSky"})");
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_EQ(ask(R"({"cmd":"get","class":"DriveBeacon","field":"flashes"})")["value"], 0)
        << "a fresh copy of the scene";
    a = ask(R"({"cmd":"scene","load":"NoSuchSky"})");
    EXPECT_EQ(a["ok"], false);
    EXPECT_NE(a["error"].get<std::string>().find("NoSuchSky"), std::string::npos) << a;
    // Names the scene from before, so a load that fails must not have closed it on the way.
    EXPECT_EQ(ask(R"({"cmd":"scene"})")["scene"], "DriveSky") << "a failed load keeps the scene";
}

TEST_F(DriverTest, TheGamesOwnExitEndsTheRunAfterItsAnswer) {
    std::istringstream in(
        "{\"cmd\":\"call\",\"class\":\"DriveBeacon\",\"op\":\"Leave\"}\n{\"cmd\":\"frames\",\"n\":5}\n");
    std::ostringstream out;
    // The second command must go unanswered. Parsing the whole output as one value checks that
    // too, since a second answer after the first would throw.
    driver_->run(in, out);
    const json a = json::parse(out.str());
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["gameQuit"], true);
    EXPECT_TRUE(driver_->quitRequested());
    // None of the five frames asked for after the exit has run.
    EXPECT_EQ(engine().time().frameCount, 0u);
}

TEST_F(DriverTest, ClosingTheWindowStopsTimeAndEndsTheRun) {
    int shown = 0;
    app::DriverOptions options;
    // Returns true after frames 1 and 2 and false after frame 3. The third frame is already done
    // by then, so it is counted in the answer: 3 of the 10 asked for.
    options.afterFrame = [&shown] { return ++shown < 3; };  // the player closes the window during the third frame
    app::Driver watched(engine(), options);
    const json a = json::parse(watched.handle(R"({"cmd":"frames","n":10})"));
    EXPECT_EQ(a["frames"], 3);
    EXPECT_EQ(a["gameQuit"], true);
    EXPECT_TRUE(watched.quitRequested());
}

TEST_F(DriverTest, LogAnswersLinesFromAnIndexWithErrorsMarked) {
    // SetUp emptied the log, so these two lines have the indices 0 and 1, and "next" is 2: the
    // value to pass as "since" for reading on without repeats.
    logInfo("first");
    logError("second");
    json a = ask(R"({"cmd":"log"})");
    ASSERT_EQ(a["lines"].size(), 2u);
    EXPECT_EQ(a["lines"][1], (json{{"index", 1}, {"text", "second"}, {"error", true}}));
    EXPECT_EQ(a["next"], 2);
    a = ask(R"({"cmd":"log","since":1})");
    ASSERT_EQ(a["lines"].size(), 1u);
    EXPECT_EQ(a["lines"][0]["error"], true);
    // An index beyond the end is no error. It gives no lines, and "next" is the true end of the
    // log, not the 99 that was asked for.
    a = ask(R"({"cmd":"log","since":99})");
    EXPECT_TRUE(a["lines"].empty());
    EXPECT_EQ(a["next"], 2);
    // A line that is not valid UTF-8 still makes a valid answer.
    logInfo("bad \xff byte");
    // The byte 0xff cannot occur in UTF-8. If it went into the answer unchanged, the parse inside
    // ask would throw.
    EXPECT_EQ(ask(R"({"cmd":"log","since":2})")["lines"].size(), 1u);

    // Old lines let go by a long run keep the indices of the lines after them.
    Log::get().setCapacity(4);
    // Indices 0 to 2 are taken, so the gusts get 3 to 8 and the last one must report 8. With room
    // for four lines the older ones are gone by then, and counting from the oldest line kept would
    // give a smaller number.
    for (int i = 0; i < 6; ++i) logInfo("gust " + std::to_string(i));
    a = ask(R"({"cmd":"until","log":"gust 5","since":0,"limit":0})");
    // Raised again before the check, because the log is shared with the tests that come after.
    Log::get().setCapacity(200'000);
    EXPECT_EQ(a["value"]["index"], 8) << a;
}

TEST_F(DriverTest, BadCommandsGetAnErrorAndTheDriverGoesOn) {
    struct Case {
        const char* line;
        const char* error;
    };
    // Each error is matched by its beginning, so a row fixes which complaint comes first when a
    // command has several problems. A .txt name, for example, is refused for its ending although
    // this run could not take a picture anyway. 18446744073709551615 is the largest unsigned
    // 64-bit number and would turn into -1 if squeezed into a signed one. The rows with a limit of
    // 100000 must fail at once instead of waiting.
    const Case cases[] = {
        {"{\"cmd\":", "not a JSON line"},
        {"[1,2]", "a command is a JSON object"},
        {R"({"n":3})", "missing \"cmd\""},
        {R"({"cmd":"fly"})", "unknown command \"fly\""},
        {R"({"cmd":"frames"})", "frames: missing \"n\""},
        {R"({"cmd":"frames","n":"ten"})", "frames: \"n\" must be a whole number, got \"ten\""},
        {R"({"cmd":"frames","n":2.5})", "frames: \"n\" must be a whole number, got 2.5"},
        {R"({"cmd":"frames","n":-1})", "frames: \"n\" must be from 0"},
        {R"({"cmd":"frames","n":1e30})", "frames: \"n\" must be from 0"},
        {R"({"cmd":"frames","n":18446744073709551615})", "frames: \"n\" must be from 0"},
        {R"({"cmd":"seconds","s":-1})", "seconds: \"s\" must not be negative"},
        {R"({"cmd":"until","limit":5})", "until: give a condition"},
        {R"({"cmd":"until","path":"Sky","field":"shown","above":"x"})", "until: \"above\" must be a number"},
        {R"({"cmd":"until","path":7,"field":"shown","equals":true,"limit":100000})", "until: \"path\" must be a text"},
        {R"({"cmd":"until","class":"Kite","field":"life","equals":0,"limit":100000})",
         "until: no component class is called \"Kite\""},
        {R"({"cmd":"until","field":"shown","equals":true,"limit":100000})", "until: a field condition needs"},
        {R"({"cmd":"get","path":"Nowhere","field":"shown"})", "get: no object at \"Nowhere\""},
        {R"({"cmd":"get","path":"Sky\u0000/Moon","field":"shown"})", "get: no object at \"Sky\\0/Moon\""},
        {R"({"cmd":"\u0000fly"})", "unknown command \"\\0fly\" (known: "},
        {R"({"cmd":"get","path":"Sky","field":"colour"})", "get: an object has no field \"colour\""},
        {R"({"cmd":"tree","path":"Sky/Moon"})", "tree: \"Sky/Moon\" is not shown"},
        {R"({"cmd":"log","since":"start"})", "log: \"since\" must be a whole number"},
        {R"({"cmd":"call","class":"Kite","op":"Fly"})", "call: unknown component class \"Kite\""},
        {R"({"cmd":"call","path":"Sky","component":"DriveBeacon","op":"Flash"})", "call: \"Sky\" has no DriveBeacon"},
        {R"({"cmd":"call","path":"Sky/Cloud","op":"Flash"})", "call: missing \"component\""},
        {R"({"cmd":"call","path":"Sky/Cloud","class":"DriveBeacon","op":"Flash"})", "call: give \"path\""},
        {R"({"cmd":"call","class":"DriveBeacon","op":"Dim"})", "call: DriveBeacon has no operation \"Dim\""},
        {R"({"cmd":"call","class":"DriveBeacon","op":"Rename"})", "call: DriveBeacon.Rename takes a text argument"},
        {R"({"cmd":"call","class":"DriveBeacon","op":"Flash","arg":"x"})", "call: DriveBeacon.Flash takes no argument"},
        {R"({"cmd":"call","class":"DriveBeacon","op":"Rename","arg":7})", "call: \"arg\" must be a text, got 7"},
        {R"({"cmd":"get","class":"DriveBeacon","field":"colour"})", "get: DriveBeacon has no field \"colour\""},
        {R"({"cmd":"press","path":"Canvas/Covered"})", "press: Canvas/Covered is covered by Canvas/Cover"},
        {R"({"cmd":"press","path":"Canvas/Off"})", "press: Canvas/Off is not pressable: it is not interactable"},
        {R"({"cmd":"press","path":"Sky"})", "press: \"Sky\" has no Button"},
        {R"({"cmd":"press","path":"Canvas/Gone"})", "press: no object at \"Canvas/Gone\""},
        {R"({"cmd":"text","path":"Sky"})", "text: \"Sky\" has no Text"},
        {R"({"cmd":"axis"})", "axis: give \"h\" and/or \"v\""},
        {R"({"cmd":"axis","h":1.5})", "axis: \"h\" must be from -1 to 1, got 1.5"},
        {R"({"cmd":"key","key":"F13","state":"down"})", "key: unknown key \"F13\""},
        {R"({"cmd":"key","key":0,"state":"down"})", "key: \"key\" must be from 1 to 4095"},
        {R"({"cmd":"key","key":"Q","state":"pressed"})", "key: \"state\" must be \"down\" or \"up\""},
        {R"({"cmd":"prefs-set","key":"Level","value":true})", "prefs-set: \"value\" must be a whole number or a text"},
        {R"({"cmd":"prefs-set","key":"Level","value":3000000000})", "prefs-set: \"value\" must be from"},
        {R"({"cmd":"prefs-set","key":"Level","value":1.5})", "prefs-set: \"value\" must be a whole number"},
        {R"({"cmd":"screenshot","file":"/tmp/x.png"})", "screenshot: only an --offscreen run"},
        {R"({"cmd":"screenshot","file":"/tmp/x.txt"})", "screenshot: \"file\" must name a .png file"},
        {R"({"cmd":"scene","load":"../etc"})", "scene: "},
        {R"({"cmd":"ads","kind":"popup","field":"fillRate","value":1})", "ads: unknown kind of ad \"popup\""},
        {R"({"cmd":"ads","kind":"banner","field":"fillRate","value":"lots"})", "ads: ads setting: /banner"},
        {R"({"cmd":"ads","action":"dance"})", "ads: unknown action \"dance\""},
        {R"({"cmd":"ads","action":"watch"})", "ads: watch: no rewarded video is on the screen"},
    };
    for (const Case& c : cases) {
        json a = ask(c.line);
        EXPECT_EQ(a["ok"], false) << c.line;
        // rfind with position 0 looks at the start of the text alone, which makes it a test for a
        // prefix.
        EXPECT_EQ(a["error"].get<std::string>().rfind(c.error, 0), 0u) << c.line << " -> " << a["error"];
    }
    // A line nested far deeper than any command is refused before it is read; brackets inside texts do not count.
    const std::string deep = R"({"cmd":"time","id":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Refusing this line early keeps a parser that calls itself for each level from using up the
    // stack.
    EXPECT_EQ(ask(deep)["error"], "not a command: nested deeper than 64 levels");
    // 100 brackets are more than the 64 levels allowed, but they stand inside a text and open
    // nothing.
    EXPECT_EQ(ask(R"({"cmd":"time","id":")" + std::string(100, '[') + "\"}")["ok"], true);
    // An error that quotes a huge value is cut short after what was wrong, never inside a character: here the
    // cut falls on the second byte of the "é" (the error's text before the value is 42 bytes).
    const std::string got = "frames: \"n\" must be a whole number, got \"";
    // The first value is plain and far too long; the second places a two-byte letter where the cut
    // falls.
    for (const std::string& value :
         {std::string(1000000, '9'), std::string(357, 'e') + "\u00e9" + std::string(1000, 'e')}) {
        const std::string error = ask(R"({"cmd":"frames","n":")" + value + "\"}")["error"];
        // The message and the first three characters of the value must survive the cut, so the
        // reader still learns what was wrong and with which value.
        EXPECT_EQ(error.substr(0, got.size() + 3), got + value.substr(0, 3));
        EXPECT_LT(error.size(), 500u);
        EXPECT_NE(error.find("(cut short, "), std::string::npos) << error;
        // These three bytes are the UTF-8 form of the replacement character, which would appear if
        // half a letter had been left behind.
        EXPECT_EQ(error.find("\xEF\xBF\xBD"), std::string::npos) << "no broken character: " << error;
    }
    EXPECT_EQ(engine().time().frameCount, 0u) << "no bad command moved time";
    // After all the refusals a good command still works, and none of them has been taken for a
    // request to quit.
    EXPECT_EQ(ask(R"({"cmd":"frames","n":1})")["ok"], true);
    EXPECT_FALSE(driver_->quitRequested());
}

TEST_F(DriverTest, RunAnswersEachLineAndStopsAtQuit) {
    // Six lines, three answers: the empty line and the one with just spaces are passed over, the
    // nonsense gets an error without ending the run, and the frames after quit are not reached.
    std::istringstream in(
        "{\"cmd\":\"frames\",\"n\":2}\n\n   \nnonsense\n{\"cmd\":\"quit\"}\n{\"cmd\":\"frames\",\"n\":5}\n");
    std::ostringstream out;
    driver_->run(in, out);
    std::istringstream lines(out.str());
    std::vector<json> answers;
    for (std::string l; std::getline(lines, l);) answers.push_back(json::parse(l));
    ASSERT_EQ(answers.size(), 3u) << out.str();
    EXPECT_EQ(answers[0]["ok"], true);
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_EQ(answers[2]["quit"], true);
    EXPECT_TRUE(driver_->quitRequested());
    EXPECT_EQ(engine().time().frameCount, 2u) << "nothing runs after quit";
}

}  // namespace
}  // namespace sky::test
