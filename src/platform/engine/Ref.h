#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

namespace sky {

class Object;

/// Process-wide table of live objects and components. A handle is a slot and a generation; a slot's
/// generation moves on when its target is destroyed, so every old handle to it reads as none.
class RefTable {
public:
    struct Handle {
        std::uint32_t slot = 0;
        std::uint32_t generation = 0;  ///< 0 never names a live target
        bool operator==(const Handle&) const = default;
    };

    static Handle add(Object* target);
    static void remove(Handle h);
    static Object* resolve(Handle h) {
        auto& s = slots();
        if (h.generation == 0 || h.slot >= s.size()) return nullptr;
        const Slot& slot = s[h.slot];
        return slot.generation == h.generation ? slot.target : nullptr;
    }

private:
    struct Slot {
        Object* target = nullptr;
        std::uint32_t generation = 1;
    };
    static std::vector<Slot>& slots();
    static std::vector<std::uint32_t>& freeSlots();
};

/// Base of everything a Ref can point at: scene objects and components.
class Object {
public:
    Object() : handle_(RefTable::add(this)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { invalidate(); }

    RefTable::Handle handle() const { return handle_; }
    /// False from the destruction flush on.
    bool alive() const { return handle_.generation != 0; }

    /// Every Ref to this reads as none from now on.
    void invalidate() {
        if (handle_.generation != 0) {
            RefTable::remove(handle_);
            handle_.generation = 0;
        }
    }

private:
    RefTable::Handle handle_;
};

/// A safe reference to a scene object or component. Reads as none (`!ref`) once its target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : RefTable::Handle{}) {}
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return static_cast<T*>(RefTable::resolve(handle_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    void reset() { handle_ = {}; }

private:
    RefTable::Handle handle_;
};

}  // namespace sky
