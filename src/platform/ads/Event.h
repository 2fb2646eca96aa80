#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sky::ads {

/// Names one joined handler so that exactly that handler can leave again. 0 names none.
using EventToken = std::uint64_t;

/// Handlers in the order they joined. A handler may join or leave (itself or another) while the list is being
/// called: one that leaves is not called afterwards, one that joins is first called the next time round.
template <class Signature>
class HandlerList {
public:
    using Handler = std::function<Signature>;

    EventToken join(Handler handler) {
        const EventToken token = nextToken_++;
        entries_.push_back({token, std::move(handler)});
        return token;
    }
    /// Removes the handler of that token; false when it is not (or no longer) joined.
    bool leave(EventToken token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->token == token) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    std::size_t handlerCount() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

protected:
    template <class F>
    void forEach(F&& call) const {
        std::vector<EventToken> tokens;
        tokens.reserve(entries_.size());
        for (const auto& e : entries_) tokens.push_back(e.token);
        for (EventToken t : tokens)
            for (const auto& e : entries_)
                if (e.token == t) {
                    Handler copy = e.handler;  // the handler may leave while it runs
                    call(copy);
                    break;
                }
    }

private:
    struct Entry {
        EventToken token;
        Handler handler;
    };
    std::vector<Entry> entries_;
    EventToken nextToken_ = 1;
};

/// An event that any number of handlers join and leave at run time; raising it calls every handler in order.
template <class... Args>
class Event : public HandlerList<void(Args...)> {
public:
    void raise(Args... args) const {
        this->forEach([&](const auto& h) { h(args...); });
    }
};

/// A question the network asks the game before it shows something: every joined handler is asked in order, and
/// the answer is yes only when none of them says no (with no handler joined, the answer is yes).
template <class... Args>
class Question : public HandlerList<bool(Args...)> {
public:
    bool ask(Args... args) const {
        bool yes = true;
        this->forEach([&](const auto& h) { yes = h(args...) && yes; });
        return yes;
    }
};

}  // namespace sky::ads
