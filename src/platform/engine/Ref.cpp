/*
 * Hands out slots for live objects and takes them back for reuse, the last freed first. The
 * generation tells successive users of a slot apart: after {1, 1} is removed, the next add()
 * returns {1, 2}.
 */
#include "platform/engine/Ref.h"

namespace sky {

std::vector<RefTable::Slot>& RefTable::slots() {
    static std::vector<Slot> s(1);  // slot 0 is never handed out
    return s;
}

std::vector<std::uint32_t>& RefTable::freeSlots() {
    static std::vector<std::uint32_t> f;
    return f;
}

RefTable::Handle RefTable::add(Object* target) {
    auto& s = slots();
    auto& f = freeSlots();
    std::uint32_t index;
    if (!f.empty()) {
        index = f.back();
        f.pop_back();
    } else {
        index = static_cast<std::uint32_t>(s.size());
        s.push_back({});
    }
    s[index].target = target;
    return {index, s[index].generation};
}

void RefTable::remove(Handle h) {
    auto& s = slots();
    // A stale handle stops here, so a slot is not put on the free list twice.
    if (h.generation == 0 || h.slot >= s.size() || s[h.slot].generation != h.generation) return;
    s[h.slot].target = nullptr;
    // Skips 0 on wrap-around, as that value marks an empty handle.
    if (++s[h.slot].generation == 0) s[h.slot].generation = 1;
    freeSlots().push_back(h.slot);
}

}  // namespace sky
