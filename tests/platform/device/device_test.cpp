#include "platform/device/Device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/engine/Transform.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/Camera.h"
#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

/// Stands in for the machine and remembers what it was asked.
struct FakeMachine : DeviceBackend {
    bool canRumble = false;
    int rumbles = 0;
    std::vector<bool> awake;
    int quits = 0;
    std::vector<std::string> urls;
    bool browserFails = false;
    bool rumble(float, int) override {
        rumbles += canRumble;
        return canRumble;
    }
    void keepScreenAwake(bool on) override { awake.push_back(on); }
    void requestQuit() override { ++quits; }
    bool openUrl(const std::string& url, std::string& error) override {
        if (browserFails) {
            error = "no browser";
            return false;
        }
        urls.push_back(url);
        return true;
    }
};

class DeviceTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto m = std::make_unique<FakeMachine>();
        machine_ = m.get();
        device().setBackend(std::move(m));
    }
    Device& device() { return engine().service<Device>(); }
    FakeMachine* machine_ = nullptr;
};

TEST_F(DeviceTest, ToastsQueueAndEachStaysUpForItsLongTimeInRealSeconds) {
    step();
    device().showToast("Sorry! no Video is available Right Now Try again Later");
    device().showToast("second");
    device().showToast("third");
    EXPECT_EQ(device().currentToast(), "Sorry! no Video is available Right Now Try again Later");
    EXPECT_EQ(device().toastsWaiting(), 2u);
    EXPECT_TRUE(logged("Toast: Sorry! no Video is available Right Now Try again Later"));
    EXPECT_FALSE(logged("Toast: second")) << "one at a time";

    engine().setTimeScale(0);  // a paused game still lets toasts go by
    stepSeconds(3.4);
    EXPECT_EQ(device().currentToast(), "Sorry! no Video is available Right Now Try again Later");
    stepSeconds(0.15);
    EXPECT_EQ(device().currentToast(), "second");
    EXPECT_TRUE(logged("Toast: second"));
    stepSeconds(3.5);
    EXPECT_EQ(device().currentToast(), "third");
    EXPECT_EQ(device().toastsWaiting(), 0u);
    stepSeconds(3.5);
    EXPECT_FALSE(device().toastShowing());
    EXPECT_EQ(device().currentToast(), "");
    // A toast asked for on an idle screen shows at once, for its whole time.
    device().showToast("again");
    EXPECT_EQ(device().currentToast(), "again");
    stepSeconds(3.45);
    EXPECT_EQ(device().currentToast(), "again");
}

// Saved-progress trouble reaches the player once a run in the game's own words, not only the log.
TEST_F(DeviceTest, SaveProblemsAreToldToThePlayerOnceEach) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("skycut-device-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    { std::ofstream(dir / PreferenceStore::kFileName) << "not saved progress at all, but long enough to be a file"; }
    PreferenceStore& prefs = engine().service<PreferenceStore>();
    prefs.open(dir);  // the damaged file is set aside
    step();
    EXPECT_EQ(device().currentToast(), PreferenceStore::kNoticeSetAside);

    // The folder becomes a file: every later write is held in memory, and the player hears of it once.
    prefs.close();
    const fs::path blocked = dir / "blocked";
    { std::ofstream(blocked) << "a file where the data folder should be"; }
    prefs.open(blocked / "data");
    prefs.setInt("TotalEarning", 500);
    prefs.setInt("Kite2", 1);
    stepSeconds(3.6);
    EXPECT_EQ(device().currentToast(), PreferenceStore::kNoticeUnsaved);
    prefs.setInt("Kite3", 1);
    stepSeconds(3.6);
    EXPECT_FALSE(device().toastShowing());
    EXPECT_EQ(device().toastsWaiting(), 0u);
    prefs.close();
    fs::remove_all(dir);
}

TEST_F(DeviceTest, TheToastIsDrawnNearTheBottomCentreOverEverything) {
    device().showToast("Sorry! no Video is available Right Now Try again Later");
    step();
    const auto& texts = engine().service<Ui>().drawn(RenderPhase::Overlay).texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Sorry! no Video is available Right Now Try again Later");
    const glm::vec2 screen = engine().service<Ui>().screenSize();
    EXPECT_NEAR(texts[0].box.center().x, screen.x / 2, 1);
    EXPECT_LT(texts[0].box.center().y, screen.y * 0.25f) << "origin bottom-left: low on the screen";
    EXPECT_LE(texts[0].box.width, screen.x * 0.8f + 1);
    stepSeconds(3.6);
    EXPECT_TRUE(engine().service<Ui>().drawn(RenderPhase::Overlay).texts().empty());
}

TEST_F(DeviceTest, LinksAreCheckedBeforeTheyAreOpened) {
    struct Case {
        const char* url;
        bool opens;
    };
    for (const Case& c : std::vector<Case>{
             {"https://play.google.com/store/apps/details?id=com.example.kites", true},
             {"http://example.com", true},
             {"HTTPS://Example.com:8443/path#top", true},
             {"market://details?id=com.example.kites", false},
             {"file:///etc/passwd", false},
             {"javascript:alert(1)", false},
             {"https://", false},
             {"https://user:secret@example.com/", false},
             {"https://exa mple.com", false},
             {"https://example.com/\n; rm -rf ~", false},
             {"https://example.com/\"&calc", false},
             {"https://example.com:0/", false},
             {"https://example.com:99999/", false},
             {"https://-bad-.com", false},
             {"", false},
             {"example.com", false},
         }) {
        const std::size_t before = machine_->urls.size();
        EXPECT_EQ(device().openUrl(c.url), c.opens) << c.url;
        EXPECT_EQ(machine_->urls.size(), before + (c.opens ? 1 : 0)) << c.url;
    }
    EXPECT_EQ(device().openedUrls(), machine_->urls);
    EXPECT_FALSE(device().openUrl("https://example.com/" + std::string(2100, 'a')));
    EXPECT_TRUE(
        logged("Link not opened (only http and https links are opened): market://details?id=com.example.kites"));

    machine_->browserFails = true;
    EXPECT_FALSE(device().openUrl("https://example.com"));
    EXPECT_TRUE(Log::get().since(0).back().error);
}

TEST_F(DeviceTest, VibrationLogsEveryTimeRumblesWhenItCanAndShakesOnlyTheDrawnCamera) {
    SceneObject& cam = engine().createObject("Main Camera");
    cam.setTag("MainCamera");
    Camera& camera = cam.addComponent<Camera>();
    cam.transform().setLocalPosition({0, 1, -10});
    device().vibrate();
    EXPECT_TRUE(logged("Vibration: camera shake (no game pad rumbles)"));
    machine_->canRumble = true;
    device().vibrate();
    EXPECT_TRUE(logged("Vibration: game pad rumble and camera shake"));
    EXPECT_EQ(machine_->rumbles, 1);
    EXPECT_EQ(device().vibrationCount(), 2);

    // Between frames (while drawing) the camera's picture is nudged, never past the most a shake may; during the
    // game's own update it is not, and the camera itself never moves.
    struct Watch : Component {
        glm::vec2 seen{0};
        void update() override { seen = getComponent<Camera>()->shake; }
    };
    Watch& w = cam.addComponent<Watch>();
    bool shook = false;
    for (int i = 0; i < 10; ++i) {
        step();
        EXPECT_EQ(w.seen, glm::vec2(0));
        EXPECT_EQ(cam.transform().localPosition(), glm::vec3(0, 1, -10));
        EXPECT_LE(std::abs(camera.shake.x), Camera::kMostShake);
        EXPECT_LE(std::abs(camera.shake.y), Camera::kMostShake);
        shook = shook || glm::length(camera.shake) > 0.001f;
    }
    EXPECT_TRUE(shook);
    stepSeconds(0.5);
    EXPECT_EQ(device().shakeOffset(), glm::vec2(0));
    step();
    EXPECT_EQ(camera.shake, glm::vec2(0)) << "the shake ends";
}

TEST_F(DeviceTest, ScreenAwakeAndQuitReachTheMachine) {
    device().keepScreenAwake(true);
    device().keepScreenAwake(true);
    EXPECT_TRUE(device().screenKeptAwake());
    device().quit();
    device().quit();
    EXPECT_TRUE(device().quitRequested());
    EXPECT_EQ(machine_->awake, std::vector<bool>{true});
    EXPECT_EQ(machine_->quits, 1);
    EXPECT_EQ(loggedCount("Quit requested"), 1u);
    // Vibration without a camera in the scene is still fine.
    device().vibrate();
    step(30);
}

}  // namespace
}  // namespace sky
