#pragma once
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/SceneFile.h"
#include "platform/engine/Engine.h"

namespace sky {

/// An asynchronous scene load as the game watches it: progress in [0, 1] and done. A load that fails
/// (bad data, unknown scene) is done with failed() set and the current scene left as it is.
class SceneLoad {
public:
    explicit SceneLoad(std::string scene) : scene_(std::move(scene)) {}
    const std::string& sceneName() const { return scene_; }
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return !error_.empty(); }
    /// The DataError's message (file, JSON path, problem) of a failed load.
    const std::string& error() const { return error_; }

private:
    friend class SceneManager;
    std::string scene_;
    float progress_ = 0;
    bool done_ = false;
    std::string error_;
};

/// Scenes by name. A scene "GamePlay" is the file assets/scenes/GamePlay.json; the build list
/// (assets/scenes/build.json, `{"scenes": ["Splash", "MainMenu", "GamePlay"]}`) orders the game's scenes
/// and names the one opened at start. Loading replaces every root object except those marked to survive
/// scene loads; survivors run no hooks on the switch.
///
/// An engine service and system: `engine.service<SceneManager>()`.
class SceneManager : public EngineSystem {
public:
    /// Asynchronous loads build this many objects or components' values per frame.
    static constexpr std::size_t kStepsPerFrame = 2000;

    SceneManager();
    ~SceneManager() override;

    /// The build list, read from the scene folder's build.json on first use unless set.
    const std::vector<std::string>& buildList();
    void setBuildList(std::vector<std::string> scenes);
    /// Where scene files are read from (default assetPath("scenes")); tests point it at fixtures.
    void setSceneFolder(std::filesystem::path folder);
    std::filesystem::path sceneFile(std::string_view name) const;

    /// Opens the first scene of the build list at once (start-up, outside a frame).
    bool openFirstScene();
    /// Replaces the current scene at once, outside a frame (start-up, tools, tests). A scene prepared under
    /// that name is shown as it was built.
    bool open(std::string_view name);
    /// Reads and builds a scene without showing it: its objects wait, hooks not run, for open(name). Start-up
    /// builds the first scene this way on a worker thread while the window comes up; nothing else may use the
    /// engine meanwhile. On bad data it logs the message and returns false (open(name) then fails too).
    bool prepare(std::string_view name);
    /// The roots of the prepared scene, in file order (empty when none waits).
    std::vector<SceneObject*> preparedRoots() const;
    /// Reads and builds the scene now; it takes over at the end of this frame. On bad data it logs the
    /// message, keeps the current scene and returns false.
    bool loadScene(std::string_view name);
    /// Reads and parses on a worker thread, builds over the following frames and takes over at the end
    /// of the frame in which the load is done. A newer load replaces one still under way.
    std::shared_ptr<const SceneLoad> loadSceneAsync(std::string_view name);

    /// The name of the scene that took over last ("" before the first).
    const std::string& activeScene() const { return active_; }
    /// Test setting: every asynchronous load takes exactly this many frames (progress k / n in its k-th
    /// frame, done in the n-th). 0 restores the normal pace.
    void setLoadFrames(int frames) { loadFrames_ = frames < 0 ? 0 : frames; }
    bool loading() const { return async_ != nullptr; }

    void deliverEvents(Engine& engine) override;

    /// What the worker thread reads ahead for a load.
    struct Prefetched;

private:
    struct AsyncLoad;

    bool validName(std::string_view name, std::string& problem) const;
    std::unique_ptr<SceneBuilder> builderFor(std::string_view name);
    /// builderFor, or null after an error line naming the scene and what is wrong.
    std::unique_ptr<SceneBuilder> tryBuilderFor(std::string_view name);
    void abandonAsync(const std::string& why);
    void discardStaged();
    void discardPrepared();
    void takeOverAtFrameEnd(std::vector<SceneObject*> roots, std::string name);
    void takeOver(std::uint64_t ticket);
    void failAsync(const std::string& message);

    Engine& engine();

    std::filesystem::path folder_;
    bool folderSet_ = false;
    std::vector<std::string> buildList_;
    bool buildListRead_ = false;
    std::string active_;
    int loadFrames_ = 0;

    std::unique_ptr<AsyncLoad> async_;
    /// Built and waiting for the end of the frame.
    std::vector<Ref<SceneObject>> staged_;
    std::string stagedName_;
    /// Built by prepare() and waiting for open().
    std::vector<Ref<SceneObject>> prepared_;
    std::string preparedName_;
    bool preparedFailed_ = false;
    std::uint64_t ticket_ = 0;
};

}  // namespace sky
