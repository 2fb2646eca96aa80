#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/ReadContext.h"
#include "platform/engine/Ref.h"

namespace sky {

class Engine;
class SceneObject;
class Component;

/// Scene and prefab files.
///
/// A scene file (assets/scenes/<Name>.json) holds the scene's root objects:
///
///     {
///       "objects": [
///         { "name": "Canvas", "layer": "UI",
///           "components": [ { "class": "Canvas" } ],
///           "children": [
///             { "name": "Health", "active": false,
///               "transform": { "position": [0, 40, 0], "rotation": [0, 0, 90], "scale": [1, 1, 1] },
///               "components": [ { "class": "Slider", "maxValue": 100, "value": 100 } ] } ] },
///         { "name": "Player", "tag": "Player",
///           "components": [ { "class": "KiteController", "moveSpeed": 3.5, "healthBar": "Canvas/Health",
///                             "onCut": [ { "object": "Canvas", "component": "Canvas", "op": "Refresh" } ] } ] },
///         { "prefab": "Prefab/PopUptextparent", "name": "Popup",
///           "overrides": [ { "path": "Label", "components": [ { "class": "Text", "text": "+100" } ] } ] }
///       ]
///     }
///
/// An object has a "name" (required, no '/'), "tag" (default "Untagged"), "layer" (a name such as
/// "Default", "Ignore Raycast", "UI", or a number 0 to 31), "active" (default true), "transform" (local
/// "position", "rotation" as Euler angles in degrees, "scale"), "components" and "children", in order.
/// A component names its "class" (as registered with SKY_COMPONENT), may set "enabled", and lists the
/// values a designer sets under the names of the C++ fields; fields left out keep the class's defaults.
/// Keys that start with "_" are notes and are skipped.
///
/// References to objects and components are paths from the root of the file they are written in:
/// "Canvas/Health" in a scene; in a prefab file, "." is the prefab's own root object and "Label" its
/// child. They are resolved once every object of the file exists, so they may point forwards.
///
/// A prefab file (assets/resources/<Path>.json, e.g. Prefab/PopUptextparent.json) is one object.
/// A prefab instance names it with "prefab" and may set the root's "name", "tag", "layer", "active" and
/// "transform", change objects inside it with "overrides" (each names a "path" below the instance
/// root, "." for the root itself, and any of name, tag, layer, active, transform and components, the
/// components matched by class), and add "components" and "children" of its own.
///
/// Anything else fails with one DataError naming the file, the JSON path and the problem.

/// Limits that keep a broken or hostile file from exhausting the game.
namespace dataLimits {
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr int kMaxJsonDepth = 200;           ///< nested arrays and objects in one document
constexpr int kMaxObjectDepth = 64;          ///< nested scene objects, through prefabs too
constexpr std::size_t kMaxObjects = 200000;  ///< objects made by one load
constexpr int kMaxPrefabDepth = 16;          ///< prefabs inside prefabs
}  // namespace dataLimits

/// A JSON document and the name its messages use ("assets/scenes/GamePlay.json").
struct JsonFile {
    std::string name;
    nlohmann::json doc;
};

/// Parses JSON text. Malformed text, numbers out of range and nesting deeper than kMaxJsonDepth fail
/// with a DataError naming `name`.
JsonFile parseJson(std::string_view text, std::string name);
/// Reads and parses a file; a missing, unreadable or oversized file is a DataError too.
JsonFile readJsonFile(const std::filesystem::path& file);

/// True for a resource path such as "Prefab/PopUptextparent": parts of letters, digits, ' ', '_', '-'
/// and '.', joined by '/', none of them "." or "..".
bool validResourcePath(std::string_view path);
/// assets/resources/<path>.json
std::filesystem::path resourceFile(std::string_view path);

/// Where the prefab files a scene uses come from (resource path -> parsed file); throws DataError.
using PrefabSource = std::function<std::shared_ptr<const JsonFile>(const std::string& path)>;
/// Reads each resource file once, from resourceFile(path).
PrefabSource cachedPrefabSource();
/// The resource paths a document names in "prefab" keys (what a worker thread may read ahead).
std::vector<std::string> prefabsNamedIn(const nlohmann::json& doc);

/// Builds the objects of a scene or prefab file as staged objects (they run no hooks), a slice at a time.
/// Roots it makes are marked to survive scene loads until they are released, so that a switch to
/// another scene during a long load leaves them alone. Destroying the builder destroys every staged
/// root it still holds (after a DataError, or when a load is given up).
class SceneBuilder {
public:
    /// A scene: `{"objects": [...]}`.
    static std::unique_ptr<SceneBuilder> scene(Engine& engine, std::shared_ptr<const JsonFile> file,
                                               PrefabSource prefabs);
    /// A prefab file: one object, made as a root.
    static std::unique_ptr<SceneBuilder> prefab(Engine& engine, std::shared_ptr<const JsonFile> file,
                                                PrefabSource prefabs);
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    /// Does up to `budget` steps (an object, or the values of a component, per step). True once
    /// everything is built. Throws DataError; the builder is of no further use then.
    bool step(std::size_t budget);
    /// Builds whatever is left.
    void finish();
    bool done() const { return done_; }
    /// Steps done over the steps the file is expected to take, in [0, 1]; 1 only once done.
    double progress() const;
    std::size_t stepsLeft() const;
    std::size_t objectCount() const { return objects_; }

    /// Hands the staged roots over, in file order; they still carry the survive mark.
    std::vector<SceneObject*> release();
    /// Hands over the builder's hold on the documents it read (the scene's, and the prefab source with the prefabs
    /// it read), for once it is done: a large document takes milliseconds to free, which the caller may spend where
    /// nothing waits for it. The builder reads nothing more afterwards.
    std::shared_ptr<void> releaseDocuments();

private:
    struct Scope;
    struct Work;
    struct Pending;
    SceneBuilder(Engine& engine, PrefabSource prefabs);

    void process(Work& w, std::vector<Work>& stack);
    void plainObject(const Work& w, ReadContext& ctx, std::vector<Work>& stack);
    void prefabInstance(const Work& w, ReadContext& ctx, std::vector<Work>& stack);
    SceneObject& makeObject(const Work& w, const std::string& name);
    void objectProps(SceneObject& o, const nlohmann::json& e, ReadContext& ctx, bool withName);
    void addComponents(SceneObject& o, const nlohmann::json& list, ReadContext& ctx, Scope& scope);
    void pushChildren(const nlohmann::json& list, SceneObject& parent, Scope& scope, ReadContext& ctx, int depth,
                      std::vector<Work>& stack);
    void applyValues(const Pending& p);
    void runLoadChecks();
    ReadContext contextFor(Scope& scope) const;

    Engine& engine_;
    PrefabSource prefabs_;
    std::vector<std::shared_ptr<const JsonFile>> files_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::vector<Work> stack_;
    std::vector<Pending> pending_;
    std::size_t pendingDone_ = 0;
    std::vector<std::string> prefabChain_;
    std::vector<Ref<SceneObject>> roots_;
    std::size_t objects_ = 0;
    std::size_t stepsDone_ = 0;
    std::size_t stepsExpected_ = 1;
    bool done_ = false;
    bool checked_ = false;  ///< the components' load checks have run
};

/// Reads and builds a whole scene file at once (tools, the fuzzer and tests); the roots stay staged.
std::vector<SceneObject*> buildSceneNow(Engine& engine, const std::shared_ptr<const JsonFile>& file,
                                        PrefabSource prefabs);

}  // namespace sky
