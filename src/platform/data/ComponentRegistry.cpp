/*
 * Lets code that knows components only by name reach their fields and operations. A class is
 * registered once and is then found by name or by C++ type. readField, writeField and callOp take
 * the same path: the component's own type leads to its class, the class to the field or operation
 * of that name, and that entry's stored function does the work. A miss at either step ends in
 * ctx.fail, which throws.
 */
#include "platform/data/ComponentRegistry.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace sky {

const FieldInfo* ComponentClass::field(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const OpInfo* ComponentClass::op(std::string_view opName) const {
    for (const OpInfo& o : ops)
        if (o.name == opName) return &o;
    return nullptr;
}

bool ComponentClass::matches(const Component& c) const {
    // Comparing ids settles the exact class; holds is asked only when they differ, which is how a
    // subclass matches.
    return c.componentType().id == type->id || type->holds(c);
}

Component* ComponentClass::findOn(const SceneObject& object) const {
    for (const auto& c : object.components())
        if (c->alive() && matches(*c)) return c.get();
    return nullptr;
}

ComponentRegistry& ComponentRegistry::get() {
    // Built on first use, so a class that registers itself during static initialisation finds the
    // registry ready whatever the order of the source files.
    static ComponentRegistry registry;
    return registry;
}

bool ComponentRegistry::add(ComponentClass cls) {
    if (byName_.count(cls.name)) {
        logError("Two component classes are registered as \"" + cls.name + "\"; the second is ignored");
        return false;
    }
    // Held by pointer so that growth of classes_ never moves a class the maps and callers point
    // to.
    auto owned = std::make_unique<ComponentClass>(std::move(cls));
    byName_[owned->name] = owned.get();
    // emplace keeps an existing entry: a type registered under two names is found by both names,
    // but a lookup by type gives the first.
    byType_.emplace(owned->type->type, owned.get());
    classes_.push_back(std::move(owned));
    return true;
}

const ComponentClass* ComponentRegistry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentClass* ComponentRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::string ComponentRegistry::nameOf(std::type_index type) const {
    if (const ComponentClass* c = find(type)) return c->name;
    return type.name();
}

std::vector<const ComponentClass*> ComponentRegistry::all() const {
    std::vector<const ComponentClass*> out;
    for (const auto& c : classes_) out.push_back(c.get());
    // add refuses duplicate names, so sorting by name gives one definite order, whatever the order
    // of registration.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

namespace {
const ComponentClass& classFor(const ComponentRegistry& reg, const Component& c, const ReadContext& ctx) {
    const ComponentClass* cls = reg.classOf(c);
    if (!cls) ctx.fail("component class " + reg.nameOf(c.componentType().type) + " is not described");
    return *cls;
}
}  // namespace

nlohmann::json ComponentRegistry::readField(const Component& c, std::string_view field,
                                            const std::string& source) const {
    ReadContext ctx(source);
    const ComponentClass& cls = classFor(*this, c, ctx);
    const FieldInfo* f = cls.field(field);
    if (!f) ctx.fail(cls.name + " has no field \"" + std::string(field) + "\"");
    return f->toJson(c);
}

void ComponentRegistry::writeField(Component& c, std::string_view field, const nlohmann::json& value,
                                   ReadContext& ctx) const {
    const ComponentClass& cls = classFor(*this, c, ctx);
    const FieldInfo* f = cls.field(field);
    if (!f) ctx.fail(cls.name + " has no field \"" + std::string(field) + "\"");
    // The field joins the error path only once it is known to exist, so a bad value is reported at
    // the field and an unknown field at the component.
    auto step = ctx.at(field);
    f->fromJson(c, value, ctx);
}

void ComponentRegistry::callOp(Component& c, std::string_view op, const std::string* argument,
                               const std::string& source) const {
    ReadContext ctx(source);
    const ComponentClass& cls = classFor(*this, c, ctx);
    const OpInfo* o = cls.op(op);
    if (!o) ctx.fail(cls.name + " has no operation \"" + std::string(op) + "\"");
    // A null argument means none was given; an empty string counts as a text argument.
    if (o->takesText && !argument) ctx.fail(cls.name + "." + o->name + " takes a text argument");
    if (!o->takesText && argument) ctx.fail(cls.name + "." + o->name + " takes no argument");
    o->invoke(c, argument ? *argument : std::string());
}

}  // namespace sky
