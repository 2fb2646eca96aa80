#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/PrefsTestSupport.h"

namespace sky {
namespace {

namespace fs = std::filesystem;
using test::RawDb;
using test::TempDir;

/// True when one error line since `from` holds every one of these pieces.
bool loggedError(std::size_t from, std::initializer_list<std::string> pieces) {
    return test::loggedLine(from, true, pieces);
}

std::vector<fs::path> movedAside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("prefs.sqlite.unreadable-")) out.push_back(e.path());
    return out;
}

class PreferenceStoreTest : public test::PrefsTest {};

TEST_F(PreferenceStoreTest, NeverWrittenKeysReadZeroAndEmptyInMemoryAndOnAFreshFile) {
    PreferenceStore memory;
    PreferenceStore onFile;
    ASSERT_TRUE(onFile.open(dir_.path()));
    for (PreferenceStore* s : {&memory, &onFile}) {
        EXPECT_EQ(s->getInt("Level"), 0);
        EXPECT_EQ(s->getString("GameOver"), "");
        EXPECT_TRUE(s->all().empty());
    }
    EXPECT_TRUE(memory.filePath().empty());
    EXPECT_EQ(onFile.filePath(), file());
    EXPECT_TRUE(fs::exists(file()));
}

TEST_F(PreferenceStoreTest, IntsAndStringsSideBySideSurviveReopen) {
    const std::string awkwardKey = "Kite'); DROP TABLE prefs;--";
    const std::string binaryText("a\0b\xff\"", 5);
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(dir_.path()));
        s.setInt("TotalEarning", 1500);
        s.setInt("Min", INT_MIN);
        s.setInt("Max", INT_MAX);
        s.setString("GameOver", "LevelComplete");
        s.setString("Empty", "");
        s.setString("Odd", binaryText);
        s.setInt(awkwardKey, 7);
        s.setInt("level", 3);  // keys are case-sensitive: not "Level"
        s.setString("Switch", "text first");
        s.setInt("Switch", 9);  // a later write of the other kind replaces the value
        s.setInt("TotalEarning", 1400);
        EXPECT_EQ(s.getInt("TotalEarning"), 1400);
        EXPECT_TRUE(s.saved());
    }
    PreferenceStore s;
    ASSERT_TRUE(s.open(dir_.path()));
    EXPECT_EQ(s.getInt("TotalEarning"), 1400);
    EXPECT_EQ(s.getInt("Min"), INT_MIN);
    EXPECT_EQ(s.getInt("Max"), INT_MAX);
    EXPECT_EQ(s.getString("GameOver"), "LevelComplete");
    EXPECT_EQ(s.getInt("GameOver"), 0);  // a string read as an integer
    EXPECT_EQ(s.getString("TotalEarning"), "");
    EXPECT_EQ(s.getString("Odd"), binaryText);
    EXPECT_EQ(s.getInt(awkwardKey), 7);
    EXPECT_EQ(s.getInt("Level"), 0);
    EXPECT_EQ(s.getInt("level"), 3);
    EXPECT_EQ(s.getInt("Switch"), 9);
    EXPECT_EQ(s.getString("Switch"), "");
    EXPECT_EQ(s.all().size(), 9u);
    EXPECT_EQ(s.all().front().first, "Empty");  // key order
}

TEST_F(PreferenceStoreTest, EveryWriteIsOnDiskBeforeItReturns) {
    PreferenceStore s;
    ASSERT_TRUE(s.open(dir_.path()));
    RawDb other(file());
    EXPECT_EQ(other.one("PRAGMA journal_mode"), "wal");
    s.setInt("Level", 4);
    EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key = 'Level'"), "4");
    s.setString("GameOver", "LevelFailed");
    EXPECT_EQ(other.one("SELECT typeof(value) || ':' || value FROM prefs WHERE key = 'GameOver'"), "text:LevelFailed");
    s.setInt("Level", 5);
    EXPECT_EQ(other.one("SELECT typeof(value) || ':' || value FROM prefs WHERE key = 'Level'"), "integer:5");
}

TEST_F(PreferenceStoreTest, KeysAndTextsPastTheLimitsAreRefusedAndChangeNothing) {
    PreferenceStore s;
    ASSERT_TRUE(s.open(dir_.path()));
    s.setString("Kite", "Kite3");
    const std::string longKey(PreferenceStore::kMaxKeyBytes + 1, 'k');
    const std::string bigText(10 << 20, 'v');
    EXPECT_FALSE(s.setInt(longKey, 1));
    EXPECT_FALSE(s.setString("Kite", bigText));
    EXPECT_FALSE(s.setInt("", 1));
    EXPECT_TRUE(loggedError(0, {"a write was refused", "a text may be at most 65536 bytes"}));
    EXPECT_EQ(s.getString("Kite"), "Kite3");
    EXPECT_EQ(s.all().size(), 1u);
    EXPECT_TRUE(s.setString("Kite", std::string(PreferenceStore::kMaxTextBytes, 'v')));  // the limit itself is fine
    EXPECT_TRUE(s.saved());
}

TEST_F(PreferenceStoreTest, ABatchCommitsItsWritesTogetherWhenItEnds) {
    PreferenceStore s;
    ASSERT_TRUE(s.open(dir_.path()));
    s.setInt("TotalEarning", 900);
    RawDb other(file());
    {
        PreferenceStore::Batch together(s);
        s.setInt("TotalEarning", 100);
        s.setInt("Kite7", 1);
        EXPECT_EQ(s.getInt("TotalEarning"), 100);  // visible at once in the game
        EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key = 'TotalEarning'"), "900");
        EXPECT_EQ(other.one("SELECT count(*) FROM prefs WHERE key = 'Kite7'"), "0");
    }
    EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key = 'TotalEarning'"), "100");
    EXPECT_EQ(other.one("SELECT value FROM prefs WHERE key = 'Kite7'"), "1");
}

TEST_F(PreferenceStoreTest, TheEngineServiceFollowsTheFolderTheAppChose) {
    {
        Engine e;
        e.service<PreferenceStore>().setInt("Level", 2);
        EXPECT_TRUE(e.service<PreferenceStore>().filePath().empty());
    }
    PreferenceStore::useDataDir(dir_.path());
    {
        Engine e;
        e.service<PreferenceStore>().setInt("Level", 3);
    }
    {
        Engine e;
        EXPECT_EQ(e.service<PreferenceStore>().getInt("Level"), 3);
        EXPECT_EQ(e.service<PreferenceStore>().filePath(), file());
    }
    PreferenceStore::useDataDir({});
}

TEST_F(PreferenceStoreTest, ARelativeFolderIsTheFolderOfThatNameEvenWhenItLooksLikeAUri) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_.path());
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{before};
    const fs::path relative = "file:saves?mode=ro#x";
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(relative)) << Log::get().since(0).back().text;
        s.setInt("Level", 8);
        EXPECT_EQ(s.filePath(), dir_.path() / relative / PreferenceStore::kFileName);
    }
    fs::current_path(before);  // the store keeps to the folder it opened, wherever the game runs from
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path() / relative));
    EXPECT_EQ(again.getInt("Level"), 8);
}

// A saved file that keeps no write-ahead log (copied back from a backup, or written by another tool) is the
// game's own all the same: its progress loads, and writes are kept.
TEST_F(PreferenceStoreTest, AFileWithoutAWriteAheadLogLoadsAndKeepsWrites) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(dir_.path()));
        s.setInt("TotalEarning", 2500);
        s.setString("GameOver", "LevelComplete");
    }
    RawDb(file()).query("PRAGMA journal_mode=DELETE");
    ASSERT_FALSE(fs::exists(file().string() + "-wal"));
    PreferenceStore s;
    ASSERT_TRUE(s.open(dir_.path())) << Log::get().since(0).back().text;
    EXPECT_EQ(s.getInt("TotalEarning"), 2500);
    s.setInt("TotalEarning", 2600);
    EXPECT_TRUE(s.saved());
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("TotalEarning"), 2600);
    EXPECT_EQ(again.getString("GameOver"), "LevelComplete");
}

// ---- files that are not saved progress the game can read ----

/// Our own file with enough keys to span several pages.
void makeStoreFile(const fs::path& dir) {
    PreferenceStore s;
    s.open(dir);
    PreferenceStore::Batch together(s);
    for (int i = 0; i < 400; ++i) s.setString("Key" + std::to_string(i), std::string(40, char('a' + i % 26)));
}

struct DamageCase {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& file)> make;
    const char* reason;  ///< a piece of the log line
    std::size_t kept;    ///< values of makeStoreFile() that must still be read from it (it may keep more)
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedFileTest : public PreferenceStoreTest, public ::testing::WithParamInterface<DamageCase> {};

// What a damaged file of the game's own still holds is kept: every value read from it is the one written, and a new
// file starts from them. A file of another program or version gives nothing.
TEST_P(DamagedFileTest, IsMovedAsideUntouchedAndWhatCanStillBeReadIsKept) {
    GetParam().make(dir_.path(), file());
    ASSERT_FALSE(fs::exists(file().string() + "-wal"));
    const std::string original = test::readBytes(file());
    ASSERT_FALSE(original.empty());

    PreferenceStore s;
    EXPECT_TRUE(s.open(dir_.path()));
    const auto aside = movedAside(dir_.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readBytes(aside[0]), original);
    EXPECT_TRUE(loggedError(0, {file().string(), aside[0].string(), "moved aside", GetParam().reason}))
        << Log::get().since(0).back().text;
    const auto kept = s.all();
    EXPECT_GE(kept.size(), GetParam().kept);
    for (const auto& [key, value] : kept) {
        ASSERT_EQ(key.rfind("Key", 0), 0u) << key;
        const int i = std::stoi(key.substr(3));
        EXPECT_EQ(std::get<std::string>(value), std::string(40, char('a' + i % 26))) << key;
    }
    EXPECT_TRUE(loggedError(0, {kept.empty() ? "fresh progress" : "value(s) it still holds"}));

    s.setInt("Level", 1);
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("Level"), 1);
    EXPECT_EQ(again.all().size(), kept.size() + 1);
    EXPECT_EQ(movedAside(dir_.path()).size(), 1u);
    EXPECT_EQ(test::readBytes(aside[0]), original);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest,
                         ::testing::Values(DamageCase{"NotADatabase",
                                                      [](const fs::path&, const fs::path& f) {
                                                          test::writeBytes(f, "Level=12\nTotalEarning=5000\n");
                                                      },
                                                      "not a database", 0},
                                           DamageCase{"TruncatedToHalf",
                                                      [](const fs::path& d, const fs::path& f) {
                                                          makeStoreFile(d);
                                                          fs::resize_file(f, fs::file_size(f) / 2);
                                                      },
                                                      "malformed", 0},
                                           DamageCase{"TruncatedInsideTheHeaderPage",
                                                      [](const fs::path& d, const fs::path& f) {
                                                          makeStoreFile(d);
                                                          fs::resize_file(f, 1000);
                                                      },
                                                      "", 0},
                                           DamageCase{"ScrambledPage",
                                                      [](const fs::path& d, const fs::path& f) {
                                                          makeStoreFile(d);
                                                          std::string bytes = test::readBytes(f);
                                                          for (std::size_t i = 4096; i < 4096 + 12; ++i)
                                                              bytes[i] = char(0xA5);  // a page header
                                                          test::writeBytes(f, bytes);
                                                      },
                                                      "", 0},
                                           DamageCase{"AnotherProgramsDatabase",
                                                      [](const fs::path&, const fs::path& f) {
                                                          RawDb db(f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                                                          db.query("CREATE TABLE scores(name TEXT, points INT)");
                                                          db.query("INSERT INTO scores VALUES('ana', 10)");
                                                      },
                                                      "another program", 0},
                                           DamageCase{"AnotherProgramsId",
                                                      [](const fs::path&, const fs::path& f) {
                                                          RawDb db(f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                                                          db.query(
                                                              "CREATE TABLE prefs(key TEXT PRIMARY KEY, value ANY)");
                                                          db.query("PRAGMA application_id = 42");
                                                      },
                                                      "another program", 0},
                                           DamageCase{"OtherLayoutVersion",
                                                      [](const fs::path& d, const fs::path& f) {
                                                          makeStoreFile(d);
                                                          RawDb(f).query("PRAGMA user_version = 2");
                                                      },
                                                      "another version", 0},
                                           DamageCase{"ValueOfAnotherKind",
                                                      [](const fs::path& d, const fs::path& f) {
                                                          makeStoreFile(d);
                                                          RawDb(f).query(
                                                              "INSERT INTO prefs VALUES('TotalEarning', 2.5)");
                                                      },
                                                      "TotalEarning", 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file is damaged under a running game (another program wrote over it). Memory holds every value, so the
// new file is made from it, and the log says so instead of telling of fresh progress.
TEST_F(PreferenceStoreTest, AFileDamagedWhileTheGameRunsIsRebuiltFromMemoryAndTheLogSaysSo) {
    PreferenceStore s;
    ASSERT_TRUE(s.open(dir_.path()));
    s.setInt("UnlockedLevel", 5);
    s.setInt("TotalEarning", 1200);
    {
        // Another program holds the file for a moment: the next write waits in memory and the store lets go.
        RawDb other(file());
        other.query("BEGIN IMMEDIATE");
        s.setInt("Kite2", 1);
        EXPECT_FALSE(s.saved());
        other.query("ROLLBACK");
    }
    test::writeBytes(file(), std::string(static_cast<std::size_t>(fs::file_size(file())), '\x5A'));
    const std::size_t from = Log::get().size();
    s.setInt("Kite3", 1);
    EXPECT_TRUE(s.saved());
    EXPECT_TRUE(loggedError(from, {"moved aside", "made from the progress the game holds in memory"}));
    EXPECT_FALSE(loggedError(from, {"fresh progress"}));
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("UnlockedLevel"), 5);
    EXPECT_EQ(again.getInt("TotalEarning"), 1200);
    EXPECT_EQ(again.getInt("Kite2"), 1);
    EXPECT_EQ(again.getInt("Kite3"), 1);
}

TEST_F(PreferenceStoreTest, AnEmptyFileLeftByAStoppedFirstRunIsUsedAsNew) {
    test::writeBytes(file(), "");
    PreferenceStore s;
    EXPECT_TRUE(s.open(dir_.path()));
    EXPECT_TRUE(movedAside(dir_.path()).empty());
    s.setInt("UnlockedLevel", 1);
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("UnlockedLevel"), 1);
}

// ---- a store that cannot be written ----

TEST_F(PreferenceStoreTest, AFolderThatCannotBeMadeKeepsTheGameGoingInMemoryAndIsTriedAgain) {
    const fs::path blocker = dir_.path() / "blocker";
    test::writeBytes(blocker, "a file where the folder should be");
    const fs::path dataDir = blocker / "skycut";

    PreferenceStore s;
    EXPECT_FALSE(s.open(dataDir));
    EXPECT_TRUE(loggedError(0, {dataDir.string(), "kept in memory"}));
    s.setInt("TotalEarning", 500);
    s.setString("GameOver", "LevelComplete");
    EXPECT_EQ(s.getInt("TotalEarning"), 500);
    EXPECT_EQ(s.unsavedCount(), 2u);
    EXPECT_FALSE(s.saved());

    fs::remove(blocker);  // the folder can be made now: the next write saves everything held
    const std::size_t mark = Log::get().size();
    s.setInt("Level", 2);
    EXPECT_TRUE(s.saved());
    EXPECT_TRUE(Log::get().contains(
        "Preferences: saving to \"" + (dataDir / "prefs.sqlite").string() + "\" works again; every change is saved.",
        mark));
    PreferenceStore again;
    ASSERT_TRUE(again.open(dataDir));
    EXPECT_EQ(again.getInt("TotalEarning"), 500);
    EXPECT_EQ(again.getString("GameOver"), "LevelComplete");
    EXPECT_EQ(again.getInt("Level"), 2);
}

TEST_F(PreferenceStoreTest, AWriteThatFailsIsHeldInMemoryAndSavedByTheNextWrite) {
    PreferenceStore s;
    ASSERT_TRUE(s.open(dir_.path()));
    s.setInt("TotalEarning", 100);
    {
        RawDb other(file());
        other.query("BEGIN IMMEDIATE");  // another writer holds the file's write lock
        s.setInt("TotalEarning", 600);
        s.setInt("Kite2", 1);
        EXPECT_EQ(s.getInt("TotalEarning"), 600);
        EXPECT_EQ(s.unsavedCount(), 2u);
        EXPECT_TRUE(loggedError(0, {file().string(), "locked", "2 unsaved change(s) are kept in memory"}));
        other.query("ROLLBACK");
    }
    s.setInt("Reel2", 1);
    EXPECT_TRUE(s.saved());
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("TotalEarning"), 600);
    EXPECT_EQ(again.getInt("Kite2"), 1);
    EXPECT_EQ(again.getInt("Reel2"), 1);
}

// Another program holds the file locked for the whole start-up, so the game starts from nothing. What it writes
// then was worked out from that nothing and must not be laid over the saved progress once the file is free.
TEST_F(PreferenceStoreTest, ChangesMadeWhileTheSavedProgressCouldNotBeReadNeverOverwriteIt) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(dir_.path()));
        s.setInt("TotalEarning", 12000);
        s.setInt("UnlockedLevel", 15);
    }
    PreferenceStore s;
    {
        RawDb other(file());
        other.query("PRAGMA locking_mode=EXCLUSIVE");
        other.query("BEGIN EXCLUSIVE");
        EXPECT_FALSE(s.open(dir_.path()));
        EXPECT_TRUE(loggedError(0, {file().string(), "locked", "kept in memory"}));
        EXPECT_EQ(s.getInt("TotalEarning"), 0);
        s.setInt("TotalEarning", s.getInt("TotalEarning") + 500);
        EXPECT_EQ(s.getInt("TotalEarning"), 500);  // the game goes on
        other.query("ROLLBACK");
    }
    const std::size_t mark = Log::get().size();
    s.setInt("Level", 2);
    EXPECT_TRUE(s.saved());
    EXPECT_TRUE(loggedError(mark, {file().string(), "saved progress is restored", "2 change(s)", "dropped"}));
    EXPECT_EQ(s.getInt("TotalEarning"), 12000);
    EXPECT_EQ(s.getInt("UnlockedLevel"), 15);
    PreferenceStore again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInt("TotalEarning"), 12000);
    EXPECT_EQ(again.getInt("UnlockedLevel"), 15);

    s.setInt("Level", 3);  // from here on the game works from the saved progress, and writes count again
    PreferenceStore later;
    ASSERT_TRUE(later.open(dir_.path()));
    EXPECT_EQ(later.getInt("Level"), 3);
}

// A folder the game may read but not write (a root-run test drops to another user, whom root's folder refuses).
// The saved progress must still load, changes are held in memory, and all of them reach the file once it can
// be written again. Runs in a child process so that the change of user touches nothing else.
TEST_F(PreferenceStoreTest, AReadOnlyFolderLoadsTheSavedProgressHoldsChangesAndSavesThemWhenItCanAgain) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(dir_.path()));
        s.setInt("UnlockedLevel", 6);
        s.setString("GameOver", "LevelFailed");
    }
    ASSERT_FALSE(fs::exists(file().string() + "-wal"));
    const fs::path dir = dir_.path();
    const fs::path f = file();
    EXPECT_EXIT(
        {
            Log::get().setEcho(true);
            fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            const bool root = geteuid() == 0;
            if (root && seteuid(65534) != 0) std::_Exit(10);
            PreferenceStore s;
            s.open(dir);
            if (s.getInt("UnlockedLevel") != 6 || s.getString("GameOver") != "LevelFailed") std::_Exit(11);
            s.setInt("UnlockedLevel", 7);
            s.setInt("Kite2", 1);
            if (s.saved() || s.getInt("UnlockedLevel") != 7 || s.unsavedCount() != 2) std::_Exit(12);
            if (root && seteuid(0) != 0) std::_Exit(13);
            fs::permissions(dir, fs::perms::owner_all);
            fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
            s.setInt("TotalEarning", 500);
            if (!s.saved()) std::_Exit(14);
            PreferenceStore again;
            if (!again.open(dir) || again.getInt("UnlockedLevel") != 7 || again.getInt("Kite2") != 1 ||
                again.getInt("TotalEarning") != 500 || again.getString("GameOver") != "LevelFailed")
                std::_Exit(15);
            if (!movedAside(dir).empty()) std::_Exit(16);
            std::fprintf(stderr, "read-only run done\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "prefs\\.sqlite\" can be read but not written \\(it or its folder is read-only\\)\\. Its progress is "
        "loaded(.|\n)*works again(.|\n)*read-only run done");
}

/// In a death test's child: a root-run test hands the files to another user and becomes that user, whom read-only
/// files then refuse (root is refused nothing); an ordinary user stays who it is. Exits with 9 when that fails.
void becomeThePlayer(std::initializer_list<fs::path> owned) {
    if (geteuid() != 0) return;
    const uid_t player = 65534;
    for (const fs::path& p : owned)
        if (chown(p.c_str(), player, player) != 0) std::_Exit(9);
    if (seteuid(player) != 0) std::_Exit(9);
}

// A save file the user made read-only, then writable again (the folder stays writable throughout). The read-only
// run must leave no read-only companion files behind, and every later run must save again; a root-run test acts
// as another user, whom the read-only file refuses. Runs in a child process so that the change of user touches
// nothing else.
TEST_F(PreferenceStoreTest, AFileMadeReadOnlyAndWritableAgainSavesEveryLaterWrite) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(dir_.path()));
        s.setInt("UnlockedLevel", 4);
    }
    const fs::path dir = dir_.path();
    const fs::path f = file();
    EXPECT_EXIT(
        {
            Log::get().setEcho(true);
            becomeThePlayer({dir, f});
            fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            {
                PreferenceStore s;
                s.open(dir);
                if (s.getInt("UnlockedLevel") != 4) std::_Exit(11);
                s.setInt("TotalEarning", 500);  // held in memory: the file is read-only
                if (s.saved()) std::_Exit(12);
            }
            for (const char* companion : {"-wal", "-shm"}) {
                const fs::path p = f.string() + companion;
                if (fs::exists(p) && faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0) std::_Exit(13);
            }
            fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
            {
                PreferenceStore s;
                if (!s.open(dir) || s.getInt("UnlockedLevel") != 4) std::_Exit(14);
                s.setInt("Kite2", 1);
                if (!s.saved()) std::_Exit(15);
            }
            PreferenceStore again;
            if (!again.open(dir) || again.getInt("Kite2") != 1 || again.getInt("UnlockedLevel") != 4) std::_Exit(16);
            std::fprintf(stderr, "read-only file run done\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "can be read but not written \\(the file is read-only\\)(.|\n)*could not be saved to .*prefs\\.sqlite.* "
        "and are lost: \"TotalEarning\"(.|\n)*read-only file run done");
}

// A store left behind by a run on a read-only file: its index file is read-only while the file is writable
// again. The store gives the index its write permission back and saves.
TEST_F(PreferenceStoreTest, AReadOnlyCompanionLeftByAnEarlierRunIsMadeWritableAgain) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(dir_.path()));
        s.setInt("UnlockedLevel", 4);
    }
    const fs::path dir = dir_.path();
    const fs::path f = file();
    EXPECT_EXIT(
        {
            Log::get().setEcho(true);
            const fs::path shm = f.string() + "-shm";
            {
                std::FILE* out = std::fopen(shm.c_str(), "wb");
                if (!out) std::_Exit(8);
                std::fclose(out);
            }
            becomeThePlayer({dir, f, shm});
            fs::permissions(shm, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            PreferenceStore s;
            if (!s.open(dir) || s.getInt("UnlockedLevel") != 4) std::_Exit(11);
            s.setInt("Kite2", 1);
            if (!s.saved()) std::_Exit(12);
            std::fprintf(stderr, "companion run done\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "was left read-only by an earlier run(.|\n)*companion run done");
}

// A full disk, for real: the process may not grow any file past a limit (root is held to it too). Runs in a
// child process so that the limit touches nothing else.
TEST_F(PreferenceStoreTest, AFullDiskKeepsTheGameGoingAndTheStoreCatchesUpOnceThereIsRoom) {
    const fs::path dir = dir_.path();
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            Log::get().setEcho(true);
            PreferenceStore s;
            if (!s.open(dir)) std::_Exit(10);
            s.setInt("Level", 3);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            const rlim_t unlimited = limit.rlim_cur;
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            const std::string big(20000, 'x');
            int failedAt = -1;
            for (int i = 0; i < 50 && failedAt < 0; ++i) {
                s.setString("Big" + std::to_string(i), big);
                if (!s.saved()) failedAt = i;
            }
            if (failedAt < 0) std::_Exit(11);
            if (s.getString("Big" + std::to_string(failedAt)) != big || s.unsavedCount() != 1) std::_Exit(12);
            limit.rlim_cur = unlimited;
            setrlimit(RLIMIT_FSIZE, &limit);
            s.setInt("TotalEarning", 500);
            if (!s.saved()) std::_Exit(14);
            PreferenceStore again;
            if (!again.open(dir) || again.getInt("Level") != 3 || again.getInt("TotalEarning") != 500 ||
                again.getString("Big" + std::to_string(failedAt)) != big)
                std::_Exit(15);
            std::fprintf(stderr, "full-disk run done\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "could not save to .*prefs\\.sqlite.*kept in memory(.|\n)*works again");
}

}  // namespace
}  // namespace sky
