// Random players in the real menus and shops: seeded runs of button presses, rewarded videos watched or cut short,
// and level ends with their result screen's steps, checked after every action against what saved progress may do.
#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "core/SaveKeys.h"
#include "menus/MenuSceneTest.h"
#include "platform/data/AssetPath.h"

namespace sky::test {
namespace {

/// Shop prices by owned key ("Kite2", "Reel3"), from the catalog both shops read.
std::map<std::string, int> catalogPrices() {
    std::ifstream in(assetPath("config/catalog.json"));
    const nlohmann::json catalog = nlohmann::json::parse(in);
    std::map<std::string, int> prices;
    for (std::size_t i = 0; i < catalog["kites"].size(); ++i)
        prices[SaveKeys::kiteOwned(static_cast<int>(i) + 1)] = catalog["kites"][i]["price"].get<int>();
    for (std::size_t i = 0; i < catalog["reels"].size(); ++i)
        prices[SaveKeys::reelOwned(static_cast<int>(i) + 1)] = catalog["reels"][i]["price"].get<int>();
    return prices;
}

/// What saved progress looks like between two actions.
struct Snapshot {
    int cash = 0, unlocked = 0, level = 0, kite = 0, reel = 0;
    std::set<std::string> owned;
};

class ProgressPropertyTest : public MenuSceneTest {
protected:
    Snapshot snapshot() {
        Snapshot s;
        s.cash = prefs().getInt(SaveKeys::kTotalEarning);
        s.unlocked = prefs().getInt(SaveKeys::kUnlockedLevel);
        s.level = prefs().getInt(SaveKeys::kLevel);
        s.kite = prefs().getInt(SaveKeys::kKite);
        s.reel = prefs().getInt(SaveKeys::kReel);
        for (const auto& [key, price] : prices_)
            if (prefs().getInt(key) != 0) s.owned.insert(key);
        return s;
    }

    /// Every button a finger could press now.
    std::vector<Button*> pressable() {
        std::vector<Button*> out;
        for (Button* b : engine().findAllActive<Button>())
            if (b->isInteractable() && engine().service<Ui>().pressRefusal(*b).empty()) out.push_back(b);
        return out;
    }

    /// The full-screen ad on show: watched to the end or cut short, then closed once its close button is up.
    void answerAd(std::mt19937& random) {
        ads::AdNetworks& n = net();
        const bool rewarded = n.fullScreenAd()->kind == "rewarded";
        std::string why;
        const bool watch = random() % 3 != 0;
        if (watch && n.watchToEnd(&why) && rewarded) ++videosWatched_;
        stepSeconds(n.settings().rewarded.closeButtonDelay + 0.1);
        n.closeFullScreenAd(&why);
    }

    /// A level played to its end from the main menu's choice, and the result screen's steps on the way out.
    void endLevel(std::mt19937& random, int& payouts) {
        const bool won = random() % 2 == 0;
        SaveKeys::recordLevelEnd(prefs(), won);
        const int before = prefs().getInt(SaveKeys::kTotalEarning);
        payouts += SaveKeys::payout(prefs()) - before;
        if (won) SaveKeys::unlockNext(prefs());
        if (won && random() % 2 == 0) SaveKeys::advance(prefs());
    }

    void act(std::mt19937& random, int& payouts) {
        if (net().fullScreenAd()) return answerAd(random);
        if (scenes().activeScene() == "GamePlay" || random() % 12 == 0) {
            endLevel(random, payouts);
            if (scenes().activeScene() == "GamePlay") {
                ASSERT_TRUE(scenes().open("MainMenu"));
            }
            step();
            return;
        }
        const std::vector<Button*> buttons = pressable();
        if (buttons.empty()) {
            step(static_cast<int>(random() % 20) + 1);
            return;
        }
        Button* b = buttons[random() % buttons.size()];
        engine().service<Ui>().pressButton(*b);
        step(static_cast<int>(random() % 40) + 1);
    }

    void check(const Snapshot& before, const Snapshot& now, int payouts, const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_GE(now.cash, 0);
        EXPECT_GE(now.unlocked, before.unlocked) << "an open level closed again";
        EXPECT_LE(now.unlocked, SaveKeys::kLevelCount);
        EXPECT_GE(now.level, 0);
        EXPECT_LE(now.level, SaveKeys::kLevelCount);
        EXPECT_GE(now.kite, 0);
        EXPECT_LE(now.kite, SaveKeys::kKiteCount);
        EXPECT_GE(now.reel, 0);
        EXPECT_LE(now.reel, SaveKeys::kReelCount);
        if (now.kite > 1) {
            EXPECT_TRUE(now.owned.count(SaveKeys::kiteOwned(now.kite))) << "flying a kite not owned";
        }
        if (now.reel > 1) {
            EXPECT_TRUE(now.owned.count(SaveKeys::reelOwned(now.reel))) << "using a reel not owned";
        }
        int spent = 0;
        for (const std::string& key : before.owned) EXPECT_TRUE(now.owned.count(key)) << key << " was lost";
        for (const std::string& key : now.owned)
            if (!before.owned.count(key)) spent += prices_.at(key);
        // What is left of the change in cash once purchases and payouts are counted can only be videos' rewards.
        const long long videos = static_cast<long long>(now.cash) - before.cash + spent - payouts;
        EXPECT_GE(videos, 0) << "cash went from " << before.cash << " to " << now.cash;
        EXPECT_EQ(videos % SaveKeys::kVideoReward, 0) << "cash went from " << before.cash << " to " << now.cash;
        videosPaid_ += videos / SaveKeys::kVideoReward;
        EXPECT_LE(videosPaid_, videosWatched_) << "a rewarded video paid more than once";
    }

    void play(unsigned seed, int actions) {
        std::mt19937 random(seed);
        openMenu();
        if (seed % 2) prefs().setInt(SaveKeys::kTotalEarning, 1200);  // a player with some savings
        Snapshot before = snapshot();
        for (int i = 0; i < actions && !::testing::Test::HasFailure(); ++i) {
            int payouts = 0;
            act(random, payouts);
            const Snapshot now = snapshot();
            check(before, now, payouts, "seed " + std::to_string(seed) + ", action " + std::to_string(i));
            before = now;
        }
    }

    std::map<std::string, int> prices_ = catalogPrices();
    long long videosWatched_ = 0;
    long long videosPaid_ = 0;
};

// Four players, each a few hundred actions long: the same seed plays the same game.
TEST_F(ProgressPropertyTest, RandomPlayKeepsSavedProgressConsistent) {
    adService();
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        play(seed, 250);
        if (HasFailure()) break;
    }
    EXPECT_GT(videosWatched_, 0) << "no run reached a rewarded video";
}

}  // namespace
}  // namespace sky::test
