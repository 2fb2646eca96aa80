/*
 * Keeps an ordered list of calls in two vectors that run in step: targets_ holds the names and the
 * argument, bound_ the component and operation they resolved to. add and fromJson check a call
 * completely before appending to both, and remap changes entries in place, so index i means the
 * same call in each. invoke runs the bound side and takes arguments and log texts from the named
 * side. toJson writes the names back out.
 */
#include "platform/data/CallList.h"

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace sky {

namespace {
// Finds the operation and accepts an argument exactly when it takes text. ctx.fail throws, so op
// is not null after the first check.
const OpInfo& checkOp(const ComponentClass& cls, std::string_view operation, bool hasArgument, const ReadContext& ctx) {
    const OpInfo* op = cls.op(operation);
    if (!op) ctx.fail(cls.name + " has no operation \"" + std::string(operation) + "\"");
    if (op->takesText && !hasArgument) ctx.fail(cls.name + "." + op->name + " takes a text argument (\"arg\")");
    if (!op->takesText && hasArgument) ctx.fail(cls.name + "." + op->name + " takes no argument");
    return *op;
}
}  // namespace

void CallList::add(Component& target, std::string_view operation, std::optional<std::string> argument) {
    // No file stands behind a call added from code, so errors give "<code>" as their source.
    ReadContext ctx("<code>");
    const ComponentClass* cls = ComponentRegistry::get().classOf(target);
    if (!cls)
        ctx.fail("component class " + ComponentRegistry::get().nameOf(target.componentType().type) +
                 " is not described");
    const OpInfo& op = checkOp(*cls, operation, argument.has_value(), ctx);
    targets_.push_back({target.sceneObject().path(), cls->name, op.name, std::move(argument)});
    // The raw pointer leads into the class's ops inside the registry, which holds each class at a
    // fixed address, so registering more classes does not move it.
    bound_.push_back({Ref<Component>(&target), &op});
}

void CallList::invoke() const {
    // A call may change the list's owner (or load a scene); work from a copy of what was bound.
    const std::vector<Bound> bound = bound_;
    // The argument and the log texts are read between calls, so they need a copy as well.
    const std::vector<CallTarget> targets = targets_;
    for (std::size_t i = 0; i < bound.size(); ++i) {
        // Asked at each step and not up front, because an earlier call in the list may destroy a
        // later target.
        Component* c = bound[i].component.get();
        if (!c) {
            logError("A list of calls names a destroyed target: " + targets[i].object + " " + targets[i].component +
                     "." + targets[i].operation);
            continue;
        }
        bound[i].op->invoke(*c, targets[i].argument ? *targets[i].argument : std::string());
    }
}

CallList CallList::fromJson(const nlohmann::json& j, ReadContext& ctx) {
    if (!j.is_array()) ctx.expected("an array of calls", j);
    CallList out;
    const ComponentRegistry& reg = ComponentRegistry::get();
    for (std::size_t i = 0; i < j.size(); ++i) {
        // Each guard from ctx.at adds its step to the error path while it is in scope, so a bad
        // operation in the third call is reported under /2/op.
        auto step = ctx.at(i);
        const nlohmann::json& e = j[i];
        if (!e.is_object()) ctx.expected("a call {\"object\", \"component\", \"op\", \"arg\"}", e);
        CallTarget t;
        for (auto it = e.begin(); it != e.end(); ++it) {
            auto key = ctx.at(it.key());
            if (it.key() == "arg") {
                if (!it->is_string()) ctx.expected("a string", *it);
                t.argument = it->get<std::string>();
                continue;
            }
            std::string* slot = it.key() == "object"      ? &t.object
                                : it.key() == "component" ? &t.component
                                : it.key() == "op"        ? &t.operation
                                                          : nullptr;
            if (!slot) ctx.fail("unknown key \"" + it.key() + "\" (a call has object, component, op and arg)");
            if (!it->is_string()) ctx.expected("a string", *it);
            *slot = it->get<std::string>();
        }
        // The loop above sees only keys that are present, so missing ones are caught here.
        for (const char* needed : {"object", "component", "op"})
            if (!e.contains(needed)) ctx.fail(std::string("a call needs \"") + needed + "\"");

        const ComponentClass* cls;
        {
            auto key = ctx.at("component");
            cls = reg.find(t.component);
            if (!cls) ctx.fail("unknown component class \"" + t.component + "\"");
        }
        SceneObject* obj;
        {
            auto key = ctx.at("object");
            obj = ctx.findObject(t.object);
            if (!obj) ctx.fail("no object at \"" + t.object + "\"");
        }
        // findOn also accepts a subclass, so a call may name a base class. The operation is then
        // looked up in the class that was named, not in the subclass.
        Component* c = cls->findOn(*obj);
        if (!c) {
            auto key = ctx.at("component");
            ctx.fail("object \"" + t.object + "\" has no " + t.component);
        }
        const OpInfo* op;
        {
            auto key = ctx.at("op");
            op = &checkOp(*cls, t.operation, t.argument.has_value(), ctx);
        }
        out.targets_.push_back(std::move(t));
        out.bound_.push_back({Ref<Component>(c), op});
    }
    return out;
}

nlohmann::json CallList::toJson() const {
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const CallTarget& t = targets_[i];
        Component* c = bound_[i].component.get();
        // A living target gives its present path, which may differ from the one it was loaded
        // with; a destroyed one keeps the last path stored.
        nlohmann::json e = {
            {"object", c ? c->sceneObject().path() : t.object}, {"component", t.component}, {"op", t.operation}};
        if (t.argument) e["arg"] = *t.argument;
        out.push_back(std::move(e));
    }
    return out;
}

void CallList::remap(const RefRemap& map) {
    for (std::size_t i = 0; i < bound_.size(); ++i) {
        auto it = map.find(bound_[i].component.get());
        // A target outside the copied tree is not in the map and stays bound to the original.
        if (it == map.end()) continue;
        // The map holds objects and components alike as Object pointers, hence the cast back.
        auto* c = dynamic_cast<Component*>(it->second);
        bound_[i].component = Ref<Component>(c);
        if (c) targets_[i].object = c->sceneObject().path();
    }
}

}  // namespace sky
