/*
 * Finds what a script command talks about and reads one value of it as JSON. The command's keys
 * decide the way: "class" searches the shown objects from the engine's roots down, while "path"
 * goes straight to one object, with "component" choosing a component on it. readValue builds on
 * targetComponent for components and reads an object's own fields itself. Failures go through
 * DriveArgs::fail, except in subjectOf, which answers null for what it cannot find.
 */
#include "platform/data/DriveQuery.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/data/ComponentRegistry.h"
#include "platform/data/DataError.h"
#include "platform/engine/Engine.h"

namespace sky::drive {

namespace {

using nlohmann::json;

// __cxa_demangle returns a malloc'ed buffer, so the unique_ptr frees it with std::free. If
// demangling fails, the raw type name is used instead.
std::string demangled(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    std::string out = status == 0 && name ? name.get() : t.name();
    // Our classes live in sky (and tests' in sky::test...): the script names them without it.
    if (const auto colons = out.rfind("::"); colons != std::string::npos) out = out.substr(colons + 2);
    return out;
}

/// The data layer's message without its file part: the script knows what it asked.
std::string problemOf(const DataError& e) {
    // With a path of "/size" the result is "/size: " followed by the problem; the root path "/"
    // would add nothing, so it is dropped.
    return e.jsonPath() == "/" ? e.problem() : e.jsonPath() + ": " + e.problem();
}

// Relies on fail throwing, since the pointer is dereferenced right after the check.
const ComponentClass& classNamed(const DriveArgs& a, const std::string& name) {
    const ComponentClass* cls = ComponentRegistry::get().find(name);
    if (!cls) a.fail("unknown component class \"" + name + "\"");
    return *cls;
}

// Walks the tree depth first, carrying the best match so far through the recursion and from root
// to root. Tree order does not decide: if matches with creation orders 7, 3 and 5 are met in turn,
// the one with 3 stays. An object that is hidden or about to be destroyed ends the walk there, so
// its children are not looked at either.
void collectFirstShown(const SceneObject& o, const ComponentClass& cls, Component*& best) {
    if (!o.shown() || o.pendingDestroy()) return;
    for (const auto& c : o.components())
        if (c->isShown() && c->alive() && cls.matches(*c) && (!best || c->creationOrder() < best->creationOrder()))
            best = c.get();
    for (Transform* t : o.transform().children()) collectFirstShown(t->sceneObject(), cls, best);
}

/// The first shown component of a class (or a subclass) in creation order, as the game's own lookups find it.
Component* firstShown(const Engine& engine, const ComponentClass& cls) {
    Component* best = nullptr;
    for (const SceneObject* r : engine.roots()) collectFirstShown(*r, cls, best);
    return best;
}

Json vec(const glm::vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

}  // namespace

std::string classNameOf(const Component& c) {
    if (const ComponentClass* cls = ComponentRegistry::get().classOf(c)) return cls->name;
    return demangled(typeid(c));
}

Component& targetComponent(Engine& engine, const json& cmd, const char* command) {
    DriveArgs a(cmd, command);
    if (a.has("class")) {
        // Both keys together could name two different components, so the command is refused rather
        // than one key silently winning.
        if (a.has("path")) a.fail("give \"path\" (with \"component\") or \"class\", not both");
        const std::string name = a.text("class");
        const ComponentClass& cls = classNamed(a, name);
        Component* c = firstShown(engine, cls);
        if (!c) a.fail("no shown " + name);
        return *c;
    }
    const std::string path = a.text("path");
    SceneObject* o = engine.findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    const std::string name = a.text("component");
    const ComponentClass& cls = classNamed(a, name);
    Component* c = cls.findOn(*o);
    if (!c) a.fail("\"" + path + "\" has no " + name);
    return *c;
}

// Unlike targetComponent, a non-string or unknown class gives null here instead of an error. Once
// "class" is present, "path" is not consulted, even if the class finds nothing.
SceneObject* subjectOf(Engine& engine, const json& cmd) {
    if (cmd.contains("class")) {
        const auto& v = cmd["class"];
        const ComponentClass* cls = v.is_string() ? ComponentRegistry::get().find(v.get<std::string>()) : nullptr;
        Component* c = cls ? firstShown(engine, *cls) : nullptr;
        return c ? &c->sceneObject() : nullptr;
    }
    const auto it = cmd.find("path");
    if (it == cmd.end() || !it->is_string()) return nullptr;
    return engine.findByPath(it->get<std::string>());
}

Json readValue(Engine& engine, const json& cmd, const char* command) {
    DriveArgs a(cmd, command);
    const std::string field = a.text("field");
    if (a.has("component") || a.has("class")) {
        Component& c = targetComponent(engine, cmd, command);
        const ComponentClass* cls = ComponentRegistry::get().classOf(c);
        // A described field comes first, so a class that describes its own "shown" or "enabled"
        // has that value read. Only for other names are the two built-in answers and then the
        // extra field readers tried; a name that none of them knows still reaches readField below.
        if (!cls || !cls->field(field)) {
            // Whether the component itself takes part: its object is shown and it is enabled.
            if (field == "shown") return c.isShown();
            if (field == "enabled") return c.enabled();
            if (auto v = DriveCommands::get().readExtraField(c, field)) return *v;
        }
        try {
            return ComponentRegistry::get().readField(c, field);
        } catch (const DataError& e) {
            // Turns the data layer's error into this command's own failure, so callers handle one
            // kind of error.
            a.fail(problemOf(e));
        }
    }
    // With neither "component" nor "class", the field belongs to the object itself.
    const std::string path = a.text("path");
    SceneObject* o = engine.findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    if (field == "shown") return o->shown();
    if (field == "active") return o->activeSelf();
    if (field == "name") return o->name();
    if (field == "tag") return o->tag();
    if (field == "layer") return o->layer();
    if (field == "position") return vec(o->transform().position());
    if (field == "localPosition") return vec(o->transform().localPosition());
    if (field == "eulerAngles") return vec(o->transform().eulerAngles());
    if (field == "localScale") return vec(o->transform().localScale());
    // The list in this message repeats the names tested above, so a new field has to be added in
    // both places. The function ends here without a return because fail throws.
    a.fail("an object has no field \"" + field +
           "\" (shown, active, name, tag, layer, position, localPosition, eulerAngles, localScale)");
}

}  // namespace sky::drive
