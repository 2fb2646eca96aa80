#include "platform/prefs/QueueState.h"

#include <cassert>
#include <string>

#include "platform/engine/Log.h"

namespace sky {

namespace {

using Phase = QueueState::Phase;

/// Which thread makes a move.
enum By : std::uint8_t { kMain = 1, kStore = 2, kBoth = kMain | kStore };

struct Move {
    Phase from, to;
    By by;
};

/// Every move the store makes, and who makes it and why.
constexpr Move kMoves[] = {
    {Phase::Direct, Phase::Serving, kMain},            // the log wants copying back
    {Phase::QueueFirst, Phase::ServingQueued, kMain},  // the same, while the file holds records after its mark
    // main: a write was appended; the store's thread: the mark it kept room for could not be written
    {Phase::Serving, Phase::ServingQueued, kBoth},
    {Phase::ServingQueued, Phase::Serving, kStore},     // it committed what was queued and marked the file
    {Phase::ServingQueued, Phase::HandedBack, kStore},  // the game kept writing through its commits
    {Phase::Serving, Phase::Emptying, kStore},          // nothing queued, and the mark is on disk
    {Phase::HandedBack, Phase::QueueFirst, kMain},      // it takes what is queued with its next write
    // main: it takes committing back (the store's thread found the file damaged, or the store closes)
    {Phase::Serving, Phase::Direct, kMain},
    {Phase::ServingQueued, Phase::QueueFirst, kMain},
    {Phase::QueueFirst, Phase::Direct, kMain},  // its commit went in and the file is marked (or emptied)
    {Phase::Direct, Phase::Emptying, kStore},   // the main thread marked the file, which is left to empty
    {Phase::Emptying, Phase::Direct, kStore},   // the file is empty (or could not be cut, and stays marked)
};

}  // namespace

bool QueueState::allowed(Phase from, Phase to) {
    for (const Move& m : kMoves)
        if (m.from == from && m.to == to) return true;
    return false;
}

bool QueueState::storeMakes(Phase from, Phase to) {
    for (const Move& m : kMoves)
        if (m.from == from && m.to == to) return (m.by & kStore) != 0;
    return false;
}

const char* QueueState::name(Phase phase) {
    switch (phase) {
        case Phase::Direct:
            return "Direct";
        case Phase::QueueFirst:
            return "QueueFirst";
        case Phase::Serving:
            return "Serving";
        case Phase::ServingQueued:
            return "ServingQueued";
        case Phase::HandedBack:
            return "HandedBack";
        case Phase::Emptying:
            return "Emptying";
    }
    return "?";
}

bool QueueState::unmarked(Phase phase) {
    return phase == Phase::QueueFirst || phase == Phase::ServingQueued || phase == Phase::HandedBack;
}

bool QueueState::queued(Phase phase) {
    return phase == Phase::Serving || phase == Phase::ServingQueued || phase == Phase::HandedBack;
}

void QueueState::move(Phase to, const std::unique_lock<std::mutex>& lock) {
    const Phase from = now();
    const bool locked = lock.owns_lock() && lock.mutex() == guard_;
    assert(locked && "the queue's state moves only under its mutex");
    assert(allowed(from, to) && "a move of the queue's state that the store never makes");
    if (!locked || !allowed(from, to))
        logError(std::string("Preferences: the queue moved from ") + name(from) + " to " + name(to) +
                 (locked ? ", which it never should." : " without its lock."));
    phase_.store(to, std::memory_order_release);
}

}  // namespace sky
