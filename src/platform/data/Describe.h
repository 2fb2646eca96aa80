#pragma once
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/data/CallList.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/DataError.h"
#include "platform/data/FieldCodec.h"
#include "platform/engine/SceneObject.h"

namespace sky {

/// Whether a number (or every element of a vector) is finite and within [lo, hi]; for bounded fields.
template <class V>
bool withinLimits(const V& v, double lo, double hi) {
    if constexpr (std::is_arithmetic_v<V>) {
        const double d = static_cast<double>(v);
        return std::isfinite(d) && d >= lo && d <= hi;
    } else {
        for (int i = 0; i < V::length(); ++i)
            if (!withinLimits(v[i], lo, hi)) return false;
        return true;
    }
}
/// "a number from -1000 to 1000", as a bounded field's message says it.
std::string limitsText(double lo, double hi);

/// The one description of a component class: the values a designer sets (fields, under the names of the
/// C++ members) and the operations buttons, lists of calls and the automation driver may call.
///
///     static void describe(Describe<Spinner>& d) {
///         d.field("degreesPerSecond", &Spinner::degreesPerSecond)
///          .field("halo", &Spinner::halo)
///          .enumField("mode", &Spinner::mode, {{"Calm", Mode::Calm}, {"Wild", Mode::Wild}})
///          .op("Pulse", &Spinner::Pulse)
///          .op("Say", &Spinner::Say);   // void Say(const std::string&)
///     }
///
/// and, in the class's .cpp, `SKY_COMPONENT(Spinner)`.
template <class T>
class Describe {
public:
    explicit Describe(ComponentClass& cls) : cls_(cls) {}

    /// A member of T (or of a base class of T) whose kind has a FieldCodec.
    template <class V, class B>
    Describe& field(std::string name, V B::*member) {
        static_assert(std::is_base_of_v<B, T>, "the member belongs to another class");
        static_assert(!std::is_enum_v<V>, "describe an enum member with enumField(name, member, {{\"Name\", value}})");
        FieldInfo f;
        f.name = std::move(name);
        if constexpr (requires { FieldCodec<V>::kind(); })
            f.kind = FieldCodec<V>::kind();
        else
            f.kind = "asset";
        f.toJson = [member](const Component& c) { return FieldCodec<V>::toJson(static_cast<const B&>(c).*member); };
        f.fromJson = [member](Component& c, const nlohmann::json& j, ReadContext& ctx) {
            V v = static_cast<B&>(c).*member;
            FieldCodec<V>::fromJson(j, v, ctx);
            static_cast<B&>(c).*member = std::move(v);
        };
        f.copy = [member](const Component& from, Component& to, const RefRemap& map) {
            V& dst = static_cast<B&>(to).*member;
            dst = static_cast<const B&>(from).*member;
            if constexpr (kHoldsRefs<V>) remapRefs(dst, map);
        };
        return add(std::move(f));
    }

    /// A number, or a vector of numbers, that sizes work or memory (a city's area, a building's height): a
    /// value outside [lo, hi], or not finite, fails the file with a message naming the field, and the field
    /// keeps its value.
    template <class V, class B>
    Describe& field(std::string name, V B::*member, double lo, double hi) {
        field(name, member);
        FieldInfo& f = cls_.fields.back();
        f.fromJson = [member, lo, hi](Component& c, const nlohmann::json& j, ReadContext& ctx) {
            V v = static_cast<B&>(c).*member;
            FieldCodec<V>::fromJson(j, v, ctx);
            if (!withinLimits(v, lo, hi)) ctx.fail("expected " + limitsText(lo, hi) + ", got " + ReadContext::show(j));
            static_cast<B&>(c).*member = std::move(v);
        };
        return *this;
    }

    /// A value kept behind a getter and a setter, for a class that must hear of every change (a collider's
    /// size moves its bounds): files, copies and the automation driver write it through the setter.
    template <class V, class B, class S>
    Describe& property(std::string name, V (B::*get)() const, void (B::*set)(S)) {
        static_assert(std::is_base_of_v<B, T>, "the property belongs to another class");
        using Value = std::decay_t<V>;
        FieldInfo f;
        f.name = std::move(name);
        f.kind = FieldCodec<Value>::kind();
        f.toJson = [get](const Component& c) { return FieldCodec<Value>::toJson((static_cast<const B&>(c).*get)()); };
        f.fromJson = [get, set](Component& c, const nlohmann::json& j, ReadContext& ctx) {
            Value v = (static_cast<const B&>(c).*get)();
            FieldCodec<Value>::fromJson(j, v, ctx);
            (static_cast<B&>(c).*set)(std::move(v));
        };
        f.copy = [get, set](const Component& from, Component& to, const RefRemap&) {
            (static_cast<B&>(to).*set)((static_cast<const B&>(from).*get)());
        };
        return add(std::move(f));
    }

    /// An enum member, written in files by the names given here.
    template <class E, class B>
    Describe& enumField(std::string name, E B::*member, std::initializer_list<std::pair<const char*, E>> names) {
        static_assert(std::is_enum_v<E>);
        return enumLike<E>(std::move(name), member, names, "enum");
    }
    /// A list of enum values.
    template <class E, class B>
    Describe& enumField(std::string name, std::vector<E> B::*member,
                        std::initializer_list<std::pair<const char*, E>> names) {
        static_assert(std::is_enum_v<E>);
        return enumLike<E>(std::move(name), member, names, "list<enum>");
    }

    /// An operation without arguments (its result, if any, is dropped).
    template <class R, class B>
    Describe& op(std::string name, R (B::*fn)()) {
        static_assert(std::is_base_of_v<B, T>, "the operation belongs to another class");
        OpInfo o{std::move(name), false, [fn](Component& c, const std::string&) { (static_cast<B&>(c).*fn)(); }};
        return addOp(std::move(o));
    }
    /// An operation with one text argument, such as a level number chosen by a button.
    template <class R, class B>
    Describe& op(std::string name, R (B::*fn)(const std::string&)) {
        static_assert(std::is_base_of_v<B, T>, "the operation belongs to another class");
        OpInfo o{std::move(name), true, [fn](Component& c, const std::string& a) { (static_cast<B&>(c).*fn)(a); }};
        return addOp(std::move(o));
    }

    /// A look over the values once a file has set them all: `void checkLoaded(const std::string& where)`,
    /// which logs what is wrong (a list shorter than the one it follows) instead of refusing the file.
    template <class B>
    Describe& loadCheck(void (B::*fn)(const std::string& where)) {
        static_assert(std::is_base_of_v<B, T>, "the check belongs to another class");
        cls_.checkLoaded = [fn](Component& c, const std::string& where) { (static_cast<B&>(c).*fn)(where); };
        return *this;
    }

    /// Takes over every field and operation a base class describes.
    template <class B>
    Describe& inherit() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
        Describe<B> base(cls_);
        B::describe(base);
        return *this;
    }

private:
    Describe& add(FieldInfo f) {
        std::erase_if(cls_.fields, [&](const FieldInfo& e) { return e.name == f.name; });
        cls_.fields.push_back(std::move(f));
        return *this;
    }
    Describe& addOp(OpInfo o) {
        std::erase_if(cls_.ops, [&](const OpInfo& e) { return e.name == o.name; });
        cls_.ops.push_back(std::move(o));
        return *this;
    }

    template <class E, class M, class B>
    Describe& enumLike(std::string name, M B::*member, std::initializer_list<std::pair<const char*, E>> names,
                       const char* kind) {
        static_assert(std::is_base_of_v<B, T>, "the member belongs to another class");
        auto table = std::make_shared<std::vector<std::pair<std::string, E>>>();
        FieldInfo f;
        f.name = std::move(name);
        f.kind = kind;
        for (const auto& [n, v] : names) {
            table->emplace_back(n, v);
            f.enumNames.emplace_back(n);
        }
        auto one = [table](const nlohmann::json& j, E& out, ReadContext& ctx) {
            if (j.is_string())
                for (const auto& [n, v] : *table)
                    if (n == j.get_ref<const std::string&>()) {
                        out = v;
                        return;
                    }
            std::string allowed;
            for (const auto& [n, v] : *table) allowed += (allowed.empty() ? "\"" : ", \"") + n + "\"";
            ctx.expected("one of " + allowed, j);
        };
        auto nameOf = [table](E v) -> nlohmann::json {
            for (const auto& [n, e] : *table)
                if (e == v) return n;
            return static_cast<long long>(v);
        };
        f.toJson = [member, nameOf](const Component& c) -> nlohmann::json {
            const M& v = static_cast<const B&>(c).*member;
            if constexpr (std::is_enum_v<M>) {
                return nameOf(v);
            } else {
                nlohmann::json out = nlohmann::json::array();
                for (E e : v) out.push_back(nameOf(e));
                return out;
            }
        };
        f.fromJson = [member, one](Component& c, const nlohmann::json& j, ReadContext& ctx) {
            if constexpr (std::is_enum_v<M>) {
                E v{};
                one(j, v, ctx);
                static_cast<B&>(c).*member = v;
            } else {
                if (!j.is_array()) ctx.expected("an array", j);
                M v;
                for (std::size_t i = 0; i < j.size(); ++i) {
                    auto step = ctx.at(i);
                    E e{};
                    one(j[i], e, ctx);
                    v.push_back(e);
                }
                static_cast<B&>(c).*member = std::move(v);
            }
        };
        f.copy = [member](const Component& from, Component& to, const RefRemap&) {
            static_cast<B&>(to).*member = static_cast<const B&>(from).*member;
        };
        return add(std::move(f));
    }

    ComponentClass& cls_;
};

namespace detail {
/// "sky::Slider" -> "Slider": classes register under their own name.
std::string_view unqualifiedName(std::string_view name);
}  // namespace detail

template <class T>
bool ComponentRegistry::add(std::string_view name) {
    static_assert(std::is_base_of_v<Component, T>, "SKY_COMPONENT names a Component class");
    static_assert(std::is_default_constructible_v<T>, "a component made from data needs a default constructor");
    ComponentClass cls;
    cls.name = std::string(detail::unqualifiedName(name));
    cls.type = &componentTypeOf<T>();
    cls.addTo = [](SceneObject& o) -> Component& { return o.attach(std::make_unique<T>(), componentTypeOf<T>()); };
    Describe<T> d(cls);
    T::describe(d);
    return add(std::move(cls));
}

}  // namespace sky

#define SKY_DATA_CONCAT_INNER(a, b) a##b
#define SKY_DATA_CONCAT(a, b) SKY_DATA_CONCAT_INNER(a, b)

/// Registers component class T under its name, with the fields and operations of T::describe.
#define SKY_COMPONENT(T)                                                                    \
    [[maybe_unused]] static const bool SKY_DATA_CONCAT(skyComponentRegistered_, __LINE__) = \
        ::sky::ComponentRegistry::get().add<T>(#T)
