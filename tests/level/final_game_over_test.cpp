/*
 * Plays levels to their end and checks the result screen: what it pays, unlocks and shows, what
 * its rating buttons do, and how its ways out behave when an interstitial is ready. The tests
 * store progress, start a level in the cut-down scene, have it won or lost, and then read
 * preferences, texts and which objects are shown. The result appears only after a wait, so frames
 * must be stepped past that wait before anything is checked.
 */
#include <gtest/gtest.h>

#include "ads/AdsPluginScript.h"
#include "level/FinalGameOver.h"
#include "level/LevelFixture.h"
#include "platform/ads/AdNetworks.h"
#include "platform/device/Device.h"
#include "platform/ui/Text.h"

namespace sky {
namespace {

class ResultScreenTest : public test::LevelTest {
protected:
    // The path must name an object that carries a Text component.
    std::string textOf(std::string_view path) { return at(path).getComponent<Text>()->text; }
    // Counterpart of the fixture's win(). LevelFailed() only begins the wait for the failure
    // panel, so two seconds and one further frame pass before the result is read.
    void lose() {
        lm().objectiveOkButton();
        lm().LevelFailed();
        stepSeconds(2);
        step();
    }
};

// The won and lost results as a player meets them, saved progress before and after.
TEST_F(ResultScreenTest, PaysUnlocksAndAsksForARatingOnlyAsItShould) {
    // Level, unlocked, cash and rateUs are stored before the level starts, and the After fields
    // are the same keys once the result is up. The last two say whether the rating request and the
    // Next button are shown.
    struct Case {
        const char* what;
        int level, unlocked, cash, rateUs;
        bool win;
        int cashAfter, unlockedAfter, rateUsAfter;
        bool rating, next;
    };
    // Replaying level 2 with 5 open pays 1000 + 500 = 1500 but opens nothing. The rating request
    // appears only for the win on level 3 with RateUs at 0, which also sets it to 1; wins on
    // levels 1 and 2 do not ask. Winning level 30 stores 31, yet Next stays hidden because there
    // is no level after it.
    const Case cases[] = {
        {"fresh install, level 1 won", 1, 0, 0, 0, true, 500, 2, 0, false, true},
        {"level 5 lost", 5, 5, 300, 0, false, 300, 5, 0, false, false},
        {"level 2 replayed below the highest", 2, 5, 1000, 0, true, 1500, 5, 0, false, true},
        {"level 3 won, never asked", 3, 3, 0, 0, true, 500, 4, 1, true, true},
        {"level 6 won, asked before", 6, 6, 0, 1, true, 500, 7, 1, false, true},
        {"level 3 lost, never asked", 3, 3, 0, 0, false, 0, 3, 0, false, false},
        {"level 30 won", 30, 30, 0, 1, true, 500, 31, 1, false, false},
    };
    for (const Case& c : cases) {
        // The cases share one engine and its preferences, so each case writes all four keys again
        // before its level starts. Otherwise the cash and RateUs left by the case before would
        // carry over.
        prefs().setInt("TotalEarning", c.cash);
        prefs().setInt("RateUs", c.rateUs);
        start({{"Level", c.level}, {"UnlockedLevel", c.unlocked}});
        if (c.win)
            win();
        else
            lose();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(prefs().getInt("TotalEarning"), c.cashAfter);
        EXPECT_EQ(prefs().getInt("UnlockedLevel"), c.unlockedAfter);
        EXPECT_EQ(prefs().getInt("RateUs"), c.rateUsAfter);
        EXPECT_EQ(shown("Canvas/GameOverScript/RateUs"), c.rating);
        EXPECT_EQ(shown("Canvas/GameOverScript/Next"), c.next);
        EXPECT_TRUE(shown("Canvas/GameOverScript/EarningBar"));
        EXPECT_EQ(shown("Canvas/GameOverScript/Failed"), !c.win);
        EXPECT_EQ(shown("Canvas/GameOverScript/ScoreBar"), c.win);
        EXPECT_EQ(shown("Canvas/GameOverScript/KitesBar"), c.win);
        EXPECT_EQ(timeScale(), 0);
        if (c.win) {
            EXPECT_EQ(textOf("Canvas/GameOverScript/EarningBar/Value"), " $ 500");
            EXPECT_EQ(textOf("Canvas/GameOverScript/ScoreBar/Value"), "1200");
            // Levels count from 1 and the list from 0: the rivals of level 3 are in levels[2].
            EXPECT_EQ(textOf("Canvas/GameOverScript/KitesBar/Value"),
                      std::to_string(lm().levels[static_cast<std::size_t>(c.level - 1)].kites.size()));
        } else {
            EXPECT_EQ(textOf("Canvas/GameOverScript/EarningBar/Value"), "0") << "a loss leaves the row's own text";
        }
        // The screen stays up for 30 more frames; a payment repeated on each of them would raise
        // the cash by 500 every time.
        step(30);
        EXPECT_EQ(prefs().getInt("TotalEarning"), c.cashAfter) << "paid once";
    }
}

// The rating buttons: later only closes; now opens the game's store page and never asks again.
TEST_F(ResultScreenTest, RatingButtonsCloseTheRequestAndNowOpensTheStorePage) {
    startLevel(3);
    win();
    ASSERT_TRUE(shown("Canvas/GameOverScript/RateUs"));
    result()->Rateuslater();
    EXPECT_FALSE(shown("Canvas/GameOverScript/RateUs"));
    EXPECT_TRUE(engine().service<Device>().openedUrls().empty());
    // The request is brought back by hand, since the first button closed it. RateUs goes back to 0
    // because showing the request had already set it to 1; the 1 read below must then come from
    // Rateusnow().
    at("Canvas/GameOverScript/RateUs").setActive(true);
    prefs().setInt("RateUs", 0);
    result()->Rateusnow();
    EXPECT_FALSE(shown("Canvas/GameOverScript/RateUs"));
    EXPECT_EQ(prefs().getInt("RateUs"), 1);
    // Asserting the count first ends the test before the first entry of an empty list could be
    // read.
    ASSERT_EQ(engine().service<Device>().openedUrls().size(), 1u);
    EXPECT_TRUE(engine().service<Device>().openedUrls()[0].starts_with("https://"));
}

// Each way out of the result screen shows a ready interstitial with the loading overlay: the ad covers
// the load, and the level behind it does not run while it shows, whatever scale the button set.
TEST_F(ResultScreenTest, EveryWayOutShowsAnInterstitialFirst) {
    for (const char* op : {"Restart", "mainMenu", "Next"}) {
        // Every way out starts on a new engine, because the previous pass ends with an ad on
        // screen and the level being left.
        engine_.reset();
        SetUp();
        auto& net = engine().service<ads::AdNetworks>();
        ASSERT_FALSE(net.set("all", "preset", "instant"));
        SceneObject& service = engine().createObject("AdsService");
        // startLevel() opens a scene, and the ads object with its loaded interstitial has to
        // outlast that.
        service.setSurvivesSceneLoads(true);
        auto& ads = service.addComponent<AdsPluginScript>();
        stepSeconds(1.1);
        ads.RequestInterstitial();
        step(3);
        ASSERT_TRUE(ads.isinterstitailaAvailable()) << op;
        startLevel(4);  // no rivals: won on its first frame
        // The win's result waits one real second, so 1.1 seconds is enough to bring it up.
        stepSeconds(1.1);
        ASSERT_TRUE(result());
        auto& overlay = at("Canvas/Loading");
        const std::string name = op;
        if (name == "Restart") result()->Restart();
        if (name == "mainMenu") result()->mainMenu();
        if (name == "Next") result()->Next();
        EXPECT_TRUE(net.fullScreenAd().has_value()) << op;
        EXPECT_TRUE(overlay.shown()) << op;
        // The result screen had set the scale to 0, so this 1 comes from the button. The effective
        // scale is still 0: the ad holds the game without overwriting timeScale.
        EXPECT_EQ(timeScale(), 1) << op;
        EXPECT_EQ(engine().time().effectiveScale(), 0) << op << ": nothing runs under the ad";
    }
}

}  // namespace
}  // namespace sky
