// Feeds the automation driver scripts: the input is cut into lines, each handled as one command against a
// small sky with buttons, a text, an animator and a described component, as a QA script would drive it. Every
// line must get one JSON answer with "ok" (a bad line: ok false and an error); a crash, a sanitizer report, an
// answer that is not one JSON object or an exception escaping the driver is a finding. Time commands that only
// ask for a long wait have their count cut to a few hundred frames, so that each input stays quick; counts the
// driver must refuse are left as they are.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "app/Driver.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/data/Describe.h"
#include "platform/data/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"

namespace {

using namespace sky;

/// A beacon a script can flash, rename and leave by, through its described operations.
class FuzzBeacon : public Component {
public:
    int flashes = 0;
    float glow = 0.5f;
    std::string label = "north";
    std::vector<int> marks;
    Ref<SceneObject> partner;
    void Flash() { ++flashes; }
    void Rename(const std::string& to) { label = to; }
    void Leave() { engine().service<Device>().quit(); }
    static void describe(Describe<FuzzBeacon>& d) {
        d.field("flashes", &FuzzBeacon::flashes)
            .field("glow", &FuzzBeacon::glow)
            .field("label", &FuzzBeacon::label)
            .field("marks", &FuzzBeacon::marks)
            .field("partner", &FuzzBeacon::partner)
            .op("Flash", &FuzzBeacon::Flash)
            .op("Rename", &FuzzBeacon::Rename)
            .op("Leave", &FuzzBeacon::Leave);
    }

protected:
    void update() override { glow += 0.01f; }
};

constexpr const char* kSky = R"({"objects": [
  {"name": "Sky", "children": [
    {"name": "Moon", "active": false, "components": [{"class": "FuzzBeacon", "label": "moon"}]},
    {"name": "Cloud", "transform": {"position": [1, 2, 3]},
     "components": [{"class": "FuzzBeacon", "partner": "Sky/Moon"},
                    {"class": "Animator", "controller": "anim/kite.json"}]}]},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Flash", "components": [
      {"class": "RectTransform", "anchoredPosition": [-300, 0], "sizeDelta": [300, 120]},
      {"class": "Image"},
      {"class": "Button", "onClick": [{"object": "Sky/Cloud", "component": "FuzzBeacon", "op": "Flash"}]}],
     "children": [{"name": "Label", "components": [{"class": "RectTransform"}, {"class": "Text", "text": "Flash!"}]}]},
    {"name": "Away", "components": [
      {"class": "RectTransform", "anchoredPosition": [300, 0], "sizeDelta": [300, 120]},
      {"class": "Image"},
      {"class": "Button", "onClick": [{"object": "Sky/Cloud", "component": "FuzzBeacon", "op": "Leave"}]}],
     "children": [{"name": "Label", "components": [{"class": "RectTransform"}, {"class": "Text", "text": "Leave"}]}]}
  ]}
]})";

/// Waits a script asks for that the driver would take are cut short; everything else is left as written.
std::string shortened(const std::string& line) {
    nlohmann::json cmd = nlohmann::json::parse(line, nullptr, false);
    if (!cmd.is_object()) return line;
    bool changed = false;
    for (const char* key : {"n", "limit", "frames"}) {
        auto it = cmd.find(key);
        if (it != cmd.end() && it->is_number() && it->get<double>() > 300 && it->get<double>() <= 1e7) {
            *it = 300;
            changed = true;
        }
    }
    if (auto it = cmd.find("s");
        it != cmd.end() && it->is_number() && it->get<double>() > 5 && it->get<double>() < 1e9) {
        *it = 5;
        changed = true;
    }
    return changed ? cmd.dump() : line;
}

}  // namespace

SKY_COMPONENT(FuzzBeacon);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::filesystem::path folder = fuzz::scratch() / "scenes";
    static const bool made = [&] {
        fuzz::writeFile(folder / "Sky.json", kSky);
        fuzz::writeFile(folder / "Empty.json", R"({"objects": []})");
        fuzz::writeFile(folder / "build.json", R"({"scenes": ["Sky", "Empty"]})");
        return true;
    }();
    (void)made;
    Engine engine(1);
    installHeadless(engine, 640, 360);
    SceneManager& scenes = engine.service<SceneManager>();
    scenes.setSceneFolder(folder);
    if (!scenes.openFirstScene()) std::abort();
    app::DriverOptions options;
    options.scene = "Sky";
    app::Driver driver(engine, options);
    for (const std::string& line : fuzz::split(fuzz::asText(data, size), '\n', 32)) {
        if (driver.quitRequested()) break;
        const std::string answer = driver.handle(shortened(line));
        if (answer.find('\n') != std::string::npos) std::abort();
        const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("ok") || !parsed["ok"].is_boolean()) std::abort();
        if (!parsed["ok"].get<bool>() && !parsed.contains("error")) std::abort();
    }
    return 0;
}
