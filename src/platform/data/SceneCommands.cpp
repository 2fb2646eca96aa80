// The driver's commands that read and act on the scene: tree, get, call and scene.
#include "platform/data/ComponentRegistry.h"
#include "platform/data/DataError.h"
#include "platform/data/DriveQuery.h"
#include "platform/data/SceneManager.h"
#include "platform/drive/DriveCommands.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky::drive {

namespace {

using nlohmann::json;

// Writes an object with the class names of its components, then calls itself for the children. A
// child left out takes its whole subtree with it, and "children" is missing rather than empty when
// none remain.
Json treeOf(const SceneObject& o, bool includeHidden) {
    Json node{{"name", o.name()}};
    if (includeHidden) node["shown"] = o.shown();
    Json comps = Json::array();
    for (const auto& c : o.components()) comps.push_back(classNameOf(*c));
    node["components"] = comps;
    Json kids = Json::array();
    for (Transform* t : o.transform().children()) {
        const SceneObject& child = t->sceneObject();
        if (child.pendingDestroy() || (!includeHidden && !child.shown())) continue;
        kids.push_back(treeOf(child, includeHidden));
    }
    if (!kids.empty()) node["children"] = kids;
    return node;
}

// With "path" the list holds that one object's tree, otherwise one tree for each root that passes
// the filter. A hidden object asked for by path is an error, where a hidden root is just skipped.
Json cmdTree(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "tree");
    const bool all = a.flag("hidden", false);
    Json roots = Json::array();
    if (a.has("path")) {
        const std::string path = a.text("path");
        SceneObject* o = s.engine().findByPath(path);
        if (!o) a.fail("no object at \"" + path + "\"");
        if (!all && !o->shown()) a.fail("\"" + path + "\" is not shown (add \"hidden\": true to see hidden objects)");
        roots.push_back(treeOf(*o, all));
    } else {
        for (SceneObject* r : s.engine().roots())
            if (!r->pendingDestroy() && (all || r->shown())) roots.push_back(treeOf(*r, all));
    }
    return {{"tree", roots}};
}

Json cmdGet(DriveSession& s, const json& cmd) {
    return {{"value", readValue(s.engine(), cmd, "get")}};
}

// Runs an operation on a component. Path, class and shown state are read before the call, so the
// reply describes the component as it was and does not touch it after an operation that may have
// changed or destroyed it.
Json cmdCall(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "call");
    const std::string op = a.text("op");
    Component& c = targetComponent(s.engine(), cmd, "call");
    std::string argument;
    if (a.has("arg")) argument = a.text("arg");
    const std::string path = c.sceneObject().path();
    const std::string cls = classNameOf(c);
    const bool shown = c.isShown();
    try {
        // A null pointer says that no argument was given, which is not the same as an empty one.
        ComponentRegistry::get().callOp(c, op, a.has("arg") ? &argument : nullptr);
    } catch (const DataError& e) {
        // "/" is the pointer of a context without steps and would tell the caller nothing, so the
        // problem then stands alone.
        a.fail(e.jsonPath() == "/" ? e.problem() : e.jsonPath() + ": " + e.problem());
    }
    return {{"path", path}, {"component", cls}, {"shown", shown}};
}

Json cmdScene(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "scene");
    Engine& engine = s.engine();
    SceneManager* scenes = engine.findService<SceneManager>();
    if (a.has("load")) {
        const std::string name = a.text("load");
        if (!scenes) scenes = &engine.service<SceneManager>();
        // Marks where the log stands, so that only lines written during open() are searched. The
        // last error among them becomes the reply; without one the general sentence stays.
        const std::size_t before = Log::get().size();
        if (!scenes->open(name)) {
            std::string why = "scene \"" + name + "\" could not be opened";
            for (const LogLine& l : Log::get().since(before))
                if (l.error) why = l.text;
            a.fail(why);
        }
    }
    // A scene the app built in code is known by the name it was started as.
    std::string name = scenes && !scenes->activeScene().empty() ? scenes->activeScene() : s.startScene();
    return {{"scene", name}, {"loading", scenes && scenes->loading()}};
}

}  // namespace

SKY_DRIVE_COMMAND("tree", cmdTree);
SKY_DRIVE_COMMAND("get", cmdGet);
SKY_DRIVE_COMMAND("call", cmdCall);
SKY_DRIVE_COMMAND("scene", cmdScene);

}  // namespace sky::drive
