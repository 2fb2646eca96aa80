#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/ComponentRegistry.h"
#include "platform/data/ReadContext.h"
#include "platform/engine/Ref.h"

namespace sky {

class Component;

/// One entry of a list of calls: which operation of which component of which object, with an optional
/// text argument.
struct CallTarget {
    std::string object;     ///< path from the scene root, e.g. "Canvas/LevelSelection"
    std::string component;  ///< registered class name, e.g. "LevelSelectionScript"
    std::string operation;  ///< e.g. "LoadLevel"
    std::optional<std::string> argument;
};

/// A configurable event: an ordered list of operations of components, filled in by a scene and resolved
/// when the scene loads, then invoked in order. In scene files it is an array of
/// `{"object": "Canvas/Levels", "component": "LevelSelectionScript", "op": "LoadLevel", "arg": "3"}`
/// ("arg" only for operations that take text).
class CallList {
public:
    /// Adds a target that is known already (code and tests). Throws DataError when the component's class
    /// is not described or has no such operation, or the argument does not fit it.
    void add(Component& target, std::string_view operation, std::optional<std::string> argument = std::nullopt);
    /// Calls every target's operation in order. A target destroyed since the scene loaded is skipped with
    /// an error line in the log.
    void invoke() const;

    const std::vector<CallTarget>& targets() const { return targets_; }
    std::size_t size() const { return targets_.size(); }
    bool empty() const { return targets_.empty(); }
    /// The component that target i resolved to (none once destroyed).
    Component* resolved(std::size_t i) const { return i < bound_.size() ? bound_[i].component.get() : nullptr; }

    /// Reads and resolves a list from JSON; a target that resolves to nothing fails with its JSON path.
    static CallList fromJson(const nlohmann::json& j, ReadContext& ctx);
    nlohmann::json toJson() const;
    /// Points targets inside a copied tree at the copies.
    void remap(const RefRemap& map);

private:
    struct Bound {
        Ref<Component> component;
        const OpInfo* op = nullptr;
    };
    std::vector<CallTarget> targets_;
    std::vector<Bound> bound_;
};

}  // namespace sky
