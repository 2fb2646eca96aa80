#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/prefs/PrefsTestSupport.h"
#include "platform/prefs/WriteQueue.h"

namespace sky {
namespace {

using Writes = WriteQueue::Writes;

const Writes kFirst = {{"TotalEarning", 1500}, {"Kite3", 1}};
const Writes kSecond = {
    {"GameOver", std::string("LevelComplete")}, {"Odd", std::string("a\0b\xff", 4)}, {"Empty", std::string()}};
const Writes kThird = {{"Min", INT32_MIN}, {"Max", INT32_MAX}, {"TotalEarning", -3}};

TEST(WriteQueueTest, RecordsReadBackWholeInOrderAndAMarkDropsWhatCameBeforeIt) {
    const std::string bytes = WriteQueue::encode(kFirst) + WriteQueue::encode(kSecond);
    const auto c = WriteQueue::parse(bytes);
    EXPECT_EQ(c.problem, "");
    EXPECT_EQ(c.goodBytes, bytes.size());
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_EQ(c.records[0], kFirst);
    EXPECT_EQ(c.records[1], kSecond);

    const std::string marked = bytes + WriteQueue::encodeMark() + WriteQueue::encode(kThird);
    const auto after = WriteQueue::parse(marked);
    EXPECT_EQ(after.problem, "");
    ASSERT_EQ(after.records.size(), 1u);
    EXPECT_EQ(after.records[0], kThird);
    EXPECT_TRUE(WriteQueue::parse(bytes + WriteQueue::encodeMark()).records.empty());
    EXPECT_TRUE(WriteQueue::parse("").records.empty());
}

struct Damage {
    const char* name;
    /// Spoils the bytes of three records; `second` and `third` are where those records start.
    std::function<void(std::string& bytes, std::size_t second, std::size_t third)> spoil;
    std::size_t kept;  ///< whole records read before the damage
    bool damaged;      ///< spoilt (an error), as opposed to cut short by a kill
    const char* says;  ///< a piece of the problem
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class WriteQueueDamageTest : public ::testing::TestWithParam<Damage> {};

// Whatever happened to the file, every record before the damage is read back as written, reading stops at the
// damage, and the problem names the byte where it starts.
TEST_P(WriteQueueDamageTest, KeepsTheWholeRecordsBeforeItAndSaysWhere) {
    const std::size_t second = WriteQueue::encode(kFirst).size();
    const std::size_t third = second + WriteQueue::encode(kSecond).size();
    std::string bytes = WriteQueue::encode(kFirst) + WriteQueue::encode(kSecond) + WriteQueue::encode(kThird);
    const std::size_t end = bytes.size();
    GetParam().spoil(bytes, second, third);

    const auto c = WriteQueue::parse(bytes);
    const std::vector<Writes> all = {kFirst, kSecond, kThird};
    ASSERT_EQ(c.records.size(), GetParam().kept) << c.problem;
    for (std::size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(c.records[i], all[i]);
    EXPECT_EQ(c.damaged, GetParam().damaged);
    EXPECT_NE(c.problem.find(GetParam().says), std::string::npos) << c.problem;
    const std::size_t starts[] = {0, second, third, end};
    EXPECT_EQ(c.goodBytes, starts[GetParam().kept]);
    EXPECT_NE(c.problem.find("byte " + std::to_string(c.goodBytes)), std::string::npos) << c.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WriteQueueDamageTest,
    ::testing::Values(
        Damage{"CutInsideTheLastPayload", [](std::string& b, auto, auto) { b.resize(b.size() - 3); }, 2, false,
               "cut short"},
        Damage{"CutInsideTheLastHeader", [](std::string& b, auto, std::size_t third) { b.resize(third + 7); }, 2, false,
               "cut short"},
        Damage{"CutInsideTheLastMarker", [](std::string& b, auto, std::size_t third) { b.resize(third + 2); }, 2, false,
               "cut short"},
        Damage{"SpoiltLastPayload", [](std::string& b, auto, auto) { b[b.size() - 2] ^= 0x10; }, 2, true, "checksum"},
        Damage{"SpoiltMiddlePayload", [](std::string& b, auto, std::size_t third) { b[third - 1] ^= 0x01; }, 1, true,
               "checksum"},
        Damage{"SpoiltChecksum", [](std::string& b, std::size_t second, auto) { b[second + 9] ^= 0x40; }, 1, true,
               "checksum"},
        Damage{"SpoiltMarker", [](std::string& b, std::size_t second, auto) { b[second] = 'x'; }, 1, true,
               "not the start of a record"},
        Damage{"HugeLength", [](std::string& b, std::size_t second, auto) { b[second + 7] = static_cast<char>(0x7F); },
               1, true, "claims"},
        Damage{"LengthPastTheEnd", [](std::string& b, auto, std::size_t third) { b[third + 5] = 0x10; }, 2, false,
               "cut short"},
        Damage{"ZerosAfterTheEnd", [](std::string& b, auto, auto) { b += std::string(4096, '\0'); }, 3, true,
               "not the start of a record"},
        Damage{"ShortNoiseAfterTheEnd", [](std::string& b, auto, auto) { b += "\x01\x02\x03"; }, 3, true,
               "not the start of a record"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkRace {
    const char* name;
    bool appendFirst;   ///< the main thread appends a record between the room being kept and the mark's own write
    bool markLands;     ///< the mark's own write goes in (false: it failed, as on a full disk)
    bool held;          ///< what markWritten() says: the file holds the mark
    const char* after;  ///< the file once it is done, as records: "1" the first, "m" a mark, "2" the raced record
};

void PrintTo(const MarkRace& r, std::ostream* os) {
    *os << r.name;
}

class WriteQueueMarkTest : public ::testing::TestWithParam<MarkRace> {};

// The store's thread writes its mark outside the lock while the main thread may append behind it. However the two
// land, the file is whole records with no hole in front of any, and the next append follows the last of them.
TEST_P(WriteQueueMarkTest, AReservedMarkNeverLeavesAHoleInFrontOfARecord) {
    const MarkRace& race = GetParam();
    test::TempDir dir;
    WriteQueue q;
    std::string why;
    bool elsewhere = false;
    ASSERT_TRUE(q.open(dir.path() / "queue", why, elsewhere)) << why;
    ASSERT_TRUE(q.append(kFirst, why)) << why;
    const std::uint64_t at = q.reserveMark();
    EXPECT_EQ(at, WriteQueue::encode(kFirst).size());
    if (race.appendFirst) {
        ASSERT_TRUE(q.append(kSecond, why)) << why;
        // A kill now keeps a whole file: the append wrote the mark in front of its record.
        EXPECT_EQ(test::readBytes(q.path()),
                  WriteQueue::encode(kFirst) + WriteQueue::encodeMark() + WriteQueue::encode(kSecond));
    }
    const bool wrote = race.markLands && q.writeMark(at, why);
    EXPECT_EQ(q.markWritten(wrote, why), race.held);
    EXPECT_FALSE(q.markPending());
    std::string want;
    for (const char* c = race.after; *c; ++c)
        want += *c == '1'   ? WriteQueue::encode(kFirst)
                : *c == '2' ? WriteQueue::encode(kSecond)
                            : WriteQueue::encodeMark();
    EXPECT_EQ(test::readBytes(q.path()), want);
    EXPECT_EQ(q.size(), want.size());
    ASSERT_TRUE(q.append(kThird, why)) << why;
    EXPECT_EQ(test::readBytes(q.path()), want + WriteQueue::encode(kThird));
    EXPECT_EQ(WriteQueue::parse(want + WriteQueue::encode(kThird)).problem, "");
}

INSTANTIATE_TEST_SUITE_P(Races, WriteQueueMarkTest,
                         ::testing::Values(MarkRace{"MarkAlone", false, true, true, "1m"},
                                           MarkRace{"AppendBeforeTheMarkLands", true, true, true, "1m2"},
                                           MarkRace{"MarkFailsWithNothingAfterIt", false, false, false, "1"},
                                           MarkRace{"MarkFailsAfterAnAppendWroteIt", true, false, true, "1m2"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sky
