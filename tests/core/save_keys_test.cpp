/*
 * Pins the rules for saved progress: the key texts, and the steps that open levels, move to the
 * next one, pay out winnings and sell items. Each test that runs a step stores the keys it reads,
 * calls it, then checks its result through the stored keys and mostly the return value too.
 * recordLevelEnd() stores what the level earned and payout() adds that amount to the total, so the
 * two belong in that order. Only the last test opens the store on a folder; the others never call
 * open().
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/SaveKeys.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/PrefsTestSupport.h"

namespace sky {
namespace {

namespace keys = SaveKeys;

// The expected texts are written out because progress saved under one text would no longer be
// found if its constant changed. LevelComplete and LevelFailed are not keys but the values stored
// under GameOver.
TEST(SaveKeysTest, KeysAreTheExactTextsOfSavedProgress) {
    EXPECT_EQ(keys::kLevel, "Level");
    EXPECT_EQ(keys::kUnlockedLevel, "UnlockedLevel");
    EXPECT_EQ(keys::kTotalEarning, "TotalEarning");
    EXPECT_EQ(keys::kEarning, "Earning");
    EXPECT_EQ(keys::kGameOver, "GameOver");
    EXPECT_EQ(keys::kKite, "Kite");
    EXPECT_EQ(keys::kReel, "Reel");
    EXPECT_EQ(keys::kRateUs, "RateUs");
    EXPECT_EQ(keys::kLevelComplete, "LevelComplete");
    EXPECT_EQ(keys::kLevelFailed, "LevelFailed");
    // Ownership keys: decimal, no leading zeros, and never the same key as the choice.
    EXPECT_EQ(keys::kiteOwned(1), "Kite1");
    EXPECT_EQ(keys::kiteOwned(7), "Kite7");
    EXPECT_EQ(keys::kiteOwned(25), "Kite25");
    EXPECT_EQ(keys::reelOwned(1), "Reel1");
    EXPECT_EQ(keys::reelOwned(6), "Reel6");
}

TEST(SaveKeysTest, AFreshInstallReadsZeroEverywhereAndChoosingKiteOneOwnsNothing) {
    PreferenceStore prefs;
    std::vector<std::string> ints = {"Level", "UnlockedLevel", "TotalEarning", "Earning", "Kite", "Reel", "RateUs"};
    // Items are numbered from 1 up to and including the count, so both loops run to <= the count.
    for (int i = 1; i <= keys::kKiteCount; ++i) ints.push_back(keys::kiteOwned(i));
    for (int i = 1; i <= keys::kReelCount; ++i) ints.push_back(keys::reelOwned(i));
    for (const std::string& k : ints) EXPECT_EQ(prefs.getInt(k), 0) << k;
    EXPECT_EQ(prefs.getString(keys::kGameOver), "");

    prefs.setInt(keys::kKite, 1);
    EXPECT_EQ(prefs.getInt(keys::kiteOwned(1)), 0);
    // One entry shows two things: the many reads above created no keys, and choosing a kite wrote
    // nothing beside "Kite".
    EXPECT_EQ(prefs.all().size(), 1u);
}

TEST(SaveKeysTest, TheFirstShowingOfTheLevelSelectionOpensLevelOneAndLaterOnesLeaveItAlone) {
    PreferenceStore prefs;
    EXPECT_TRUE(keys::openFirstLevel(prefs));
    EXPECT_EQ(prefs.getInt(keys::kUnlockedLevel), 1);
    EXPECT_FALSE(keys::openFirstLevel(prefs));
    EXPECT_EQ(prefs.getInt(keys::kUnlockedLevel), 1);
    // A player who has already reached level 12 must not be put back to 1; only an UnlockedLevel
    // of 0 counts as a first showing here.
    prefs.setInt(keys::kUnlockedLevel, 12);
    EXPECT_FALSE(keys::openFirstLevel(prefs));
    EXPECT_EQ(prefs.getInt(keys::kUnlockedLevel), 12);
}

// The first two fields are stored before the call; expected is the UnlockedLevel afterwards and
// opened is what unlockNext() returns.
struct UnlockCase {
    int unlocked, level, expected;
    bool opened;
};

TEST(SaveKeysTest, WinningTheHighestOpenLevelOpensTheNextAndNothingElseDoes) {
    const UnlockCase cases[] = {
        {5, 5, 6, true},      // the highest open level
        {5, 3, 5, false},     // replaying an earlier level
        {30, 30, 31, true},   // the last level: 31 means every level is open
        {40, 30, 40, false},  // raised past 30 by the unlock button
    };
    for (const UnlockCase& c : cases) {
        PreferenceStore prefs;
        prefs.setInt(keys::kUnlockedLevel, c.unlocked);
        prefs.setInt(keys::kLevel, c.level);
        EXPECT_EQ(keys::unlockNext(prefs), c.opened) << c.unlocked << "/" << c.level;
        EXPECT_EQ(prefs.getInt(keys::kUnlockedLevel), c.expected) << c.unlocked << "/" << c.level;
        // Unlocking must leave the level being played as it is; moving on to the next one is the
        // work of advance().
        EXPECT_EQ(prefs.getInt(keys::kLevel), c.level);
    }
}

TEST(SaveKeysTest, NextMovesTheLevelOnlyWhileItIsBelowThirty) {
    // Each pair is the level before and after: 29 still moves to 30, but 30 and 31 stay put and
    // advance() returns false. UnlockedLevel, by contrast, may reach 31.
    const int cases[][2] = {{0, 1}, {1, 2}, {29, 30}, {30, 30}, {31, 31}};
    for (const auto& [before, after] : cases) {
        PreferenceStore prefs;
        prefs.setInt(keys::kLevel, before);
        EXPECT_EQ(keys::advance(prefs), before < 30) << before;
        EXPECT_EQ(prefs.getInt(keys::kLevel), after) << before;
    }
}

TEST(SaveKeysTest, AWonLevelPaysFiveHundredAndALostOneLeavesCashAndUnlockAlone) {
    PreferenceStore prefs;
    prefs.setInt(keys::kTotalEarning, 250);
    prefs.setInt(keys::kLevel, 4);
    prefs.setInt(keys::kUnlockedLevel, 4);

    // The loss goes first, on the starting cash: it stores an Earning of 0, so payout() adds
    // nothing and returns 250. The win below stores 500 and brings the total to 250 + 500 = 750.
    keys::recordLevelEnd(prefs, false);
    EXPECT_EQ(prefs.getInt(keys::kEarning), 0);
    EXPECT_EQ(prefs.getString(keys::kGameOver), "LevelFailed");
    EXPECT_EQ(keys::payout(prefs), 250);
    EXPECT_EQ(prefs.getInt(keys::kTotalEarning), 250);
    EXPECT_EQ(prefs.getInt(keys::kUnlockedLevel), 4);

    keys::recordLevelEnd(prefs, true);
    EXPECT_EQ(prefs.getInt(keys::kEarning), 500);
    EXPECT_EQ(prefs.getString(keys::kGameOver), "LevelComplete");
    EXPECT_EQ(keys::payout(prefs), 750);
    EXPECT_EQ(prefs.getInt(keys::kTotalEarning), 750);
}

TEST(SaveKeysTest, CashStopsAtTheLargestStorableAmountInsteadOfTurningNegative) {
    PreferenceStore prefs;
    // A reward is 100, so INT_MAX - 50 would pass the limit by 50. Signed overflow is undefined in
    // C++, so the sum has to be limited before it is stored.
    prefs.setInt(keys::kTotalEarning, INT_MAX - 50);
    EXPECT_EQ(keys::reward(prefs), INT_MAX);
    // Paying out onto a total that is already full must leave it there as well.
    prefs.setInt(keys::kEarning, 500);
    EXPECT_EQ(keys::payout(prefs), INT_MAX);
    EXPECT_EQ(prefs.getInt(keys::kTotalEarning), INT_MAX);

    prefs.setInt(keys::kTotalEarning, 0);
    EXPECT_EQ(keys::reward(prefs), 100);
    EXPECT_EQ(keys::reward(prefs), 200);
}

// Cash and price go in; bought is the return value of buy() and cashAfter the total it leaves.
struct BuyCase {
    int cash, price;
    bool bought;
    int cashAfter;
};

TEST(SaveKeysTest, ABuyTakesThePriceAndOwnsTheItemOnlyWhenTheCashCoversIt) {
    const BuyCase cases[] = {
        {1000, 400, true, 600}, {400, 400, true, 0},                   // exactly enough
        {399, 400, false, 399}, {0, 1, false, 0},    {0, 0, true, 0},  // a free item
    };
    for (const BuyCase& c : cases) {
        PreferenceStore prefs;
        prefs.setInt(keys::kTotalEarning, c.cash);
        // Reel 2 is chosen while reel 3 is bought, so a buy that also changed the choice would
        // show.
        prefs.setInt(keys::kReel, 2);
        const auto before = prefs.all();
        EXPECT_EQ(keys::buy(prefs, keys::reelOwned(3), c.price), c.bought) << c.cash << " for " << c.price;
        EXPECT_EQ(prefs.getInt(keys::kTotalEarning), c.cashAfter);
        EXPECT_EQ(prefs.getInt(keys::reelOwned(3)), c.bought ? 1 : 0);
        EXPECT_EQ(prefs.getInt(keys::kReel), 2);  // buying is not choosing
        // Reading a missing key gives 0, so the check on reelOwned(3) cannot tell an absent key
        // from a stored 0. Comparing the whole store can.
        if (!c.bought) {
            EXPECT_EQ(prefs.all(), before) << "a refused buy changes no key";
        }
    }
}

TEST(SaveKeysTest, StepsThatWriteTwoKeysAreOnDiskTogetherWhenTheyReturn) {
    test::TempDir dir;
    PreferenceStore prefs;
    ASSERT_TRUE(prefs.open(dir.path()));
    prefs.setInt(keys::kTotalEarning, 900);
    keys::buy(prefs, keys::kiteOwned(12), 700);
    keys::recordLevelEnd(prefs, true);

    // The file is read separately while the store is still open, with no closing or saving call in
    // between, so the rows must have been written by the time each step returned.
    test::RawDb disk(dir.path() / PreferenceStore::kFileName);
    // The buy leaves 900 - 700 = 200. The 500 stays in Earning because payout() is not called
    // here. Sorting by key fixes the row order, and the numbers are compared as text.
    EXPECT_EQ(disk.query("SELECT key, value FROM prefs ORDER BY key"),
              (std::vector<std::vector<std::string>>{
                  {"Earning", "500"}, {"GameOver", "LevelComplete"}, {"Kite12", "1"}, {"TotalEarning", "200"}}));
}

}  // namespace
}  // namespace sky
