#pragma once
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"

namespace sky {

/// A class-wide instance that each new component publishes when it is created: the last one made wins.
/// It reads as none once that component is destroyed, and is not cleared when its scene ends otherwise.
template <class T>
class PublishedInstance {
public:
    void publish(T* t) { ref_ = Ref<T>(t); }
    T* get() const { return ref_.get(); }
    T* operator->() const { return ref_.get(); }
    explicit operator bool() const { return static_cast<bool>(ref_); }
    bool operator==(const T* p) const { return ref_.get() == p; }
    void reset() { ref_.reset(); }

private:
    Ref<T> ref_;
};

/// A class-wide instance found on first use: the cached component, or the first shown one of the class
/// in the running scene when none is cached or the cached one was destroyed. When there is none, the
/// class's error line goes to the log and the result is none.
template <class T>
class FoundInstance {
public:
    explicit FoundInstance(std::string errorLine) : errorLine_(std::move(errorLine)) {}

    T* get() {
        if (!cache_ && Engine::hasCurrent()) cache_ = Ref<T>(Engine::current().findFirstActive<T>());
        if (!cache_) Log::get().error(errorLine_);
        return cache_.get();
    }
    void reset() { cache_.reset(); }

private:
    std::string errorLine_;
    Ref<T> cache_;
};

}  // namespace sky
