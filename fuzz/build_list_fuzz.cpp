// Feeds arbitrary bytes to the build list (the scene folder's build.json), then opens the first scene it names
// the way the game does at start-up. Scene files beside it are a good one and a broken one, so that names reach
// both. An input must give a list of scene names (or none, with a log line naming the file); a crash, a
// sanitizer report or a name that is not a scene name is a finding.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"

namespace {

bool sceneName(const std::string& s) {
    if (s.empty() || s.size() > 100) return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == ' '))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sky;
    fuzz::quietLog();
    const std::filesystem::path folder = fuzz::scratch() / "scenes";
    static const bool made = [&] {
        fuzz::writeFile(folder / "Start.json", R"({"objects": [{"name": "Sun"}]})");
        fuzz::writeFile(folder / "Broken.json", R"({"objects": [{"name": 7}]})");
        return true;
    }();
    (void)made;
    fuzz::writeFile(folder / "build.json", fuzz::asText(data, size));
    Engine engine(1);
    SceneManager& scenes = engine.service<SceneManager>();
    scenes.setSceneFolder(folder);
    const std::vector<std::string>& list = scenes.buildList();
    for (const std::string& name : list)
        if (!sceneName(name)) std::abort();
    const bool opened = scenes.openFirstScene();
    if (!opened && Log::get().size() == 0) std::abort();  // a start that opens nothing always says why
    engine.frame(1.0 / 60.0);
    return 0;
}
