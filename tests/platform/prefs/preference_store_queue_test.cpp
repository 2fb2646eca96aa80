// The queue file beside the store: what a stopped game left in it is laid over the saved progress at the next
// start, a damaged one keeps what can be read and says where the damage is, and a long run of writes that goes
// through it loses nothing.
#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "platform/prefs/WriteQueue.h"

namespace sky {
namespace {

namespace fs = std::filesystem;
using test::loggedLine;
using test::RawDb;
using test::TempDir;

class PreferenceQueueTest : public test::PrefsTest {
protected:
    fs::path queue() const { return file().string() + WriteQueue::kSuffix; }
    /// Saved progress as a cleanly closed game leaves it.
    void saveProgress() {
        PreferenceStore s;
        ASSERT_TRUE(s.open(dir_.path()));
        s.setInt("TotalEarning", 12000);
        s.setInt("UnlockedLevel", 15);
        s.setString("GameOver", "LevelFailed");
    }
};

TEST_F(PreferenceQueueTest, AQueueLeftByAKilledGameIsLaidOverTheFileAndItsCutShortTailDropped) {
    saveProgress();
    EXPECT_FALSE(fs::exists(queue())) << "a cleanly closed store leaves no queue";
    const std::string whole = WriteQueue::encode({{"TotalEarning", 11600}, {"Kite4", 1}}) +
                              WriteQueue::encode({{"GameOver", std::string("LevelComplete")}});
    const std::string cut = WriteQueue::encode({{"TotalEarning", 1}}).substr(0, 9);
    test::writeBytes(queue(), whole + cut);

    PreferenceStore s;
    ASSERT_TRUE(s.open(dir_.path()));
    EXPECT_TRUE(s.saved());
    EXPECT_EQ(s.getInt("TotalEarning"), 11600);
    EXPECT_EQ(s.getInt("Kite4"), 1);
    EXPECT_EQ(s.getString("GameOver"), "LevelComplete");
    EXPECT_EQ(s.getInt("UnlockedLevel"), 15);
    // A cut-short record was never reported saved: an info line, not an error, says where it was.
    EXPECT_TRUE(loggedLine(0, false, {queue().string(), "byte " + std::to_string(whole.size()), "cut short"}));
    EXPECT_TRUE(loggedLine(0, false, {"3 write(s)", queue().string()}));
    for (const auto& line : Log::get().since(0)) EXPECT_FALSE(line.error) << line.text;
    // The file has them now, and the queue is empty, so a later start does not lay them on again.
    RawDb other(file());
    EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key = 'TotalEarning'"), "11600");
    EXPECT_EQ(fs::file_size(queue()), 0u);
    s.setInt("TotalEarning", 11700);
    s.close();
    EXPECT_FALSE(fs::exists(queue()));
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("TotalEarning"), 11700);
}

TEST_F(PreferenceQueueTest, ADamagedQueueKeepsTheRecordsBeforeTheDamageNamesItsByteAndKeepsACopy) {
    saveProgress();
    const std::string first = WriteQueue::encode({{"TotalEarning", 12500}});
    std::string bytes = first + WriteQueue::encode({{"UnlockedLevel", 16}}) + WriteQueue::encode({{"Kite9", 1}});
    bytes[first.size() + WriteQueue::kHeaderBytes + 3] ^= 0x20;  // inside the second record
    test::writeBytes(queue(), bytes);

    PreferenceStore s;
    ASSERT_TRUE(s.open(dir_.path()));
    EXPECT_EQ(s.getInt("TotalEarning"), 12500);
    EXPECT_EQ(s.getInt("UnlockedLevel"), 15);  // the damaged record and the one after it are dropped
    EXPECT_EQ(s.getInt("Kite9"), 0);
    EXPECT_TRUE(loggedLine(0, true, {queue().string(), "damaged", "byte " + std::to_string(first.size()), "checksum"}));
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(dir_.path()))
        if (e.path().filename().string().starts_with("prefs.sqlite-queue.unreadable-")) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::readBytes(copies[0]), bytes);
    s.setInt("Kite2", 1);  // the game goes on saving
    EXPECT_TRUE(s.saved());
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("TotalEarning"), 12500);
    EXPECT_EQ(again.getInt("Kite2"), 1);
}

// The file is locked by another program when the game starts, so the game starts from nothing and its changes
// are dropped once the file can be read. The queue's writes were made on the saved progress, so they stay.
TEST_F(PreferenceQueueTest, QueuedWritesOutliveAStartWhereTheFileCouldNotBeRead) {
    saveProgress();
    test::writeBytes(queue(), WriteQueue::encode({{"TotalEarning", 12500}}));
    PreferenceStore s;
    {
        RawDb other(file());
        other.query("PRAGMA locking_mode=EXCLUSIVE");
        other.query("BEGIN EXCLUSIVE");
        EXPECT_FALSE(s.open(dir_.path()));
        s.setInt("TotalEarning", s.getInt("TotalEarning") + 500);  // worked out from nothing
        other.query("ROLLBACK");
    }
    s.setInt("Level", 2);  // dropped as well: it was made before the saved progress could be read
    EXPECT_TRUE(s.saved());
    EXPECT_EQ(s.getInt("TotalEarning"), 12500);
    EXPECT_EQ(s.getInt("UnlockedLevel"), 15);
    s.setInt("Level", 3);
    s.close();
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("TotalEarning"), 12500);
    EXPECT_EQ(again.getInt("Level"), 3);
}

TEST_F(PreferenceQueueTest, ASecondStoreOnTheSameFolderSavesWithoutTheQueueAndLeavesItAlone) {
    PreferenceStore first;
    ASSERT_TRUE(first.open(dir_.path()));
    ASSERT_TRUE(fs::exists(queue()));
    PreferenceStore second;
    ASSERT_TRUE(second.open(dir_.path()));
    EXPECT_TRUE(loggedLine(0, false, {queue().string(), "another copy of the game holds it"}));
    second.setInt("Level", 4);
    EXPECT_TRUE(second.saved());
    second.close();
    EXPECT_TRUE(fs::exists(queue())) << "the queue belongs to the first store";
    first.setInt("Kite2", 1);
    EXPECT_TRUE(first.saved());
    first.close();
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("Level"), 4);
    EXPECT_EQ(again.getInt("Kite2"), 1);
}

// Enough writes for the log to be copied back and started over several times, so that many of them go through
// the queue while the store's thread does it. Every one is readable at once and in the file after closing, and
// the log stays short (it would grow past 30 MB if it were never started over).
TEST_F(PreferenceQueueTest, ALongRunOfWritesLosesNoneAndTheLogStaysShort) {
    constexpr int kWrites = 6000;
    const std::string text(1500, 't');
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(dir_.path()));
        for (int i = 1; i <= kWrites; ++i) {
            {
                PreferenceStore::Batch together(s);
                s.setInt("Counter", i);
                s.setString("Text" + std::to_string(i % 50), text + std::to_string(i));
            }
            ASSERT_TRUE(s.saved()) << i;
            ASSERT_EQ(s.getInt("Counter"), i);
        }
        EXPECT_TRUE(s.saved());
        EXPECT_LT(fs::file_size(file().string() + "-wal"), 12u << 20);
        for (const auto& line : Log::get().since(0)) EXPECT_FALSE(line.error) << line.text;
    }
    EXPECT_FALSE(fs::exists(queue()));
    RawDb other(file());
    EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key = 'Counter'"), std::to_string(kWrites));
    for (int k = 0; k < 50; ++k) {
        const int last = kWrites - ((kWrites - k) % 50);
        EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key = 'Text" + std::to_string(k) + "'"),
                  text + std::to_string(last))
            << k;
    }
}

}  // namespace
}  // namespace sky
