#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/prefs/PreferenceStore.h"

namespace sky::test {

/// What step `n` (from 1) of the crash writer writes. Every step sets "Counter" to n, so the file says how far it
/// got; steps of more than one write go in one batch, a single write goes on its own. Texts vary in length up to a few
/// pages, so that commits spill over several pages and the log is checkpointed now and then.
inline std::vector<std::pair<std::string, PreferenceStore::Value>> crashStepWrites(int n) {
    std::vector<std::pair<std::string, PreferenceStore::Value>> w;
    switch (n % 3) {
        case 0:
            break;  // a single write
        case 1:
            w.emplace_back(
                "Text" + std::to_string(n % 7),
                std::string(static_cast<std::size_t>((n * 37) % 9000), char('a' + n % 26)) + std::to_string(n));
            break;
        default:
            w.emplace_back("Kite" + std::to_string(n % 25 + 1), n % 2);
            w.emplace_back("TotalEarning", n * 100);
            break;
    }
    w.emplace_back("Counter", n);
    return w;
}

/// Runs step `n` on a store the way the game writes.
inline void applyCrashStep(PreferenceStore& store, int n) {
    const auto writes = crashStepWrites(n);
    std::optional<PreferenceStore::Batch> together;
    if (writes.size() > 1) together.emplace(store);
    for (const auto& [key, value] : writes) {
        if (const int* i = std::get_if<int>(&value)) {
            store.setInt(key, *i);
        } else {
            store.setString(key, std::get<std::string>(value));
        }
    }
}

}  // namespace sky::test
