// Feeds arbitrary bytes to the scene loader, as a scene file and as a prefab file. Every input must end
// in a built scene or in one DataError; anything else (a crash, a sanitizer report, another exception)
// is a finding. The prefab "Fuzz/Self" is the input itself, so that inputs can include themselves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/data/Describe.h"
#include "platform/data/SceneFile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace {

using namespace sky;

enum class Mood { Calm, Wild };

/// One field of every kind, so that inputs reach every value reader.
class FuzzKite : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    glm::vec2 v2{0};
    glm::vec3 v3{0};
    Color tint{1};
    Mood mood = Mood::Calm;
    Ref<SceneObject> other;
    Ref<FuzzKite> peer;
    std::vector<int> counts;
    std::vector<Ref<FuzzKite>> peers;
    std::vector<Mood> moods;
    CallList onCut;
    void Ping() {}
    void Say(const std::string&) {}
    static void describe(Describe<FuzzKite>& d) {
        d.field("flag", &FuzzKite::flag)
            .field("count", &FuzzKite::count)
            .field("speed", &FuzzKite::speed)
            .field("label", &FuzzKite::label)
            .field("v2", &FuzzKite::v2)
            .field("v3", &FuzzKite::v3)
            .field("tint", &FuzzKite::tint)
            .enumField("mood", &FuzzKite::mood, {{"Calm", Mood::Calm}, {"Wild", Mood::Wild}})
            .field("other", &FuzzKite::other)
            .field("peer", &FuzzKite::peer)
            .field("counts", &FuzzKite::counts)
            .field("peers", &FuzzKite::peers)
            .enumField("moods", &FuzzKite::moods, {{"Calm", Mood::Calm}, {"Wild", Mood::Wild}})
            .field("onCut", &FuzzKite::onCut)
            .op("Ping", &FuzzKite::Ping)
            .op("Say", &FuzzKite::Say);
    }
};

}  // namespace

SKY_COMPONENT(FuzzKite);

namespace {

void goLive(Engine& engine, const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots) r->setSurvivesSceneLoads(false);
    for (SceneObject* r : roots)
        if (r->alive()) engine.goLive(*r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Log::get().setEcho(false);
        return true;
    }();
    (void)quiet;
    Log::get().clear();
    const std::string text(reinterpret_cast<const char*>(data), size);
    PrefabSource assets = cachedPrefabSource();
    PrefabSource source = [&](const std::string& path) -> std::shared_ptr<const JsonFile> {
        if (path == "Fuzz/Self") return std::make_shared<const JsonFile>(parseJson(text, "Fuzz/Self.json"));
        return assets(path);
    };
    Engine engine(1);
    std::shared_ptr<const JsonFile> file;
    try {
        file = std::make_shared<const JsonFile>(parseJson(text, "fuzz.json"));
    } catch (const DataError&) {
        return 0;
    }
    try {
        goLive(engine, buildSceneNow(engine, file, source));
        engine.frame(1.0 / 60.0);
    } catch (const DataError&) {
    }
    // Fire every list of calls that resolved, as a button press would.
    for (FuzzKite* k : engine.findAllActive<FuzzKite>()) k->onCut.invoke();
    try {
        auto prefab = SceneBuilder::prefab(engine, file, source);
        prefab->finish();
        goLive(engine, prefab->release());
        engine.frame(1.0 / 60.0);
    } catch (const DataError&) {
    }
    return 0;
}
