#include "platform/prefs/QueueState.h"

#include <cassert>
#include <string>

#include "platform/engine/Log.h"

namespace sky {

namespace {

using Phase = QueueState::Phase;

struct Move {
    Phase from, to;
};

/// Every move the store makes, and who makes it and why.
constexpr Move kMoves[] = {
    {Phase::Direct, Phase::Serving},            // main: the log wants copying back
    {Phase::QueueFirst, Phase::ServingQueued},  // main: the same, while the file holds records after its mark
    // main: a write was appended; or the store's thread: the mark it kept room for could not be written
    {Phase::Serving, Phase::ServingQueued},
    {Phase::ServingQueued, Phase::Serving},     // store's thread: it committed what was queued and marked the file
    {Phase::ServingQueued, Phase::HandedBack},  // store's thread: the game kept writing through its commits
    {Phase::Serving, Phase::Emptying},          // store's thread: nothing queued, and the mark is on disk
    {Phase::HandedBack, Phase::QueueFirst},     // main: it takes what is queued with its next write
    // main: it takes committing back (the store's thread found the file damaged, or the store closes)
    {Phase::Serving, Phase::Direct},
    {Phase::ServingQueued, Phase::QueueFirst},
    {Phase::QueueFirst, Phase::Direct},  // main: its commit went in and the file is marked (or emptied)
    {Phase::Direct, Phase::Emptying},    // store's thread: the main thread marked the file, which is left to empty
    {Phase::Emptying, Phase::Direct},    // store's thread: the file is empty (or could not be cut, and stays marked)
};

}  // namespace

bool QueueState::allowed(Phase from, Phase to) {
    for (const Move& m : kMoves)
        if (m.from == from && m.to == to) return true;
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
