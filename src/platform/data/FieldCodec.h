#pragma once
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/data/CallList.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/ReadContext.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"

namespace sky {

/// A colour: red, green, blue, alpha in [0, 1]. In files: [r, g, b, a] or "#RRGGBB" / "#RRGGBBAA".
using Color = glm::vec4;

/// How a field's value is written to and read from JSON. Other areas add their asset types by
/// specialising it, e.g. `template <> struct FieldCodec<std::shared_ptr<AudioClip>>`, with
///   static nlohmann::json toJson(const V&);
///   static void fromJson(const nlohmann::json&, V&, ReadContext&);   // ctx.fail(...) on bad input
///   static std::string kind();                                       // optional, for tools
/// A value kind with no codec is a compile error at its `field()` line.
template <class V>
struct FieldCodec;

/// Reads one value of a kind, with the context's JSON path in any message.
template <class V>
void readValue(const nlohmann::json& j, V& out, ReadContext& ctx) {
    FieldCodec<V>::fromJson(j, out, ctx);
}

namespace detail {
double numberOf(const nlohmann::json& j, ReadContext& ctx);
void readFloats(const nlohmann::json& j, float* out, int n, ReadContext& ctx, bool colour);
nlohmann::json floats(const float* v, int n);
SceneObject* objectAt(const nlohmann::json& j, ReadContext& ctx, std::string* componentName);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static std::string kind() { return "bool"; }
    static nlohmann::json toJson(bool v) { return v; }
    static void fromJson(const nlohmann::json& j, bool& out, ReadContext& ctx) {
        if (!j.is_boolean()) ctx.expected("true or false", j);
        out = j.get<bool>();
    }
};

template <>
struct FieldCodec<std::int32_t> {
    static std::string kind() { return "int"; }
    static nlohmann::json toJson(std::int32_t v) { return v; }
    static void fromJson(const nlohmann::json& j, std::int32_t& out, ReadContext& ctx);
};

template <>
struct FieldCodec<float> {
    static std::string kind() { return "float"; }
    static nlohmann::json toJson(float v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }
    static void fromJson(const nlohmann::json& j, float& out, ReadContext& ctx);
};

template <>
struct FieldCodec<std::string> {
    static std::string kind() { return "string"; }
    static nlohmann::json toJson(const std::string& v) { return v; }
    static void fromJson(const nlohmann::json& j, std::string& out, ReadContext& ctx) {
        if (!j.is_string()) ctx.expected("a string", j);
        out = j.get<std::string>();
    }
};

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static std::string kind() { return "vec" + std::to_string(N); }
    static nlohmann::json toJson(const V& v) { return detail::floats(&v[0], N); }
    static void fromJson(const nlohmann::json& j, V& out, ReadContext& ctx) {
        V v;
        detail::readFloats(j, &v[0], N, ctx, N == 4);
        out = v;
    }
};

/// A reference to an object: its path from the scene root ("Canvas/Health"), or null for none.
template <>
struct FieldCodec<Ref<SceneObject>> {
    static std::string kind() { return "Ref<SceneObject>"; }
    static nlohmann::json toJson(const Ref<SceneObject>& r) {
        return r ? nlohmann::json(r->path()) : nlohmann::json(nullptr);
    }
    static void fromJson(const nlohmann::json& j, Ref<SceneObject>& out, ReadContext& ctx) {
        out = Ref<SceneObject>(detail::objectAt(j, ctx, nullptr));
    }
};

/// A reference to a component of class C: the path of its object ("Canvas/Health" means the first C on
/// Canvas/Health), or `{"object": "Canvas/Health", "component": "Slider"}` to name the class (C or a
/// subclass of it) outright; null for none.
template <class C>
struct FieldCodec<Ref<C>> {
    static_assert(std::is_base_of_v<Component, C>, "Ref fields point at SceneObject or a Component class");
    static std::string kind() { return "Ref<" + ComponentRegistry::get().nameOf(typeid(C)) + ">"; }
    static nlohmann::json toJson(const Ref<C>& r) {
        return r ? nlohmann::json(r->sceneObject().path()) : nlohmann::json(nullptr);
    }
    static void fromJson(const nlohmann::json& j, Ref<C>& out, ReadContext& ctx) {
        std::string named;
        SceneObject* o = detail::objectAt(j, ctx, &named);
        if (!o) {
            out = Ref<C>();
            return;
        }
        C* found = nullptr;
        if (named.empty()) {
            found = o->getComponent<C>();
        } else {
            const ComponentClass* cls = ComponentRegistry::get().find(named);
            if (!cls) ctx.fail("unknown component class \"" + named + "\"");
            Component* c = cls->findOn(*o);
            found = c ? dynamic_cast<C*>(c) : nullptr;
            if (c && !found) ctx.fail(named + " is not a " + ComponentRegistry::get().nameOf(typeid(C)));
        }
        if (!found)
            ctx.fail("object \"" + o->path() + "\" has no " +
                     (named.empty() ? ComponentRegistry::get().nameOf(typeid(C)) : named));
        out = Ref<C>(found);
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static std::string kind() {
        if constexpr (requires { FieldCodec<V>::kind(); })
            return "list<" + FieldCodec<V>::kind() + ">";
        else
            return "list";
    }
    static nlohmann::json toJson(const std::vector<V>& v) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& e : v) out.push_back(FieldCodec<V>::toJson(e));
        return out;
    }
    static void fromJson(const nlohmann::json& j, std::vector<V>& out, ReadContext& ctx) {
        if (!j.is_array()) ctx.expected("an array", j);
        std::vector<V> v;
        v.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto step = ctx.at(i);
            V e{};
            FieldCodec<V>::fromJson(j[i], e, ctx);
            v.push_back(std::move(e));
        }
        out = std::move(v);
    }
};

template <>
struct FieldCodec<CallList> {
    static std::string kind() { return "CallList"; }
    static nlohmann::json toJson(const CallList& v) { return v.toJson(); }
    static void fromJson(const nlohmann::json& j, CallList& out, ReadContext& ctx) { out = CallList::fromJson(j, ctx); }
};

// ---- references in template copies

/// True for value kinds that hold references (they are remapped when a tree is copied).
template <class V>
inline constexpr bool kHoldsRefs = false;
template <class T>
inline constexpr bool kHoldsRefs<Ref<T>> = true;
template <class V>
inline constexpr bool kHoldsRefs<std::vector<V>> = kHoldsRefs<V>;
template <>
inline constexpr bool kHoldsRefs<CallList> = true;

template <class T>
void remapRefs(Ref<T>& r, const RefRemap& map) {
    auto it = map.find(r.get());
    if (it != map.end()) r = Ref<T>(dynamic_cast<T*>(it->second));
}
inline void remapRefs(CallList& v, const RefRemap& map) {
    v.remap(map);
}
template <class V>
void remapRefs(std::vector<V>& v, const RefRemap& map) {
    for (auto& e : v) remapRefs(e, map);
}

}  // namespace sky
