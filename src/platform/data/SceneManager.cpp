/*
 * Loads scene files into an engine and swaps them with the running scene, at once, at the end of a
 * frame, or in slices over many frames. Every path builds the new roots as staged objects, and
 * clears their survive mark and calls goLive only once the switch happens. prepare() builds ahead
 * for a later open(). loadScene() and a finished loadSceneAsync() both end in
 * takeOverAtFrameEnd(), where a ticket voids a request that a newer one has replaced. An async
 * load needs deliverEvents() called repeatedly: a worker only parses files, and objects are built
 * in that call.
 */
#include "platform/data/SceneManager.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/data/AssetPath.h"
#include "platform/engine/Log.h"
#include "platform/engine/WorkerPool.h"

namespace sky {

/// What the worker thread reads ahead: the scene file and every prefab file it names, parsed.
struct SceneManager::Prefetched {
    std::shared_ptr<const JsonFile> scene;
    std::unordered_map<std::string, std::shared_ptr<const JsonFile>> prefabs;
    // Errors are kept per prefab path instead of ending the read, so sourceFrom() can throw one
    // when the builder asks for that prefab.
    std::unordered_map<std::string, DataError> failures;
};

// The builder is declared last and so is destroyed first, together with the staged roots it still
// holds. The future follows and waits for a running worker. Callers may hold op longer than this
// struct lives.
struct SceneManager::AsyncLoad {
    std::shared_ptr<SceneLoad> op;
    std::future<Prefetched> read;
    std::unique_ptr<SceneBuilder> builder;
    int frames = 0;
};

namespace {

// Counts prefabs read and prefabs failed together. Those beyond the limit are not refused:
// sourceFrom() reads them when they are asked for.
constexpr std::size_t kMaxPrefabFiles = 256;

/// Frees a built scene's documents on a kept thread: a level's scene file takes a few milliseconds to free, which
/// the frame that opens it need not wait for.
void freeMeanwhile(SceneBuilder& b) {
    // Resetting inside the task makes the freeing happen on the worker. That works because
    // builderFor() has dropped its own pointer to the scene document by the time it returns. The
    // builder must be done, as it can read nothing afterwards.
    WorkerPool::shared().post([documents = b.releaseDocuments()]() mutable { documents.reset(); });
}

/// Runs on the worker thread: files and JSON only, nothing of the engine.
SceneManager::Prefetched readAhead(const std::filesystem::path& file, const std::filesystem::path& resources) {
    SceneManager::Prefetched p;
    // A failure here is not caught: the future carries it, and a DataError surfaces at read.get()
    // in deliverEvents().
    p.scene = std::make_shared<const JsonFile>(readJsonFile(file));
    std::vector<std::string> todo = prefabsNamedIn(p.scene->doc);
    // A worklist: each prefab read appends the prefabs it names, so nested ones are found too.
    // Duplicates and cycles end at the lookup below, because a path is handled once whether it was
    // read or failed.
    for (std::size_t i = 0; i < todo.size() && p.prefabs.size() + p.failures.size() < kMaxPrefabFiles; ++i) {
        const std::string path = todo[i];  // todo grows below
        if (p.prefabs.count(path) || p.failures.count(path)) continue;
        try {
            auto f = std::make_shared<const JsonFile>(readJsonFile(resources / (path + ".json")));
            for (std::string& more : prefabsNamedIn(f->doc)) todo.push_back(std::move(more));
            p.prefabs.emplace(path, std::move(f));
        } catch (const DataError& e) {
            p.failures.emplace(path, e);
        }
    }
    return p;
}

PrefabSource sourceFrom(std::shared_ptr<SceneManager::Prefetched> pre) {
    PrefabSource fallback = cachedPrefabSource();
    // The returned function shares ownership of the prefetched files, so they live as long as the
    // source does.
    return [pre, fallback](const std::string& path) -> std::shared_ptr<const JsonFile> {
        if (auto it = pre->prefabs.find(path); it != pre->prefabs.end()) return it->second;
        if (auto it = pre->failures.find(path); it != pre->failures.end()) throw it->second;
        return fallback(path);
    };
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// A browser page without workers has one thread: the files are read in the frame that first asks for them.
constexpr std::launch kReadPolicy = std::launch::deferred;
#else
constexpr std::launch kReadPolicy = std::launch::async;
#endif

bool ready(const std::future<SceneManager::Prefetched>& f) {
    // A deferred read never becomes ready by waiting, since wait_for does not start it. It
    // therefore counts as ready, and get() then runs it on the calling thread.
    const std::future_status s = f.wait_for(std::chrono::seconds(0));
    return s == std::future_status::ready || s == std::future_status::deferred;
}

}  // namespace

SceneManager::SceneManager() = default;

SceneManager::~SceneManager() {
    // A worker still reading is waited for by its future; staged objects go with the engine.
    if (async_) async_->builder.reset();
}

Engine& SceneManager::engine() {
    return Engine::current();
}

void SceneManager::setSceneFolder(std::filesystem::path folder) {
    folder_ = std::move(folder);
    folderSet_ = true;
    // Forces the next buildList() to read build.json from the new folder, even if setBuildList()
    // had supplied a list.
    buildListRead_ = false;
}

std::filesystem::path SceneManager::sceneFile(std::string_view name) const {
    return (folderSet_ ? folder_ : assetPath("scenes")) / (std::string(name) + ".json");
}

void SceneManager::setBuildList(std::vector<std::string> scenes) {
    buildList_ = std::move(scenes);
    buildListRead_ = true;
}

const std::vector<std::string>& SceneManager::buildList() {
    if (buildListRead_) return buildList_;
    // Set before reading, so a broken file is logged once and the list stays empty instead of
    // being read again on each call.
    buildListRead_ = true;
    buildList_.clear();
    try {
        const JsonFile f = readJsonFile((folderSet_ ? folder_ : assetPath("scenes")) / "build.json");
        ReadContext ctx(f.name);
        if (!f.doc.is_object() || !f.doc.contains("scenes")) ctx.expected("{\"scenes\": [\"Name\", ...]}", f.doc);
        auto step = ctx.at("scenes");
        const nlohmann::json& list = f.doc["scenes"];
        if (!list.is_array()) ctx.expected("an array of scene names", list);
        // Collected apart from buildList_, so a bad entry after several good ones leaves the list
        // empty, not half filled.
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto at = ctx.at(i);
            std::string problem;
            if (!list[i].is_string()) ctx.expected("a scene name", list[i]);
            if (!validName(list[i].get_ref<const std::string&>(), problem)) ctx.fail(problem);
            names.push_back(list[i].get<std::string>());
        }
        buildList_ = std::move(names);
    } catch (const DataError& e) {
        logError(std::string("The build list cannot be read: ") + e.what());
    }
    return buildList_;
}

// Names become file names in sceneFile(), which checks nothing itself. With '.' and '/' outside
// the set, a name such as "../x" is refused. The problem text is written only on failure.
bool SceneManager::validName(std::string_view name, std::string& problem) const {
    const bool ok = !name.empty() && name.size() <= 100 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ' ';
    });
    if (!ok) problem = "\"" + std::string(name) + "\" is not a scene name (letters, digits, ' ', '_' and '-')";
    return ok;
}

// Blocks until the whole scene is built. Throws DataError for a bad name, file or prefab.
std::unique_ptr<SceneBuilder> SceneManager::builderFor(std::string_view name) {
    std::string problem;
    if (!validName(name, problem)) throw DataError("<scenes>", "/", problem);
    auto file = std::make_shared<const JsonFile>(readJsonFile(sceneFile(name)));
    auto b = SceneBuilder::scene(engine(), file, cachedPrefabSource());
    b->finish();
    return b;
}

bool SceneManager::openFirstScene() {
    const std::vector<std::string>& list = buildList();
    if (list.empty()) {
        logError("No scene to open: the build list is empty");
        return false;
    }
    return open(list.front());
}

std::unique_ptr<SceneBuilder> SceneManager::tryBuilderFor(std::string_view name) {
    try {
        return builderFor(name);
    } catch (const DataError& e) {
        logError("Scene \"" + std::string(name) + "\" could not be loaded: " + e.what());
        return nullptr;
    }
}

bool SceneManager::prepare(std::string_view name) {
    discardPrepared();
    // Remembered even if the build fails, so that open() of the same name returns false without
    // building and logging again.
    preparedName_ = std::string(name);
    std::unique_ptr<SceneBuilder> b = tryBuilderFor(name);
    preparedFailed_ = !b;
    if (!b) return false;
    for (SceneObject* r : b->release()) prepared_.emplace_back(r);
    return true;
}

// Objects destroyed since they were prepared give a null Ref and are left out.
std::vector<SceneObject*> SceneManager::preparedRoots() const {
    std::vector<SceneObject*> roots;
    for (const Ref<SceneObject>& r : prepared_)
        if (SceneObject* o = r.get()) roots.push_back(o);
    return roots;
}

void SceneManager::discardPrepared() {
    std::vector<SceneObject*> doomed = preparedRoots();
    if (!doomed.empty()) engine().destroyImmediate(std::move(doomed));
    prepared_.clear();
    preparedName_.clear();
    preparedFailed_ = false;
}

bool SceneManager::open(std::string_view name) {
    std::vector<SceneObject*> roots;
    if (!preparedName_.empty() && preparedName_ == name) {
        // Built already (its error, if any, is in the log).
        const bool failed = preparedFailed_;
        roots = preparedRoots();
        prepared_.clear();
        preparedName_.clear();
        preparedFailed_ = false;
        if (failed) return false;
    } else {
        discardPrepared();
        // Built before the running scene is touched, so a failure leaves that scene and any async
        // load in progress as they were.
        std::unique_ptr<SceneBuilder> b = tryBuilderFor(name);
        if (!b) return false;
        roots = b->release();
        freeMeanwhile(*b);
    }
    abandonAsync("replaced by the scene \"" + std::string(name) + "\"");
    discardStaged();
    std::vector<SceneObject*> doomed;
    // The new roots still carry the survive mark here, which keeps them out of the list. Clearing
    // the mark must therefore wait until the old roots are gone.
    for (SceneObject* r : engine().roots())
        if (!r->survivesSceneLoads()) doomed.push_back(r);
    // A start has no old scene to let go, and its first frame would only fault back in the pages handed back.
    const bool replacing = !doomed.empty();
    engine().destroyImmediate(std::move(doomed));
    if (replacing) engine().sceneUnloaded();
    for (SceneObject* r : roots) r->setSurvivesSceneLoads(false);
    for (SceneObject* r : roots) engine().goLive(*r);
    active_ = std::string(name);
    logInfo("Scene \"" + active_ + "\" opened");
    return true;
}

// Builds now but switches at the frame's end, so the calling scene's objects stay until then. On
// failure the current scene goes on.
bool SceneManager::loadScene(std::string_view name) {
    discardPrepared();
    std::unique_ptr<SceneBuilder> b = tryBuilderFor(name);
    if (!b) return false;
    abandonAsync("replaced by the scene \"" + std::string(name) + "\"");
    takeOverAtFrameEnd(b->release(), std::string(name));
    freeMeanwhile(*b);
    return true;
}

std::shared_ptr<const SceneLoad> SceneManager::loadSceneAsync(std::string_view name) {
    discardPrepared();
    abandonAsync("replaced by the scene \"" + std::string(name) + "\"");
    auto op = std::make_shared<SceneLoad>(std::string(name));
    std::string problem;
    if (!validName(name, problem)) {
        op->done_ = true;
        op->error_ = DataError("<scenes>", "/", problem).what();
        logError("Scene \"" + std::string(name) + "\" could not be loaded: " + op->error_);
        return op;
    }
    async_ = std::make_unique<AsyncLoad>();
    async_->op = op;
    // Both paths are worked out here and copied into the task, so the worker does not use the
    // manager.
    async_->read = std::async(kReadPolicy, readAhead, sceneFile(name), assetPath("resources"));
    return op;
}

void SceneManager::deliverEvents(Engine& e) {
    if (!async_) return;
    AsyncLoad& a = *async_;
    ++a.frames;
    bool done = false;
    try {
        if (!a.builder) {
            // At the normal pace the frame goes on while the worker reads; the test pace waits for it.
            if (loadFrames_ == 0 && !ready(a.read)) return;
            // Rethrows what the worker threw. With the test pace, this call also waits for the
            // worker.
            auto pre = std::make_shared<Prefetched>(a.read.get());
            a.builder = SceneBuilder::scene(e, pre->scene, sourceFrom(pre));
        }
        if (loadFrames_ > 0) {
            const int framesAfterThis = loadFrames_ - a.frames;
            if (framesAfterThis <= 0) {
                a.builder->finish();
                done = true;
            } else {
                // Spreads the remaining steps over this frame and those after it. With loadFrames_
                // at 4 and 10 steps left, the first frame does 10 / 4 = 2, and the fourth finishes
                // whatever remains.
                const std::size_t share = a.builder->stepsLeft() / static_cast<std::size_t>(framesAfterThis + 1);
                a.builder->step(std::max<std::size_t>(1, share));
            }
            a.op->progress_ = done ? 1.0f : static_cast<float>(a.frames) / static_cast<float>(loadFrames_);
        } else {
            done = a.builder->step(kStepsPerFrame);
            a.op->progress_ = static_cast<float>(a.builder->progress());
        }
    } catch (const DataError& err) {
        // Destroys the AsyncLoad that a refers to, so nothing may use a after this call.
        failAsync(err.what());
        return;
    }
    if (!done) return;
    a.op->progress_ = 1.0f;
    // Done means built: the scene becomes active only when takeOver() runs.
    a.op->done_ = true;
    // Must come before async_.reset(), since a destroyed builder destroys the roots it still
    // holds. The name is copied for the same reason: op may go with async_.
    std::vector<SceneObject*> roots = a.builder->release();
    const std::string name = a.op->scene_;
    async_.reset();
    takeOverAtFrameEnd(std::move(roots), name);
}

void SceneManager::failAsync(const std::string& message) {
    SceneLoad& op = *async_->op;
    op.error_ = message;
    op.done_ = true;
    logError("Scene \"" + op.scene_ + "\" could not be loaded: " + message);
    async_.reset();
}

// Marks the operation done with an error, so a caller polling it does not wait forever. A switch
// already staged is not cancelled here; discardStaged() does that.
void SceneManager::abandonAsync(const std::string& why) {
    if (!async_) return;
    async_->op->error_ = why;
    async_->op->done_ = true;
    async_.reset();  // a worker still reading is waited for here; it touches nothing of the engine
}

void SceneManager::discardStaged() {
    std::vector<SceneObject*> doomed;
    for (const Ref<SceneObject>& r : staged_)
        if (SceneObject* o = r.get()) doomed.push_back(o);
    engine().destroyImmediate(std::move(doomed));
    staged_.clear();
    // Voids the switch requested for the discarded roots: its callback holds the old number.
    ++ticket_;
}

void SceneManager::takeOverAtFrameEnd(std::vector<SceneObject*> roots, std::string name) {
    discardStaged();
    for (SceneObject* r : roots) staged_.emplace_back(r);
    stagedName_ = std::move(name);
    // Taken after discardStaged() has raised the counter. If two loads in one frame get tickets 5
    // and 6, the callback with 5 finds 6 in ticket_ and returns, and only the second scene goes
    // live.
    const std::uint64_t ticket = ticket_;
    engine().requestSceneSwitch([this, ticket] { takeOver(ticket); });
}

void SceneManager::takeOver(std::uint64_t ticket) {
    if (ticket != ticket_) return;
    // Moved to a local because a hook run by goLive() may request another load, which clears and
    // refills staged_ during the loop below.
    const std::vector<Ref<SceneObject>> roots = std::move(staged_);
    staged_.clear();
    for (const Ref<SceneObject>& r : roots)
        if (r) r->setSurvivesSceneLoads(false);
    // Set before any root goes live, so hooks already see the new name.
    active_ = stagedName_;
    // Hooks of one root may destroy another before its turn.
    for (const Ref<SceneObject>& r : roots)
        if (SceneObject* o = r.get()) engine().goLive(*o);
    logInfo("Scene \"" + active_ + "\" loaded");
}

}  // namespace sky
