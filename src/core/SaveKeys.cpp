/*
 * Reads and changes the player's stored progress through a PreferenceStore that the caller passes
 * in; nothing is cached here. A level's end is recorded first, then payout adds its reward to the
 * cash and unlockNext and advance move the level numbers.
 */
#include "core/SaveKeys.h"

#include <cstdint>
#include <limits>

#include "platform/prefs/PreferenceStore.h"

namespace sky::SaveKeys {

namespace {
/// Cash and level counts stop at the largest number the store holds instead of wrapping round to negative.
int addClamped(int a, std::int64_t b) {
    // The sum is taken in 64 bits, where two int-sized values cannot overflow.
    const std::int64_t sum = a + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}
}  // namespace

std::string kiteOwned(int position) {
    return std::string(kKite) + std::to_string(position);
}
std::string reelOwned(int position) {
    return std::string(kReel) + std::to_string(position);
}

int payout(PreferenceStore& prefs) {
    // "Earning" is not cleared, so a second call would add it again: call this once per finished
    // level.
    const int cash = addClamped(prefs.getInt(kTotalEarning), prefs.getInt(kEarning));
    prefs.setInt(kTotalEarning, cash);
    return cash;
}

bool unlockNext(PreferenceStore& prefs) {
    const int unlocked = prefs.getInt(kUnlockedLevel);
    // Replaying an older level opens nothing: with 5 unlocked, winning level 5 stores 6, but
    // winning level 3 changes nothing.
    if (unlocked != prefs.getInt(kLevel)) return false;
    prefs.setInt(kUnlockedLevel, addClamped(unlocked, 1));
    return true;
}

bool advance(PreferenceStore& prefs) {
    const int level = prefs.getInt(kLevel);
    if (level >= kLevelCount) return false;
    prefs.setInt(kLevel, level + 1);
    return true;
}

bool buy(PreferenceStore& prefs, std::string_view ownedKey, int price) {
    const int cash = prefs.getInt(kTotalEarning);
    if (cash < price) return false;
    PreferenceStore::Batch together(prefs);
    // The price is widened before it is negated, since negating the smallest int would overflow.
    // Cash 700 and price 500 leave 200.
    prefs.setInt(kTotalEarning, addClamped(cash, -std::int64_t{price}));
    prefs.setInt(ownedKey, 1);
    return true;
}

int reward(PreferenceStore& prefs) {
    const int cash = addClamped(prefs.getInt(kTotalEarning), kVideoReward);
    prefs.setInt(kTotalEarning, cash);
    return cash;
}

bool openFirstLevel(PreferenceStore& prefs) {
    if (prefs.getInt(kUnlockedLevel) != 0) return false;
    prefs.setInt(kUnlockedLevel, 1);
    return true;
}

void recordLevelEnd(PreferenceStore& prefs, bool won) {
    PreferenceStore::Batch together(prefs);
    // A loss writes 0 over the previous reward, so the payout that follows adds nothing.
    prefs.setInt(kEarning, won ? kWinReward : 0);
    prefs.setString(kGameOver, won ? kLevelComplete : kLevelFailed);
}

}  // namespace sky::SaveKeys
