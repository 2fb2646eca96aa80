#pragma once
#include <string>
#include <string_view>

namespace sky {

class PreferenceStore;

/// Every key the game keeps its progress under, and the steps that change them. Each step reads, computes and
/// writes on the main thread with nothing in between, and a step that writes two keys commits them together.
namespace SaveKeys {

// ---- the keys, exactly as the store holds them ----
inline constexpr std::string_view kLevel = "Level";                  ///< level being played or last chosen, from 1
inline constexpr std::string_view kUnlockedLevel = "UnlockedLevel";  ///< levels 1 up to this are open
inline constexpr std::string_view kTotalEarning = "TotalEarning";    ///< the player's cash
inline constexpr std::string_view kEarning = "Earning";              ///< reward of the level just finished
inline constexpr std::string_view kGameOver = "GameOver";            ///< outcome of the level just finished (text)
inline constexpr std::string_view kKite = "Kite";                    ///< chosen kite, shop position from 1
inline constexpr std::string_view kReel = "Reel";                    ///< chosen reel, shop position from 1
inline constexpr std::string_view kRateUs = "RateUs";                ///< 1: never ask for a rating again

/// The two texts "GameOver" holds.
inline constexpr std::string_view kLevelComplete = "LevelComplete";
inline constexpr std::string_view kLevelFailed = "LevelFailed";

inline constexpr int kLevelCount = 30;
inline constexpr int kKiteCount = 25;
inline constexpr int kReelCount = 6;
inline constexpr int kWinReward = 500;    ///< "Earning" after a won level
inline constexpr int kVideoReward = 100;  ///< cash for a rewarded video watched to the end

/// "Kite1" to "Kite25": 1 when the kite at that shop position (from 1) is owned. Not the chosen kite "Kite".
std::string kiteOwned(int position);
/// "Reel1" to "Reel6": 1 when the reel at that shop position (from 1) is owned. Not the chosen reel "Reel".
std::string reelOwned(int position);

// ---- the steps that change progress ----

/// Result screen: "TotalEarning" + "Earning" goes to "TotalEarning". Returns the new cash.
int payout(PreferenceStore& prefs);
/// Result screen, after a won level: when "UnlockedLevel" equals "Level", opens the next one. True if it did.
bool unlockNext(PreferenceStore& prefs);
/// Next, on the result screen or in a level: "Level" + 1 while "Level" is below 30. True if it moved.
bool advance(PreferenceStore& prefs);
/// Shops: when "TotalEarning" covers `price`, takes it and sets `ownedKey` (kiteOwned(n) or reelOwned(n)) to 1,
/// both in one commit. A buy the cash does not cover changes nothing. True if bought.
bool buy(PreferenceStore& prefs, std::string_view ownedKey, int price);
/// Shops, once a rewarded video has been watched to the end: "TotalEarning" + 100. Returns the new cash.
int reward(PreferenceStore& prefs);
/// Level selection, each time it is shown: a fresh "UnlockedLevel" of 0 becomes 1; any other value is left as
/// it is. True if it wrote.
bool openFirstLevel(PreferenceStore& prefs);
/// Level manager, when a level ends: "Earning" (500 or 0) and "GameOver" ("LevelComplete" or "LevelFailed"),
/// written together so that the result screen never sees one without the other.
void recordLevelEnd(PreferenceStore& prefs, bool won);

}  // namespace SaveKeys
}  // namespace sky
