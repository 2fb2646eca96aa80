#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/data/ReadContext.h"
#include "platform/engine/Component.h"

namespace sky {

class SceneObject;

/// Where each original object and component went in a copy (template copies remap references with it).
using RefRemap = std::unordered_map<const Object*, Object*>;

/// One value a designer sets on a component, as the loader, the automation driver and copies see it.
struct FieldInfo {
    std::string name;
    /// What the value is, for tools and messages: "bool", "int", "float", "string", "vec2", "vec3", "vec4",
    /// "enum", "Ref<SceneObject>", "Ref<Slider>", "CallList", "list<...>", or an asset type's own word.
    std::string kind;
    std::vector<std::string> enumNames;  ///< the allowed names of an enum field
    std::function<nlohmann::json(const Component&)> toJson;
    /// Reads the value into the component; on a problem throws DataError and leaves the field as it was.
    std::function<void(Component&, const nlohmann::json&, ReadContext&)> fromJson;
    /// Copies the value from one component to another of the same class, remapping references.
    std::function<void(const Component& from, Component& to, const RefRemap&)> copy;
};

/// A public operation of a component, bound to buttons, lists of calls and the automation driver.
struct OpInfo {
    std::string name;
    bool takesText = false;  ///< one `const std::string&` argument, else none
    std::function<void(Component&, const std::string& argument)> invoke;
};

/// What the registry knows of one component class.
struct ComponentClass {
    std::string name;
    const ComponentType* type = nullptr;
    /// Makes a component of this class with its default values and attaches it to the object.
    std::function<Component&(SceneObject&)> addTo;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    /// Looks a component's values over once a scene or prefab file has set them all, and writes what is
    /// wrong to the log (the component carries on with what it was given). `where` names the file and the
    /// component's JSON path ("assets/scenes/MainMenu.json: /objects/4/components/0"). May be empty.
    std::function<void(Component&, const std::string& where)> checkLoaded;

    const FieldInfo* field(std::string_view fieldName) const;
    const OpInfo* op(std::string_view opName) const;
    /// True when the component is of this class or a subclass of it.
    bool matches(const Component& c) const;
    /// The first component of this class (or a subclass) on the object, or nullptr.
    Component* findOn(const SceneObject& object) const;
};

/// Every component class by name. Classes register themselves with SKY_COMPONENT(T) (Describe.h).
class ComponentRegistry {
public:
    static ComponentRegistry& get();

    /// Registers a class built by Describe<T>; a second class of the same name is refused with a log line.
    bool add(ComponentClass cls);
    template <class T>
    bool add(std::string_view name);  // Describe.h

    const ComponentClass* find(std::string_view name) const;
    const ComponentClass* find(std::type_index type) const;
    /// The registered class of a component's own type, or nullptr for a class that is not described.
    const ComponentClass* classOf(const Component& c) const { return find(c.componentType().type); }
    /// The registered name of a type, or its compiler name when it has none (for messages).
    std::string nameOf(std::type_index type) const;
    std::vector<const ComponentClass*> all() const;

    // The automation driver reads and writes values as JSON and calls operations by name. Each throws
    // DataError (with `source` as the file) for an unknown class, field or operation or a bad value.
    nlohmann::json readField(const Component& c, std::string_view field, const std::string& source = "<driver>") const;
    void writeField(Component& c, std::string_view field, const nlohmann::json& value, ReadContext& ctx) const;
    void callOp(Component& c, std::string_view op, const std::string* argument,
                const std::string& source = "<driver>") const;

private:
    std::vector<std::unique_ptr<ComponentClass>> classes_;
    std::unordered_map<std::string, ComponentClass*> byName_;
    std::unordered_map<std::type_index, ComponentClass*> byType_;
};

}  // namespace sky
