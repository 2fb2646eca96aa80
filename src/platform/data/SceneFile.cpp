/*
 * Reads JSON documents under size and depth limits and builds staged objects from them a step at a
 * time. A SceneBuilder works through a stack of object entries first and then through a list of
 * component values, so that a reference in a value can find objects made later than its own. A
 * Scope for each use of a file says from which root its references resolve. A prefab instance is
 * expanded within the step that meets it, and its overrides join the same value list. Load checks
 * run last, and the destructor destroys roots that release() has not handed over.
 */
#include "platform/data/SceneFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/data/AssetPath.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/FieldCodec.h"
#include "platform/data/MappedFile.h"
#include "platform/engine/Engine.h"

namespace sky {

using nlohmann::json;

// ---------------------------------------------------------------- reading files

namespace {

/// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is what a designer needs.
std::string plainMessage(const char* what) {
    std::string s = what;
    if (!s.empty() && s.front() == '[') {
        const auto close = s.find("] ");
        if (close != std::string::npos) s.erase(0, close + 2);
    }
    return s;
}

/// A character that can sit inside a number or a literal (true, false, null).
bool inScalar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
           c == '.';
}

bool isBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

/// Eight bytes of text as one number, to compare a run of them at once.
std::uint64_t eightBytes(const char* at) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, because the text may start at any alignment.
    // The caller makes sure that eight bytes are left.
    std::memcpy(&word, at, sizeof word);
    return word;
}
// All eight bytes are equal, so the comparison holds for either byte order.
constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;

/// Room for `n` bytes that is not cleared first, for text about to be written over (a scene file is most of a
/// megabyte). The browser's C++ library has no make_unique_for_overwrite yet.
std::unique_ptr<char[]> uninitialisedBytes(std::size_t n) {
    // Plain new char[n] leaves the bytes unset, where std::make_unique would zero them.
    return std::unique_ptr<char[]>(new char[n]);
}

/// The text with the blanks between tokens dropped, so that the parser reads scene files (mostly indentation)
/// at a fraction of their size. Strings are kept byte for byte; a blank between two numbers or literals stays
/// (one space), so that text that was malformed stays malformed. Also finds the deepest nesting of arrays and
/// objects outside strings, and stops early (returning false) once past `limit`. `out` has room for the whole
/// text; returns the length written through `length`.
bool compactJson(std::string_view text, int limit, char* out, std::size_t& length) {
    // The output cannot outgrow the input: a byte is written only for a byte read, and a run of
    // blanks gives one space at most.
    char* to = out;
    const char* at = text.data();
    const char* const end = at + text.size();
    int depth = 0;
    while (at < end) {
        const char c = *at++;
        if (isBlank(c)) {
            // Indentation comes in long runs of spaces: they are stepped over eight at a time.
            while (end - at >= 8 && eightBytes(at) == kEightSpaces) at += 8;
            while (at < end && isBlank(*at)) ++at;
            // "1 2" keeps its space, since "12" would be a valid number; "1 , 2" becomes "1,2".
            // Blanks at the start and end of the text vanish.
            if (to != out && at < end && inScalar(to[-1]) && inScalar(*at)) *to++ = ' ';
            continue;
        }
        *to++ = c;
        if (c == '"') {
            // Brackets and blanks inside a string are copied here, out of reach of the depth count
            // and the blank skipping. A string that is never closed runs to the end of the text
            // and is left for the parser to refuse.
            while (at < end) {
                const char s = *at++;
                *to++ = s;
                if (s == '"') break;
                // The character after a backslash is copied with it, so that an escaped quote does
                // not end the string.
                if (s == '\\' && at < end) *to++ = *at++;
            }
        } else if (c == '[' || c == '{') {
            // With a limit of 2 the third bracket of "[[[" ends the scan; `length` is then not set
            // and the output must not be used.
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    length = static_cast<std::size_t>(to - out);
    return true;
}

}  // namespace

// Parses the compacted text first and turns to the text as written only when that fails, so a
// well-formed file is parsed once and a malformed one twice. Every failure leaves as a DataError
// at "/".
JsonFile parseJson(std::string_view text, std::string name) {
    JsonFile out{std::move(name), {}};
    // A document nested too deep is refused before it is built: its parse and its teardown would run deep.
    const std::unique_ptr<char[]> compact = uninitialisedBytes(text.size());
    std::size_t length = 0;
    if (!compactJson(text, dataLimits::kMaxJsonDepth, compact.get(), length))
        throw DataError(out.name, "/", "nested deeper than " + std::to_string(dataLimits::kMaxJsonDepth) + " levels");
    try {
        out.doc = json::parse(compact.get(), compact.get() + length);
        return out;
    } catch (const json::exception&) {
        // The message is taken from the text as written, so that its line and column are the file's own.
    }
    try {
        out.doc = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        throw DataError(out.name, "/", "malformed JSON: " + plainMessage(e.what()));
    }
    return out;
}

JsonFile readJsonFile(const std::filesystem::path& file) {
    const std::string name = displayPath(file);
    std::error_code ec;
    // prefabInstance() compares the problem with exactly this text to tell a missing prefab from a
    // broken one, so the two must change together.
    if (!std::filesystem::is_regular_file(file, ec)) throw DataError(name, "/", "no such file");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw DataError(name, "/", "cannot be read: " + ec.message());
    if (size > dataLimits::kMaxFileBytes)
        throw DataError(name, "/", "larger than " + std::to_string(dataLimits::kMaxFileBytes >> 20) + " MiB");
    // Mapped rather than read: the compacting below reads each byte once, straight from the file's pages.
    const MappedFile text(file);
    // MappedFile shows a file it could not read as empty. The size found above tells that apart
    // from a file without bytes, which goes on to parseJson() and is refused there as malformed.
    if (text.empty() && size > 0) throw DataError(name, "/", "cannot be opened");
    // The parsed document holds its own copies of the strings, so the mapping may go when this
    // returns.
    return parseJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), name);
}

// Accepts names separated by single slashes, such as "Prefab/Name". "/a", "a/" and "a//b" each
// yield an empty part and are refused, and refusing "." and ".." keeps the path below the
// resources folder. resourceFile() does not check again, so callers ask here first.
bool validResourcePath(std::string_view path) {
    if (path.empty() || path.size() > 200) return false;
    std::size_t start = 0;
    while (true) {
        // find() gives npos for the last part; min() turns that into the end of the path, which is
        // also what ends the loop.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                            c == '_' || c == '-' || c == '.';
            if (!ok) return false;
        }
        if (end == path.size()) return true;
        start = end + 1;
    }
}

std::filesystem::path resourceFile(std::string_view path) {
    // ".json" is appended to the text, because replacing the extension would turn "Prefab/v1.2"
    // into "Prefab/v1.json".
    return assetPath("resources") / (std::string(path) + ".json");
}

// Returns a source that reads a prefab file once. Copies of the function share one cache through
// the shared pointer, and a path asked for again gives the same JsonFile pointer, which lets
// prefabInstance() recognise a file it already holds. A read that throws leaves no entry, so the
// next request tries again.
PrefabSource cachedPrefabSource() {
    auto cache = std::make_shared<std::unordered_map<std::string, std::shared_ptr<const JsonFile>>>();
    return [cache](const std::string& path) {
        auto it = cache->find(path);
        if (it != cache->end()) return it->second;
        auto file = std::make_shared<const JsonFile>(readJsonFile(resourceFile(path)));
        cache->emplace(path, file);
        return file;
    };
}

// Collects the distinct valid paths found under any "prefab" key, at any depth. The walk uses its
// own stack instead of recursion, so the result is not in the order of the document. The named
// prefabs are not opened, so what they name in turn is not listed.
std::vector<std::string> prefabsNamedIn(const json& doc) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::vector<const json*> stack{&doc};
    while (!stack.empty()) {
        const json* j = stack.back();
        stack.pop_back();
        if (j->is_object()) {
            auto it = j->find("prefab");
            if (it != j->end() && it->is_string() && validResourcePath(it->get_ref<const std::string&>()) &&
                seen.insert(it->get<std::string>()).second)
                out.push_back(it->get<std::string>());
            for (const auto& [k, v] : j->items())
                if (v.is_structured()) stack.push_back(&v);
        } else if (j->is_array()) {
            for (const auto& v : *j)
                if (v.is_structured()) stack.push_back(&v);
        }
    }
    return out;
}

// ---------------------------------------------------------------- building

/// One file's worth of objects: references written in it are resolved from its root.
struct SceneBuilder::Scope {
    std::string file;
    bool prefab = false;
    std::vector<SceneObject*> roots;  ///< a scene's root objects, or the prefab's one root

    // Follows a path by exact object names. In a scene the first part names a root; in a prefab
    // the root goes unnamed, so "." is the root itself and "Body/Arm" starts among its children.
    // Of several siblings with one name the first wins. An empty path or part gives nullptr.
    SceneObject* find(std::string_view path) const {
        if (prefab && path == ".") return roots.empty() ? nullptr : roots.front();
        const SceneObject* at = nullptr;
        std::size_t start = 0;
        if (prefab) {
            if (roots.empty()) return nullptr;
            at = roots.front();
        }
        while (true) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string_view part = path.substr(start, end - start);
            if (part.empty()) return nullptr;
            const SceneObject* next = nullptr;
            if (!at) {
                for (SceneObject* r : roots)
                    if (r->name() == part) {
                        next = r;
                        break;
                    }
            } else {
                for (Transform* c : at->transform().children())
                    if (c->sceneObject().name() == part) {
                        next = &c->sceneObject();
                        break;
                    }
            }
            if (!next) return nullptr;
            at = next;
            if (end == path.size()) return const_cast<SceneObject*>(at);
            start = end + 1;
        }
    }
};

/// An object entry still to be made.
struct SceneBuilder::Work {
    // Points into a document that files_ keeps alive.
    const json* entry;
    SceneObject* parent;  ///< nullptr: a root of its scope
    Scope* scope;
    // Where the entry stands in its file, for messages.
    std::vector<ReadContext::PathStep> path;
    // Nesting level of the object. A prefab's root takes the level of the entry that names it, so
    // nesting through prefabs counts towards the same limit.
    int depth;
};

/// A component's values, applied once every object exists.
struct SceneBuilder::Pending {
    Component* component;
    // The whole component entry inside a document held by files_; applyValues() skips its "class"
    // and "enabled".
    const json* values;
    // The file that wrote the values, from whose root their references resolve. For an override
    // that is the referring file, not the prefab.
    Scope* scope;
    std::vector<ReadContext::PathStep> path;
    bool superseded = false;  ///< a later entry sets values of the same component (an override)
};

namespace {

/// Steps a path has room for beyond an entry's own: the keys and indices read inside the entry.
constexpr std::size_t kPathRoom = 6;

// A key such as "_comment" is a note to human readers: checkKeys() lets it pass and applyValues()
// does not look for a field of that name.
bool isNote(const std::string& key) {
    return !key.empty() && key.front() == '_';
}

// Refuses a misspelt key instead of ignoring it, and lists the keys that would do. `e` must
// already be known to be an object, because get_ref throws on another type.
void checkKeys(const json& e, ReadContext& ctx, std::initializer_list<std::string_view> allowed, const char* what) {
    for (const auto& [key, value] : e.get_ref<const json::object_t&>()) {
        if (isNote(key)) continue;
        bool ok = false;
        for (std::string_view a : allowed) ok = ok || key == a;
        if (!ok) {
            std::string list;
            for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
            auto step = ctx.at(key);
            ctx.fail("unknown key \"" + key + "\" (" + what + " has " + list + ")");
        }
    }
}

/// The string at `key` of an object that holds it.
const std::string& stringAt(const json& e, std::string_view key, ReadContext& ctx) {
    // The step is taken before the lookup, so that "missing" is reported at the key itself. The
    // returned reference points into the document and lasts as long as it does.
    auto step = ctx.at(key);
    const json::object_t& members = e.get_ref<const json::object_t&>();
    const auto it = members.find(key);  // looked up by the view: no key string is made
    if (it == members.end()) ctx.fail("missing");
    if (!it->second.is_string()) ctx.expected("a string", it->second);
    return it->second.get_ref<const std::string&>();
}

std::size_t countEntries(const json& first, bool isList) {
    // A rough count for the progress bar: object entries and their components, prefabs as one.
    std::size_t n = 0;
    // One object with two components and one bare child counts 1 + 2 + 1 = 4. Entries of the wrong
    // shape are passed over here, since process() reports them with their path when it reaches
    // them.
    std::vector<const json*> stack;
    if (isList) {
        stack.push_back(&first);
    } else {
        ++n;
        if (!first.is_object()) return n;
        if (auto c = first.find("components"); c != first.end() && c->is_array()) n += c->size();
        if (auto c = first.find("children"); c != first.end()) stack.push_back(&*c);
    }
    while (!stack.empty()) {
        const json* l = stack.back();
        stack.pop_back();
        if (!l->is_array()) continue;
        for (const json& e : *l) {
            ++n;
            if (!e.is_object()) continue;
            if (auto c = e.find("components"); c != e.end() && c->is_array()) n += c->size();
            if (auto c = e.find("children"); c != e.end()) stack.push_back(&*c);
        }
    }
    return n;
}

}  // namespace

SceneBuilder::SceneBuilder(Engine& engine, PrefabSource prefabs) : engine_(engine), prefabs_(std::move(prefabs)) {}

// A build that failed or was given up leaves its roots here, and they are destroyed with it. After
// release() the list is empty.
SceneBuilder::~SceneBuilder() {
    std::vector<SceneObject*> doomed;
    for (const Ref<SceneObject>& r : roots_)
        if (SceneObject* o = r.get()) doomed.push_back(o);
    engine_.destroyImmediate(std::move(doomed));
}

// Checks only the outer shape of the scene and queues its root objects; faults inside an entry
// come up when step() reaches it.
std::unique_ptr<SceneBuilder> SceneBuilder::scene(Engine& engine, std::shared_ptr<const JsonFile> file,
                                                  PrefabSource prefabs) {
    std::unique_ptr<SceneBuilder> b(new SceneBuilder(engine, std::move(prefabs)));
    // Work and Pending hold bare pointers into the document, so the builder shares ownership of
    // it.
    b->files_.push_back(file);
    auto scope = std::make_unique<Scope>();
    scope->file = file->name;
    ReadContext ctx(file->name);
    const json& doc = file->doc;
    if (!doc.is_object()) ctx.expected("a scene {\"objects\": [...]}", doc);
    checkKeys(doc, ctx, {"objects"}, "a scene");
    if (!doc.contains("objects")) ctx.fail("a scene needs \"objects\"");
    const json& objects = doc["objects"];
    {
        auto step = ctx.at("objects");
        if (!objects.is_array()) ctx.expected("an array of objects", objects);
    }
    // Pushed last to first, because the stack is taken from its end: objects[0] is made first.
    for (std::size_t i = objects.size(); i-- > 0;)
        b->stack_.push_back({&objects[i], nullptr, scope.get(), {std::string("objects"), i}, 0});
    b->stepsExpected_ = std::max<std::size_t>(1, countEntries(objects, true));
    // Moving the unique_ptr leaves the Scope where it is, so the pointers already stored in stack_
    // stay valid.
    b->scopes_.push_back(std::move(scope));
    return b;
}

std::unique_ptr<SceneBuilder> SceneBuilder::prefab(Engine& engine, std::shared_ptr<const JsonFile> file,
                                                   PrefabSource prefabs) {
    std::unique_ptr<SceneBuilder> b(new SceneBuilder(engine, std::move(prefabs)));
    b->files_.push_back(file);
    auto scope = std::make_unique<Scope>();
    scope->file = file->name;
    scope->prefab = true;
    // A prefab file is itself one object entry, so the document goes on the stack with an empty
    // path. That entry may in turn name another prefab.
    b->stack_.push_back({&file->doc, nullptr, scope.get(), {}, 0});
    b->stepsExpected_ = std::max<std::size_t>(1, countEntries(file->doc, false));
    b->scopes_.push_back(std::move(scope));
    return b;
}

// The finder refers to the scope, which scopes_ owns, so the context must not outlive the builder.
ReadContext SceneBuilder::contextFor(Scope& scope) const {
    return ReadContext(scope.file, [&scope](std::string_view path) { return scope.find(path); });
}

// Does up to `budget` pieces of work and returns whether the build is done. A piece is one entry
// from the stack or the values of one component; a prefab instance with everything inside its file
// is a single piece, however large.
bool SceneBuilder::step(std::size_t budget) {
    while (budget > 0 && !done_) {
        if (!stack_.empty()) {
            // Moved out before the pop, because process() pushes children onto this same vector
            // and a reference into it could be left dangling.
            Work w = std::move(stack_.back());
            stack_.pop_back();
            process(w, stack_);
        } else if (pendingDone_ < pending_.size()) {
            applyValues(pending_[pendingDone_++]);
        } else {
            done_ = true;
            break;
        }
        ++stepsDone_;
        --budget;
    }
    // When the budget ends exactly on the last piece, the build is reported done now and not one
    // call later.
    if (!done_ && stack_.empty() && pendingDone_ == pending_.size()) done_ = true;
    if (done_) runLoadChecks();
    return done_;
}

void SceneBuilder::runLoadChecks() {
    if (checked_) return;
    // Set before the checks run, so that another call of step() does not repeat them, not even
    // after one has thrown.
    checked_ = true;
    // Once per component, after its last values (a prefab's, then the referring file's overrides), named by
    // the file that set them last.
    const ComponentRegistry& reg = ComponentRegistry::get();
    for (const Pending& p : pending_) {
        // A component with overrides has several entries here; only the last of them is not
        // superseded.
        if (p.superseded || !p.component->alive()) continue;
        const ComponentClass* cls = reg.classOf(*p.component);
        if (!cls || !cls->checkLoaded) continue;
        ReadContext ctx = contextFor(*p.scope);
        ctx.setSteps(p.path);
        // The second argument reads like "a.json: /objects/3/components/0".
        cls->checkLoaded(*p.component, ctx.file() + ": " + ctx.pointer());
    }
}

// The largest std::size_t serves as a budget without limit.
void SceneBuilder::finish() {
    while (!step(static_cast<std::size_t>(-1))) {
    }
}

// Share of the work done, held at 0.99 until the build is really finished. With 30 steps done and
// 90 left it gives 30 / 120 = 0.25. It can fall when a prefab brings in more values than the first
// count allowed for.
double SceneBuilder::progress() const {
    if (done_) return 1.0;
    const std::size_t expected = stepsDone_ + stepsLeft();
    return std::min(0.99, static_cast<double>(stepsDone_) / static_cast<double>(std::max<std::size_t>(1, expected)));
}

std::size_t SceneBuilder::stepsLeft() const {
    if (done_) return 0;
    // Objects still to make are known only as far as the stack; the count made up front covers the rest.
    const std::size_t known = stack_.size() + (pending_.size() - pendingDone_);
    // The larger figure wins: 120 expected and 30 done leaves 90, unless more than 90 are already
    // queued. The comparison keeps the unsigned subtraction from wrapping once the count is
    // exceeded.
    return std::max(known, stepsExpected_ > stepsDone_ ? stepsExpected_ - stepsDone_ : std::size_t{0});
}

// Hands the living roots to the caller. Clearing roots_ is what stops the destructor from
// destroying them.
std::vector<SceneObject*> SceneBuilder::release() {
    std::vector<SceneObject*> out;
    for (const Ref<SceneObject>& r : roots_)
        if (SceneObject* o = r.get()) out.push_back(o);
    roots_.clear();
    return out;
}

// Hands over the parsed files and the prefab source with its cache as one handle; they are freed
// when its last copy goes, so the caller chooses when that happens. stack_ and pending_ point into
// these files and building needs the source, so this belongs after the last step.
std::shared_ptr<void> SceneBuilder::releaseDocuments() {
    struct Documents {
        std::vector<std::shared_ptr<const JsonFile>> files;
        PrefabSource prefabs;
    };
    auto held = std::make_shared<Documents>(Documents{std::move(files_), std::move(prefabs_)});
    files_.clear();
    prefabs_ = nullptr;
    return held;
}

void SceneBuilder::process(Work& w, std::vector<Work>& stack) {
    // Made without a finder: names, layers and transforms hold no references, and component values
    // are read later by applyValues().
    ReadContext ctx(w.scope->file);
    ctx.setSteps(std::move(w.path));  // one context for the whole entry: its path is built once
    const json& e = *w.entry;
    if (!e.is_object()) ctx.expected("an object {\"name\", ...}", e);
    // Both limits are tested before the object is made, and objects_ also counts those that come
    // from prefabs.
    if (w.depth > dataLimits::kMaxObjectDepth)
        ctx.fail("objects nested deeper than " + std::to_string(dataLimits::kMaxObjectDepth) + " levels");
    if (objects_ >= dataLimits::kMaxObjects)
        ctx.fail("more than " + std::to_string(dataLimits::kMaxObjects) + " objects");
    if (e.contains("prefab"))
        prefabInstance(w, ctx, stack);
    else
        plainObject(w, ctx, stack);
}

SceneObject& SceneBuilder::makeObject(const Work& w, const std::string& name) {
    SceneObject& o = engine_.createStagedObject(name, w.parent);
    ++objects_;
    // Only roots are recorded for clean-up, as children hang below them. This also catches the
    // root of a prefab instance that has no parent.
    if (!w.parent) {
        o.setSurvivesSceneLoads(true);
        roots_.emplace_back(o);
    }
    return o;
}

// Applies just the keys that are present, so the same code fills a new object and changes one a
// prefab has made: an override with only "active" leaves name, layer and transform as they were.
// Inside "transform" each of the three parts is optional too.
void SceneBuilder::objectProps(SceneObject& o, const json& e, ReadContext& ctx, bool withName) {
    if (withName && e.contains("name")) {
        const std::string& name = stringAt(e, "name", ctx);
        auto step = ctx.at("name");
        if (name.empty()) ctx.fail("an object needs a name");
        // Scope::find() splits paths at '/', so such an object could not be reached by any
        // reference.
        if (name.find('/') != std::string::npos) ctx.fail("a name cannot hold '/' (it separates path steps)");
        o.setName(name);
    }
    if (e.contains("tag")) o.setTag(stringAt(e, "tag", ctx));
    if (e.contains("layer")) {
        auto step = ctx.at("layer");
        const json& l = e["layer"];
        // Stays -1 for 32, -1 or 2.5, which are then refused below. The range is tested on 64 bits
        // before narrowing, since 4294967301 could otherwise turn into 5 and pass.
        int layer = -1;
        if (l.is_string())
            layer = layers::fromName(l.get_ref<const std::string&>());
        else if (l.is_number_integer() || l.is_number_unsigned())
            layer = l.get<std::int64_t>() >= 0 && l.get<std::int64_t>() <= 31 ? static_cast<int>(l.get<std::int64_t>())
                                                                              : -1;
        if (layer < 0) ctx.expected("a layer name (\"Default\", \"Ignore Raycast\", \"UI\") or a number 0 to 31", l);
        o.setLayer(layer);
    }
    if (e.contains("active")) {
        auto step = ctx.at("active");
        bool active = true;
        readValue(e["active"], active, ctx);
        o.setActive(active);
    }
    if (e.contains("transform")) {
        auto step = ctx.at("transform");
        const json& t = e["transform"];
        if (!t.is_object()) ctx.expected("a transform {\"position\", \"rotation\", \"scale\"}", t);
        checkKeys(t, ctx, {"position", "rotation", "scale"}, "a transform");
        glm::vec3 v;
        if (t.contains("position")) {
            auto s = ctx.at("position");
            readValue(t["position"], v, ctx);
            o.transform().setLocalPosition(v);
        }
        if (t.contains("rotation")) {
            auto s = ctx.at("rotation");
            readValue(t["rotation"], v, ctx);
            o.transform().setLocalEulerAngles(v);
        }
        if (t.contains("scale")) {
            auto s = ctx.at("scale");
            readValue(t["scale"], v, ctx);
            o.transform().setLocalScale(v);
        }
    }
}

// Adds the components at once but only notes their values in pending_, because a value may refer
// to an object that is not made yet. "enabled" holds no reference and is set right away.
void SceneBuilder::addComponents(SceneObject& o, const json& list, ReadContext& ctx, Scope& scope) {
    auto step = ctx.at("components");
    if (!list.is_array()) ctx.expected("an array of components", list);
    const ComponentRegistry& reg = ComponentRegistry::get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto at = ctx.at(i);
        const json& c = list[i];
        if (!c.is_object()) ctx.expected("a component {\"class\", ...}", c);
        if (!c.contains("class")) ctx.fail("a component needs \"class\"");
        const std::string& name = stringAt(c, "class", ctx);
        const ComponentClass* cls = reg.find(name);
        if (!cls) {
            auto s = ctx.at("class");
            ctx.fail("unknown component class \"" + name + "\"");
        }
        Component& made = cls->addTo(o);
        if (c.contains("enabled")) {
            auto s = ctx.at("enabled");
            bool on = true;
            readValue(c["enabled"], on, ctx);
            made.setEnabled(on);
        }
        // The steps are copied, since the guards take them off the context at the end of this
        // round.
        pending_.push_back({&made, &c, &scope, ctx.steps()});
    }
}

void SceneBuilder::pushChildren(const json& list, SceneObject& parent, Scope& scope, ReadContext& ctx, int depth,
                                std::vector<Work>& stack) {
    auto step = ctx.at("children");
    if (!list.is_array()) ctx.expected("an array of objects", list);
    const std::vector<ReadContext::PathStep>& base = ctx.steps();
    // Pushed last to first, so the first child is taken next and its whole subtree is made before
    // its sibling: siblings keep the order in which they are written. Child 2 of /objects/0 gets
    // the path /objects/0/children/2.
    for (std::size_t i = list.size(); i-- > 0;) {
        // Room for the steps the child's entry takes into its own keys, so that they never move the path.
        std::vector<ReadContext::PathStep> path;
        path.reserve(base.size() + kPathRoom);
        path.assign(base.begin(), base.end());
        path.emplace_back(i);
        stack.push_back({&list[i], &parent, &scope, std::move(path), depth + 1});
    }
}

void SceneBuilder::plainObject(const Work& w, ReadContext& ctx, std::vector<Work>& stack) {
    const json& e = *w.entry;
    checkKeys(e, ctx, {"name", "tag", "layer", "active", "transform", "components", "children"}, "an object");
    if (!e.contains("name")) ctx.fail("an object needs a \"name\"");
    SceneObject& o = makeObject(w, stringAt(e, "name", ctx));
    // A scene records each object without a parent. A prefab records one root, which may well have
    // a parent in the referring file; it is known by being the first object made in its scope, so
    // this must happen before its children are processed.
    if (!w.parent || (w.scope->prefab && w.scope->roots.empty())) w.scope->roots.push_back(&o);
    objectProps(o, e, ctx, true);
    if (e.contains("components")) addComponents(o, e["components"], ctx, *w.scope);
    if (e.contains("children")) pushChildren(e["children"], o, *w.scope, ctx, w.depth, stack);
}

// Builds the prefab's objects, then lays the instance's own keys, its overrides and its added
// components and children over them, in that order. Overrides therefore cannot address components
// or children that the same instance adds.
void SceneBuilder::prefabInstance(const Work& w, ReadContext& ctx, std::vector<Work>& stack) {
    const json& e = *w.entry;
    checkKeys(e, ctx, {"prefab", "name", "tag", "layer", "active", "transform", "overrides", "components", "children"},
              "a prefab instance");
    const std::string& path = stringAt(e, "prefab", ctx);
    std::shared_ptr<const JsonFile> file;
    {
        auto step = ctx.at("prefab");
        if (!validResourcePath(path)) ctx.fail("\"" + path + "\" is not a resource path such as \"Prefab/Name\"");
        // prefabChain_ holds the prefabs being expanded at this moment. If A names B and B names
        // A, the message shows "A -> B -> A". Using a prefab twice side by side is fine, because
        // its path is taken off the chain after each expansion.
        if (std::find(prefabChain_.begin(), prefabChain_.end(), path) != prefabChain_.end()) {
            std::string chain;
            for (const std::string& p : prefabChain_) chain += p + " -> ";
            ctx.fail("prefab \"" + path + "\" includes itself (" + chain + path + ")");
        }
        if (static_cast<int>(prefabChain_.size()) >= dataLimits::kMaxPrefabDepth)
            ctx.fail("prefabs nested deeper than " + std::to_string(dataLimits::kMaxPrefabDepth) + " levels");
        try {
            file = prefabs_(path);
        } catch (const DataError& err) {
            // A missing prefab is the referring file's fault; a broken one is its own.
            if (err.problem() != "no such file") throw;
            ctx.fail("no resource \"" + path + "\" (" + err.file() + ")");
        }
        if (!file) ctx.fail("no resource \"" + path + "\"");
    }
    // Keeps the document alive for the pointers into it. A source that returns the same pointer
    // again, as the cached one does, adds no second entry.
    if (std::find(files_.begin(), files_.end(), file) == files_.end()) files_.push_back(file);

    // The prefab's own objects, all at once: overrides need them.
    auto owned = std::make_unique<Scope>();
    // Taken before the move; the Scope itself stays in place when scopes_ takes over its
    // ownership.
    Scope& inner = *owned;
    scopes_.push_back(std::move(owned));
    inner.file = file->name;
    inner.prefab = true;
    prefabChain_.push_back(path);
    {
        // A stack of its own, emptied here, leaves the outer entries waiting. The prefab's root
        // goes straight under the instance's parent, and a nested instance comes back into this
        // method through process().
        std::vector<Work> local{{&file->doc, w.parent, &inner, {}, w.depth}};
        while (!local.empty()) {
            Work next = std::move(local.back());
            local.pop_back();
            process(next, local);
        }
    }
    prefabChain_.pop_back();
    if (inner.roots.empty()) ctx.fail("prefab \"" + path + "\" made no object");
    SceneObject& root = *inner.roots.front();
    // When the instance is itself the root of a prefab file, its object becomes that outer
    // prefab's root as well; in a scene an instance without a parent is one more root. An instance
    // further down the tree is not recorded.
    if (!w.parent && w.scope->prefab) {
        if (w.scope->roots.empty()) w.scope->roots.push_back(&root);
    } else if (!w.parent) {
        w.scope->roots.push_back(&root);
    } else if (w.scope->prefab && w.scope->roots.empty()) {
        w.scope->roots.push_back(&root);
    }
    // Comes after the prefab's own properties, so the instance's name and transform win.
    objectProps(root, e, ctx, true);

    if (e.contains("overrides")) {
        auto step = ctx.at("overrides");
        const json& list = e["overrides"];
        if (!list.is_array()) ctx.expected("an array of overrides", list);
        const ComponentRegistry& reg = ComponentRegistry::get();
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto at = ctx.at(i);
            const json& o = list[i];
            if (!o.is_object()) ctx.expected("an override {\"path\", ...}", o);
            checkKeys(o, ctx, {"path", "name", "tag", "layer", "active", "transform", "components"}, "an override");
            if (!o.contains("path")) ctx.fail("an override needs \"path\"");
            const std::string& target = stringAt(o, "path", ctx);
            // Looked up by the names as they are now: if an earlier override renamed "Body" to
            // "Torso", a later one has to say "Torso/Arm".
            SceneObject* obj = inner.find(target);
            if (!obj) {
                auto s = ctx.at("path");
                ctx.fail("prefab \"" + path + "\" has no object at \"" + target + "\"");
            }
            objectProps(*obj, o, ctx, true);
            if (!o.contains("components")) continue;
            auto cs = ctx.at("components");
            const json& comps = o["components"];
            if (!comps.is_array()) ctx.expected("an array of components", comps);
            for (std::size_t k = 0; k < comps.size(); ++k) {
                auto ck = ctx.at(k);
                // Copied before the step into "class", so that it names the component entry as a
                // whole.
                const std::vector<ReadContext::PathStep> where = ctx.steps();
                const json& c = comps[k];
                if (!c.is_object()) ctx.expected("a component {\"class\", ...}", c);
                if (!c.contains("class")) ctx.fail("a component needs \"class\"");
                const std::string& name = stringAt(c, "class", ctx);
                auto s = ctx.at("class");
                const ComponentClass* cls = reg.find(name);
                if (!cls) ctx.fail("unknown component class \"" + name + "\"");
                Component* made = cls->findOn(*obj);
                if (!made) ctx.fail("object \"" + target + "\" of prefab \"" + path + "\" has no " + name);
                if (c.contains("enabled")) {
                    auto en = ctx.at("enabled");
                    bool on = true;
                    readValue(c["enabled"], on, ctx);
                    made->setEnabled(on);
                }
                // Values written here are the referring file's own: its paths resolve from its root. They come
                // after the prefab's own, which are near the end of the list.
                for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
                    if (it->component == made && !it->superseded) {
                        // This affects only the load check. The values of both entries are still
                        // applied in list order: a prefab's speed 3 and health 5 with an override
                        // of speed 4 end as speed 4 and health 5.
                        it->superseded = true;
                        break;
                    }
                pending_.push_back({made, &c, w.scope, where});
            }
        }
    }
    // Written in the referring file, so references in these values resolve from its root and not
    // from the prefab's.
    if (e.contains("components")) addComponents(root, e["components"], ctx, *w.scope);
    if (e.contains("children")) pushChildren(e["children"], root, *w.scope, ctx, w.depth, stack);
}

// Sets the fields named in one component entry. By now the stack is empty, so references find the
// objects of the whole file. A component that died between steps is passed over without an error.
void SceneBuilder::applyValues(const Pending& p) {
    if (!p.component->alive()) return;
    ReadContext ctx = contextFor(*p.scope);
    std::vector<ReadContext::PathStep> path;
    path.reserve(p.path.size() + kPathRoom);  // the field's key and what a value reads inside it
    path.assign(p.path.begin(), p.path.end());
    ctx.setSteps(std::move(path));
    const ComponentClass* cls = ComponentRegistry::get().classOf(*p.component);
    if (!cls) ctx.fail("component class is not described");
    // nlohmann::json keeps the members sorted by key, so fields are set in that order and not in
    // the order written.
    for (const auto& [key, value] : p.values->items()) {
        if (key == "class" || key == "enabled" || isNote(key)) continue;
        auto step = ctx.at(key);
        const FieldInfo* f = cls->field(key);
        if (!f) ctx.fail(cls->name + " has no field \"" + key + "\"");
        try {
            f->fromJson(*p.component, value, ctx);
        } catch (const DataError&) {
            // It already names its file and path, so it passes on unchanged.
            throw;
        } catch (const std::exception& e) {
            // A value reader of another area that throws something else still ends as one message.
            ctx.fail(std::string("cannot be read: ") + e.what());
        }
    }
}

// Builds a whole scene in one call. If a step throws, the builder goes out of scope and destroys
// the roots made so far; otherwise they pass to the caller.
std::vector<SceneObject*> buildSceneNow(Engine& engine, const std::shared_ptr<const JsonFile>& file,
                                        PrefabSource prefabs) {
    auto b = SceneBuilder::scene(engine, file, std::move(prefabs));
    b->finish();
    return b->release();
}

}  // namespace sky
