#include "platform/prefs/PreferenceStore.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/prefs/QueueState.h"
#include "platform/prefs/WriteQueue.h"

namespace fs = std::filesystem;

namespace sky {

namespace {

/// Written into the file header so that a database of another program is never taken for saved progress.
constexpr int kApplicationId = 0x536B7943;  // "SkyC"
constexpr int kSchemaVersion = 1;
/// How long a write waits for another connection's lock before it counts as failed (and is tried again later).
constexpr int kBusyTimeoutMs = 50;
/// Pages in the write-ahead log after which the log is copied back into the file (off the main thread). About
/// a thousand commits of one key each; the log then holds about 4 MB at most.
constexpr int kCheckpointPages = 1000;
/// A log this long means the game writes faster than the disk takes it back in; the write that sees it copies
/// the log back itself (a stall) rather than let the log grow without end. About 40 MB.
[[maybe_unused]] constexpr int kLogPagesLimit = 10000;  // unused in a browser, which checkpoints in the commit
/// When a copy-back could not take the whole log (another program was reading it), the next try waits for this
/// many more pages, so that the game does not queue its writes on every commit while that reader lingers.
constexpr int kCheckpointRetryPages = 250;
/// Commits the store's thread makes while the game goes on writing before it hands committing back to the main
/// thread: the first starts the log over, and a burst of writes that never pauses would keep the queue in charge
/// (and its file growing) for as long as it lasts.
constexpr int kCommitsBeforeHandBack = 3;
/// How long the store's own thread waits for another connection's lock: it holds up no frame, so it may wait
/// longer than a write on the main thread.
constexpr int kWriterBusyTimeoutMs = 500;
/// After a failed commit of queued writes, the store's own thread tries again after this long, doubling up to
/// kWriterRetryLongest; the writes are safe in the queue meanwhile.
constexpr std::chrono::milliseconds kWriterRetryFirst{100};
constexpr std::chrono::milliseconds kWriterRetryLongest{2000};
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kOwnThread = false;  // a browser page without threads commits every write itself
#else
constexpr bool kOwnThread = true;
#endif

using Phase = QueueState::Phase;
using Step = PreferenceStore::Step;

/// Queued records the store's thread takes in one hold of the queue's lock: a few microseconds of work.
constexpr std::uint64_t kRecordsPerLock = 32;

/// Records of the queue kept for their memory once the database has them (see PreferenceStore::Queue::retired):
/// more than the writes a frame makes.
constexpr std::size_t kSpareRecords = 64;

/// Tries at the queue's lock before the main thread sleeps on it: about 50 microseconds of tries, longer than the
/// store's thread ever holds it while it runs (a few record pointers, or one append of a mark).
constexpr int kLockTries = 2000;

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

/// Takes the queue's lock where the other thread may hold it. Both hold it only for moments, so a lock found taken
/// is tried again for a moment first: sleeping on it costs the sleeper a wake-up, which a busy machine can make
/// milliseconds long, and costs the holder a system call to wake it as it lets go (the store's thread spins too,
/// so that the main thread's unlock stays a plain store). Only a holder that lost its core makes the other sleep.
std::unique_lock<std::mutex> lockSoon(std::mutex& mutex) {
    for (int i = 0; i < kLockTries; ++i) {
        if (mutex.try_lock()) return std::unique_lock(mutex, std::adopt_lock);
        cpuRelax();
    }
    return std::unique_lock(mutex);
}

std::function<void(Step)>& stepHook() {
    static std::function<void(Step)> hook;
    return hook;
}

/// A step of saving has been done (see PreferenceStore::setStepHook).
void reach(Step step) {
    if (const auto& hook = stepHook()) hook(step);
}

/// SQLite's own words on one line: a damaged page's report spans several, and a log line is one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return text;
}

/// A failed SQLite call, caught inside this file and turned into a log line and a retry.
struct SqlFailure {
    int code;
    std::string message;
};

[[noreturn]] void fail(sqlite3* db, int rc, std::string_view doing) {
    throw SqlFailure{rc, oneLine(std::string(doing) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)))};
}

/// The file itself is bad, as opposed to being out of reach for the moment (locked, read-only, disk full).
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void execOrFail(sqlite3* db, const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string message = oneLine(std::string(sql) + ": " + (err ? err : sqlite3_errstr(rc)));
        sqlite3_free(err);
        throw SqlFailure{rc, message};
    }
}

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) : db_(db) {
        const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &stmt_, nullptr);
        if (rc != SQLITE_OK) fail(db, rc, "preparing \"" + std::string(sql) + "\"");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// True while there is a row to read; false when done.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3_reset(stmt_);
        fail(db_, rc, sqlite3_sql(stmt_));
    }
    void run() {
        while (step()) {
        }
        reset();
    }
    void reset() {
        sqlite3_reset(stmt_);  // reports the last step's result again, which step() has already handled
        sqlite3_clear_bindings(stmt_);
    }
    void bindText(int index, std::string_view text) {
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    void bindInt(int index, int value) { check(sqlite3_bind_int(stmt_, index, value)); }

    int columnType(int column) const { return sqlite3_column_type(stmt_, column); }
    std::int64_t columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string columnText(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        const int bytes = sqlite3_column_bytes(stmt_, column);
        if (!text) {
            if (sqlite3_errcode(db_) == SQLITE_NOMEM) fail(db_, SQLITE_NOMEM, "reading a value");
            return {};
        }
        return std::string(text, static_cast<std::size_t>(bytes));
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(db_, rc, "binding a value");
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

/// Runs a one-row pragma and returns its integer.
int pragmaInt(sqlite3* db, const char* pragma) {
    Statement s(db, pragma);
    const int value = s.step() ? static_cast<int>(s.columnInt(0)) : 0;
    s.reset();
    return value;
}

std::string inQuotes(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

/// Whether this process may write the file (its permissions and owner, as the system sees them).
bool writable(const fs::path& file) {
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

/// SQLite makes the write-ahead log and its index with the permissions of the file they serve, so a run on a
/// read-only file can leave read-only companions behind that refuse every later run once the file itself is
/// writable again. They hold nothing the file needs that a writable copy would not, so they are given the
/// owner's write permission back. False (with `why`) when one stays read-only.
bool companionsWritable(const fs::path& file, std::string& why) {
    for (const char* companion : {"-wal", "-shm"}) {
        const fs::path p = file.string() + companion;
        std::error_code ec;
        if (!fs::exists(p, ec) || writable(p)) continue;
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
        if (ec || !writable(p)) {
            why = "its companion file " + inQuotes(p) + " is read-only" + (ec ? " (" + ec.message() + ")" : "");
            return false;
        }
        logInfo("Preferences: " + inQuotes(p) + " was left read-only by an earlier run; it is writable again.");
    }
    return true;
}

/// Moves the file and its write-ahead log and index beside it under one timestamped name, so that the three
/// still open together for a look. Returns the new name of the file, or empty (with `why`) when it stayed put.
fs::path moveAside(const fs::path& file, std::string& why) {
    const std::string base = file.string() + ".unreadable-" + utcStamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(file, target, ec);
    if (ec) {
        why = ec.message();
        return {};
    }
    for (const char* companion : {"-wal", "-shm"}) {
        const fs::path from = file.string() + companion;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, target + companion, ec);
        if (ec) {
            // A log left beside a fresh file would be replayed into it, so the fresh start has to wait.
            why = "moved the file to " + inQuotes(target) + " but not " + inQuotes(from) + ": " + ec.message();
            return {};
        }
    }
    return target;
}

/// The URI that opens a file as one nobody changes (no lock, no log or index made beside it), with the characters
/// a URI reads specially escaped.
std::string immutableUri(const fs::path& file) {
    std::string uri = "file:";
    for (const char ch : file.string()) {
        if (ch == '?' || ch == '#' || ch == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(ch));
            uri += escaped;
        } else {
            uri += ch;
        }
    }
    return uri + "?immutable=1";
}

/// The values that can still be read from a damaged file of the game's own (right owner and layout), row by row
/// until SQLite cannot go on; rows that are not a key and a value the store takes are skipped. The file is
/// opened as one nobody changes, so nothing is written beside it. Empty for a file of another program or version.
std::map<std::string, PreferenceStore::Value, std::less<>> salvage(const fs::path& file) {
    std::map<std::string, PreferenceStore::Value, std::less<>> kept;
    const std::string uri = immutableUri(file);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return kept;
    }
    auto number = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        long long v = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    };
    sqlite3_stmt* rows = nullptr;
    if (number("PRAGMA application_id") == kApplicationId && number("PRAGMA user_version") == kSchemaVersion &&
        sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &rows, nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW) {
            if (sqlite3_column_type(rows, 0) != SQLITE_TEXT) continue;
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
            std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(rows, 0)));
            if (!PreferenceStore::refusal(key).empty()) continue;
            if (sqlite3_column_type(rows, 1) == SQLITE_INTEGER) {
                const std::int64_t v = sqlite3_column_int64(rows, 1);
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                    kept[std::move(key)] = static_cast<int>(v);
            } else if (sqlite3_column_type(rows, 1) == SQLITE_TEXT) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
                std::string text(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(rows, 1)));
                if (PreferenceStore::refusal(key, text).empty()) kept[std::move(key)] = std::move(text);
            }
        }
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return kept;
}

}  // namespace

/// What the main thread and the store's own thread share about the queue file. Guarded by `mutex`.
struct PreferenceStore::Queue {
    WriteQueue file;
    std::mutex mutex;
    /// Who commits, and whether the file holds records after its last mark (see QueueState).
    QueueState state{Phase::Direct, mutex};
    /// Records appended to the file, oldest first: the first `committed` of them are in the database, the rest
    /// wait for the store's thread. Only the main thread adds or drops them, so their memory is never handed
    /// between the threads' allocators (a thread that frees another's memory takes that one's lock, and a thread
    /// preempted while holding it would stall the main thread's next allocation); the store's thread reads the
    /// ones it commits in place, which appending at the back leaves where they are.
    std::deque<WriteQueue::Writes> pending;
    std::uint64_t first = 0;      ///< the place of pending's first record among all appended since the queue opened
    std::uint64_t committed = 0;  ///< the records before this place are in the database

    /// Main thread only: records the database has, kept for their memory, so that a write allocates nothing
    /// once the queue has been busy, and frees nothing under the lock.
    std::vector<WriteQueue::Writes> retired;

    std::uint64_t end() const { return first + pending.size(); }
    WriteQueue::Writes& at(std::uint64_t place) { return pending[static_cast<std::size_t>(place - first)]; }
    /// Main thread, under the lock: lets go of the records the database has.
    void dropCommitted() {
        const auto done = pending.begin() + static_cast<std::ptrdiff_t>(committed - first);
        for (auto it = pending.begin(); it != done; ++it) retired.push_back(std::move(*it));
        pending.erase(pending.begin(), done);
        first = committed;
    }
    /// Main thread, outside the lock: an empty record to fill, made from a retired one when there is one. The
    /// retired ones beyond a few are freed here, a few a write (the thread may commit thousands at once), and room
    /// is made for every record queued now, so that dropCommitted() takes no memory under the lock.
    WriteQueue::Writes recycled() {
        for (std::size_t freed = 0; retired.size() > kSpareRecords && freed < kSpareRecords; ++freed)
            retired.pop_back();
        const std::size_t room = retired.size() + pending.size();  // only this thread changes `pending`
        if (retired.capacity() < room) retired.reserve(std::max(room, 2 * retired.capacity()));
        if (retired.empty()) return {};
        WriteQueue::Writes writes = std::move(retired.back());
        retired.pop_back();
        writes.clear();
        return writes;
    }
    /// The main thread takes committing back from the store's thread, which is not serving: what it had not
    /// committed yet is unsaved again, for the main thread's next commit (into the queue first while the file
    /// holds records after its mark).
    void takeBack(std::set<std::string, std::less<>>& unsaved, const std::unique_lock<std::mutex>& lock) {
        for (std::uint64_t place = committed; place < end(); ++place)
            for (const auto& [key, value] : at(place)) unsaved.insert(key);
        first = committed = end();
        pending.clear();
        const Phase phase = state.now();
        if (QueueState::queued(phase))
            state.move(QueueState::unmarked(phase) ? Phase::QueueFirst : Phase::Direct, lock);
    }
    std::string failure;   ///< why the store's thread could not commit, empty when its last commit worked
    bool damaged = false;  ///< that failure is a damaged database, which the main thread has to set aside
    std::string reported;  ///< the failure the log was last told of (main thread)
};

/// The store's own thread, with a connection of its own, for the steps of saving that wait for the disk: it
/// copies the write-ahead log back into the file (a passive checkpoint, which takes no lock from the game) and
/// then makes the commit that starts the log over, whose sync of the log's header would otherwise fall into a
/// write on the main thread. With a queue, it commits the writes queued meanwhile before handing committing back;
/// without one (another copy of the game holds it), it only copies the log back.
class BackgroundWriter {
public:
    BackgroundWriter(const fs::path& file, PreferenceStore::Queue* queue)
        : file_(file), queue_(queue), thread_([this] { run(); }) {}
    ~BackgroundWriter() {
        stopping_.store(true);
        wake_.release();
        thread_.join();
    }
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    /// Main thread: there is work (the log wants copying back, or writes were queued).
    void kick() {
        // No lock: this thread never waits on one the store's thread may hold while it is off the core. Nor a
        // system call while the store's thread is awake: it looks for the asking before it sleeps, so only one
        // that sleeps (or is about to) is woken. The asking is seen before the sleeping, and the store's thread
        // says it sleeps before it looks at the asking, so one of the two always sees the other.
        if (asked_.exchange(true)) return;  // asked already, and the store's thread has not looked since
        if (sleeping_.load()) wake_.release();
    }

    /// Main thread, after a commit, without a queue: the log holds `pages` pages.
    void logGrew(int pages) {
        if (pages < kCheckpointPages) return;
        std::string error;
        {
            std::lock_guard lock(mutex_);
            if (error_ != reported_) error = reported_ = error_;
        }
        kick();
        // A failed checkpoint loses nothing (the log keeps every commit); it is tried again as the log grows.
        if (!error.empty())
            logInfo("Preferences: copying the log of " + inQuotes(file_) + " into the file waits (" + error +
                    "); it is tried again as the game saves.");
    }

private:
    struct Statements {
        explicit Statements(sqlite3* db)
            : begin(db, "BEGIN IMMEDIATE"),
              commit(db, "COMMIT"),
              rollback(db, "ROLLBACK"),
              upsert(db,
                     "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
                     "excluded.value"),
              touch(db, "PRAGMA user_version=" + std::to_string(kSchemaVersion)) {}
        Statement begin, commit, rollback, upsert, touch;
    };

    void run() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        // Woken by a write, this thread does not take the core from the game's thread that woke it: a batch thread
        // waits for the scheduler's next turn instead of preempting it. It still gets its fair share of the cores.
        sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
        sqlite3* db = nullptr;
        std::unique_ptr<Statements> sql;
        std::chrono::milliseconds retry{0};
        for (;;) {
            reach(Step::Waiting);
            sleeping_.store(true);
            if (!asked_.load() && !stopping_.load()) {
                if (retry.count() > 0) {
                    (void)wake_.try_acquire_for(retry);  // tried again after a while even without new work
                } else {
                    wake_.acquire();
                }
            }
            sleeping_.store(false);
            if (stopping_.load()) break;
            asked_.store(false);
            reach(Step::Woken);
            std::string error;
            bool damaged = false;
            if (!db) db = connectOwn(error);
            if (db && !queue_) {
                const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                if (rc != SQLITE_OK) error = sqlite3_errmsg(db);
            } else if (db) {
                try {
                    if (!sql) sql = std::make_unique<Statements>(db);
                    serveQueue(db, *sql, error);
                } catch (const SqlFailure& f) {
                    error = f.message;
                    damaged = isDamage(f.code);
                    if (!sqlite3_get_autocommit(db)) {
                        try {
                            sql->rollback.run();
                        } catch (const SqlFailure&) {
                            // Closing the connection below rolls back whatever is left.
                        }
                    }
                }
                if (damaged) {
                    sql.reset();
                    sqlite3_close(db);
                    db = nullptr;
                }
            } else if (queue_) {
                damaged = isDamage(openCode_);
            }
            if (queue_) {
                std::lock_guard lock(queue_->mutex);
                queue_->failure = error;
                queue_->damaged = damaged;
            } else {
                std::lock_guard lock(mutex_);
                error_ = error;
            }
            // A damaged file waits for the main thread to set it aside; anything else is tried again.
            retry = error.empty() || damaged ? std::chrono::milliseconds{0}
                    : retry.count() == 0     ? kWriterRetryFirst
                                             : std::min(retry * 2, kWriterRetryLongest);
        }
        sql.reset();
        sqlite3_close(db);
    }

    /// Copies the log back and commits what is queued until nothing is, then marks the queue and hands committing
    /// back to the main thread. Throws SqlFailure; a failed step is repeated on the next try, which is harmless:
    /// queued writes hold whole values, so committing one twice leaves the same file.
    void serveQueue(sqlite3* db, Statements& sql, std::string& error) {
        std::uint64_t taken = 0;  // the records before this place are in the database once the last commit is in
        {
            std::unique_lock lock = lockSoon(queue_->mutex);
            taken = queue_->committed;
            const Phase phase = queue_->state.now();
            if (phase == Phase::Direct) {
                // The main thread took committing back and marked the queue: only the file is left to empty. No
                // copy-back here, or the main thread's next commit would start the log over itself.
                if (queue_->file.size() == 0) return;
                queue_->state.move(Phase::Emptying, lock);
                const std::uint64_t marked = queue_->file.size();
                lock.unlock();
                emptyFile(marked, error);
                return;
            }
            // The main thread commits (QueueFirst), or committing was handed back and what is queued is the main
            // thread's now, until it asks again (HandedBack).
            if (phase != Phase::Serving && phase != Phase::ServingQueued) return;
        }
        int logPages = 0;
        int copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) fail(db, rc, "copying the log back");
        reach(Step::CopiedBack);
        // With the whole log in the file, the next commit starts the log over and syncs its header: it must be
        // one of this thread's, even when nothing is queued.
        bool restart = rc == SQLITE_OK && logPages > 0 && copied == logPages;
        std::uint64_t marked = 0;
        std::vector<const WriteQueue::Writes*> batch;
        for (int commits = 0;; ++commits) {
            bool marking = false;
            bool more = false;  // records are left to read after the first few
            std::uint64_t markAt = 0;
            batch.clear();
            batch.reserve(kRecordsPerLock);
            {
                std::unique_lock lock = lockSoon(queue_->mutex);
                queue_->committed = taken;
                const Phase phase = queue_->state.now();
                if (phase != Phase::Serving && phase != Phase::ServingQueued) return;  // the main thread took over
                if (commits >= kCommitsBeforeHandBack && queue_->end() > taken) {
                    queue_->state.move(Phase::HandedBack, lock);
                    lock.unlock();
                    reach(Step::HandedBack);
                    return;
                }
                // Read in place while the main thread goes on appending behind them.
                const std::uint64_t stop = std::min(queue_->end(), taken + kRecordsPerLock);
                for (; taken < stop; ++taken) batch.push_back(&queue_->at(taken));
                more = taken < queue_->end();
                if (batch.empty() && !restart && phase == Phase::ServingQueued) {
                    // Only room for the mark is taken here; it is written below, outside the lock, so that a write
                    // on the main thread never waits for this one (a write that comes first writes the mark too).
                    markAt = queue_->file.reserveMark();
                    queue_->state.move(Phase::Serving, lock);
                    marking = true;
                }
            }
            // A long queue (the game wrote all through a slow copy-back) is read a few records at a time, so that
            // the lock is never held for long: only the main thread moves the queue on meanwhile, by appending.
            while (more) {
                batch.reserve(batch.size() + kRecordsPerLock);
                std::unique_lock lock = lockSoon(queue_->mutex);
                const std::uint64_t stop = std::min(queue_->end(), taken + kRecordsPerLock);
                for (; taken < stop; ++taken) batch.push_back(&queue_->at(taken));
                more = taken < queue_->end();
            }
            if (marking) {
                reach(Step::MarkReserved);
                const bool wrote = queue_->file.writeMark(markAt, error);
                std::unique_lock lock = lockSoon(queue_->mutex);
                if (!queue_->file.markWritten(wrote, error)) {
                    // The room is given back and nothing was appended after it: the queue stays in charge, and the
                    // mark is tried again.
                    if (queue_->state.now() == Phase::Serving) queue_->state.move(Phase::ServingQueued, lock);
                    return;
                }
                if (!wrote) error.clear();  // the main thread's next record wrote it
            }
            if (batch.empty() && !restart) {
                if (marking) reach(Step::MarkAppended);
                // Power cuts: the commits above were synced, and the mark must be on disk before the main thread
                // commits again, or a replay of the records before it could undo those commits.
                if (!queue_->file.sync(error)) return;
                reach(Step::MarkSynced);
                {
                    std::unique_lock lock = lockSoon(queue_->mutex);
                    if (queue_->end() > taken) continue;  // written while the mark was synced
                    if (queue_->state.now() != Phase::Serving) return;
                    queue_->state.move(Phase::Emptying, lock);
                    marked = queue_->file.size();
                }
                emptyFile(marked, error);
                return;
            }
            reach(Step::TookBatch);
            try {
                sql.begin.run();
                for (const WriteQueue::Writes* writes : batch)
                    for (const auto& [key, value] : *writes) {
                        sql.upsert.bindText(1, key);
                        if (const int* i = std::get_if<int>(&value)) {
                            sql.upsert.bindInt(2, *i);
                        } else {
                            sql.upsert.bindText(2, std::get<std::string>(value));
                        }
                        sql.upsert.run();
                    }
                if (batch.empty()) sql.touch.run();  // a page to commit, so that the log starts over here
                sql.commit.run();
            } catch (const SqlFailure&) {
                // What it holds stays queued, uncommitted, for the next try (or for the main thread).
                throw;
            }
            reach(Step::CommittedQueued);
            restart = false;
        }
    }

    /// Cuts the queue, `marked` bytes long when its last mark went in, back to nothing once the mark is on disk.
    /// The cut is made under the queue's lock, which every append takes too, so a record never lands at an
    /// offset the cut has just taken away (that would leave a hole of zeros in front of it); and a file that
    /// gained a record since its mark is left as it is, that record waiting after the mark for the next emptying.
    void emptyFile(std::uint64_t marked, std::string& error) {
        reach(Step::Emptying);
        std::string why;
        bool emptied = queue_->file.sync(why);
        bool cut = false;
        if (emptied) {
            std::lock_guard lock(queue_->mutex);
            if (queue_->file.size() == marked) emptied = cut = queue_->file.cut(0, why);
        }
        if (cut) {
            reach(Step::Cut);
            emptied = queue_->file.sync(why);
        }
        {
            std::unique_lock lock(queue_->mutex);
            queue_->state.move(Phase::Direct, lock);
            if (!emptied) error = "emptying " + inQuotes(queue_->file.path()) + ": " + why;
        }
        reach(Step::Emptied);
    }

    /// A connection of this thread's own. It reads the file's header once, which is how a connection learns
    /// that the file keeps a write-ahead log (until then a checkpoint through it does nothing). Its commits wait
    /// for the disk (synchronous=FULL): the queue is marked only after them, and a mark must never reach the disk
    /// before the writes it stands for.
    sqlite3* connectOwn(std::string& error) {
        sqlite3* db = nullptr;
        openCode_ = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (openCode_ == SQLITE_OK) {
            sqlite3_busy_timeout(db, kWriterBusyTimeoutMs);
            openCode_ = sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0; PRAGMA schema_version",
                                     nullptr, nullptr, nullptr);
            if (openCode_ == SQLITE_OK) return db;
        }
        error = oneLine(std::string("opening a second connection: ") +
                        (db ? sqlite3_errmsg(db) : sqlite3_errstr(openCode_)));
        sqlite3_close(db);
        return nullptr;
    }

    fs::path file_;
    PreferenceStore::Queue* queue_;
    std::mutex mutex_;  ///< guards error_ and reported_
    /// Taken by the store's thread to wake: one per asking that found it sleeping, plus one from the destructor.
    /// A wake-up given as the thread found the asking without sleeping is left over, and costs one look later.
    std::counting_semaphore<8> wake_{0};
    std::atomic<bool> asked_{false};     ///< work was asked for since the store's thread last looked
    std::atomic<bool> sleeping_{false};  ///< the store's thread waits for work, or is about to
    std::atomic<bool> stopping_{false};
    int openCode_ = SQLITE_OK;  ///< this thread only
    std::string error_;         ///< without a queue: the last checkpoint's failure, empty when it worked
    std::string reported_;      ///< the failure the log was last told of (main thread)
    std::thread thread_;
};

struct PreferenceStore::Connection {
    sqlite3* db = nullptr;
    std::unique_ptr<Statement> begin, commit, rollback, upsert;
    std::unique_ptr<BackgroundWriter> writer;
    fs::path file;
    int logPages = 0;                     ///< pages in the write-ahead log after the last commit
    int nextCopyBack = kCheckpointPages;  ///< log pages at which the store's thread is next asked to copy it back

    ~Connection() {
        writer.reset();  // its connection goes first, so that closing this one finishes the log
        begin.reset();
        commit.reset();
        rollback.reset();
        upsert.reset();
        if (db && sqlite3_close(db) != SQLITE_OK) {
            logError("Preferences: closing " + inQuotes(file) + " failed: " + sqlite3_errmsg(db));
            sqlite3_close_v2(db);
        }
    }
};

namespace {
fs::path& chosenDataDir() {
    static fs::path dir;
    return dir;
}
}  // namespace

void PreferenceStore::useDataDir(fs::path dataDir) {
    chosenDataDir() = std::move(dataDir);
}
const fs::path& PreferenceStore::dataDirInUse() {
    return chosenDataDir();
}

PreferenceStore::PreferenceStore() {
    if (!chosenDataDir().empty()) open(chosenDataDir());
}

PreferenceStore::~PreferenceStore() {
    close();
}

bool PreferenceStore::open(const fs::path& dataDir) {
    close();
    values_.clear();
    unsaved_.clear();
    forcedAside_.clear();
    restored_.clear();
    queueTrouble_.clear();
    failing_ = false;
    memoryFromFile_ = false;
    if (dataDir.empty()) return false;
    // SQLite may read a relative name that starts with "file:" as a URI naming some other file; a full path
    // never does, and it stays the same folder if the working folder changes.
    std::error_code ec;
    dataDir_ = fs::absolute(dataDir, ec);
    if (ec) dataDir_ = dataDir;
    return connect();
}

void PreferenceStore::close() {
    if (connection_ && connection_->writer && queue_) {
        // The store's thread stops first; whatever it had not committed yet is committed here.
        connection_->writer.reset();
        queue_->takeBack(unsaved_, std::unique_lock(queue_->mutex));
    }
    if (!dataDir_.empty() && !unsaved_.empty() && batchDepth_ == 0) {
        save();  // one last try: the file may have become writable since the last write
        if (!unsaved_.empty()) {
            std::string keys;
            for (const std::string& key : unsaved_) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
            const bool queued = queue_ && queue_->state.unmarked();
            logError("Preferences: " + std::to_string(unsaved_.size()) + " change(s) could not be saved to " +
                     inQuotes(filePath()) +
                     (queued ? "; they wait in " + inQuotes(queue_->file.path()) + " for the next start: "
                             : " and are lost: ") +
                     keys + ".");
        }
    }
    connection_.reset();
    if (queue_) {
        // A queue that holds nothing the file lacks goes; one that does stays for the next start.
        queue_->file.close(!queue_->state.unmarked());
        queue_.reset();
    }
    dataDir_.clear();
    unsaved_.clear();
}

fs::path PreferenceStore::filePath() const {
    return dataDir_.empty() ? fs::path() : dataDir_ / kFileName;
}

int PreferenceStore::getInt(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

std::string PreferenceStore::getString(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

std::vector<std::pair<std::string, PreferenceStore::Value>> PreferenceStore::all() const {
    return {values_.begin(), values_.end()};
}

std::string PreferenceStore::refusal(std::string_view key, std::string_view text) {
    if (key.empty()) return "a key must not be empty";
    if (key.size() > kMaxKeyBytes)
        return "a key may be at most " + std::to_string(kMaxKeyBytes) + " bytes, this one is " +
               std::to_string(key.size());
    if (text.size() > kMaxTextBytes)
        return "a text may be at most " + std::to_string(kMaxTextBytes) + " bytes, this one is " +
               std::to_string(text.size());
    return {};
}

bool PreferenceStore::setInt(std::string_view key, int value) {
    if (const std::string why = refusal(key); !why.empty()) {
        logError("Preferences: a write was refused (" + why + ")");
        return false;
    }
    write(key, value);
    return true;
}
bool PreferenceStore::setString(std::string_view key, std::string_view value) {
    if (const std::string why = refusal(key, value); !why.empty()) {
        logError("Preferences: a write was refused (" + why + ")");
        return false;
    }
    write(key, std::string(value));
    return true;
}

void PreferenceStore::write(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    if (dataDir_.empty()) return;
    unsaved_.insert(it->first);
    if (batchDepth_ == 0) save();
}

PreferenceStore::Batch::Batch(PreferenceStore& store) : store_(store) {
    ++store_.batchDepth_;
}

PreferenceStore::Batch::~Batch() {
    if (--store_.batchDepth_ == 0 && !store_.unsaved_.empty()) store_.save();
}

void PreferenceStore::save() {
    if (queue_ && saveToQueue()) return;
    std::string why;
    // While the queue holds records after its last mark, a write goes there first, then into the file.
    const bool queueFirst = queue_ && queue_->state.now() == Phase::QueueFirst && memoryFromFile_;
    if (queueFirst) {
        WriteQueue::Writes writes;
        for (const std::string& key : unsaved_) writes.emplace_back(key, values_.find(key)->second);
        {
            std::lock_guard lock(queue_->mutex);
            if (!queue_->file.append(writes, why)) why = "the queue " + inQuotes(queue_->file.path()) + ": " + why;
        }
        if (why.empty()) reach(Step::QueuedFirst);
    }
    bool damaged = false;
    bool ok = why.empty() && (connection_ || connect()) && commitUnsaved(why, damaged);
    if (!ok && damaged) {
        // The file went bad while the game ran. Memory holds every value, so a fresh file gets all of them.
        for (const auto& [key, value] : values_) unsaved_.insert(key);
        forcedAside_ = why;
        ok = connect() && commitUnsaved(why, damaged);
    }
    if (ok) {
        reach(Step::Committed);
        if (queueFirst) {
            std::string markWhy;
            bool marked = false;
            {
                std::unique_lock lock(queue_->mutex);
                // (A file found damaged meanwhile was replaced, and the queue marked, as it was read back.)
                if (queue_->state.now() == Phase::QueueFirst && queue_->file.appendMark(markWhy)) {
                    queue_->state.move(Phase::Direct, lock);
                    marked = true;
                }
            }
            // The store's thread syncs the mark and empties the file.
            if (marked) reach(Step::Marked);
            if (marked && connection_->writer) connection_->writer->kick();
        }
        if (failing_)
            logInfo("Preferences: saving to " + inQuotes(filePath()) + " works again; every change is saved.");
        failing_ = false;
        Connection& c = *connection_;
        if (c.writer && !queue_) {
            c.writer->logGrew(c.logPages);
        } else if (c.writer && c.logPages < kCheckpointPages) {
            c.nextCopyBack = kCheckpointPages;
        } else if (c.writer && c.logPages >= c.nextCopyBack) {
            // From the next write on, writes are queued while the store's thread copies the log back.
            // While the store's thread empties the file (or holds the lock for a moment) it is asked again at a
            // later write: this one does not wait for it.
            std::unique_lock lock(queue_->mutex, std::try_to_lock);
            const Phase phase = queue_->state.now();
            if (lock.owns_lock() && (phase == Phase::Direct || phase == Phase::QueueFirst)) {
                queue_->dropCommitted();
                queue_->state.move(phase == Phase::Direct ? Phase::Serving : Phase::ServingQueued, lock);
                lock.unlock();
                reach(Step::AskedForCopyBack);
                c.nextCopyBack = c.logPages + kCheckpointRetryPages;
                c.writer->kick();
            }
        }
        return;
    }
    failing_ = true;
    tellPlayer(kNoticeUnsaved);
    if (!why.empty()) {
        logError("Preferences: could not save to " + inQuotes(filePath()) + " (" + why + "). " +
                 std::to_string(unsaved_.size()) +
                 " unsaved change(s) are kept in memory and saved on the next write.");
    }
}

/// While the store's thread is in charge, appends the unsaved writes to the queue as one record and hands them
/// to it. True when that is done with (saved, or failed and logged); false when the write is the main thread's
/// to commit.
bool PreferenceStore::saveToQueue() {
    // Only this thread moves the queue into the states in which the store's thread commits, so outside them it
    // needs no lock to know the write is its own; above all not while the store's thread holds the lock to cut
    // the file, which can wait for the disk.
    if (!queue_->state.queued()) return false;
    // The record and its bytes are made before the lock is taken: memory that has to come from the system never
    // holds up the store's thread, nor this one behind it.
    WriteQueue::Writes writes = queue_->recycled();
    for (const std::string& key : unsaved_) writes.emplace_back(key, values_.find(key)->second);
    queue_->file.prepare(writes);
    std::unique_lock lock = lockSoon(queue_->mutex);
    const Phase phase = queue_->state.now();
    if (queue_->damaged) {
        lock.unlock();
        takeOverFromWriter();
        return false;
    }
    if (phase == Phase::HandedBack) {
        // What is still queued is committed here with this write, the queue first (see Phase::QueueFirst).
        queue_->takeBack(unsaved_, lock);
        lock.unlock();
        reach(Step::TookBack);
        return false;
    }
    std::string why;
    const bool ok = queue_->file.appendPrepared(why);
    if (ok) {
        queue_->dropCommitted();
        queue_->pending.push_back(std::move(writes));
        if (phase == Phase::Serving) queue_->state.move(Phase::ServingQueued, lock);
    }
    std::string failure;
    if (queue_->failure != queue_->reported) failure = queue_->reported = queue_->failure;
    lock.unlock();
    if (!failure.empty())
        logError("Preferences: the writes queued in " + inQuotes(queue_->file.path()) + " wait for " +
                 inQuotes(filePath()) + " (" + failure +
                 "); they are kept in the queue and go on to the file once it can be written.");
    if (ok) {
        reach(Step::Queued);
        connection_->writer->kick();
        unsaved_.clear();
        if (failing_)
            logInfo("Preferences: saving to " + inQuotes(filePath()) + " works again; every change is saved.");
        failing_ = false;
        return true;
    }
    failing_ = true;
    tellPlayer(kNoticeUnsaved);
    logError("Preferences: could not save to " + inQuotes(queue_->file.path()) + " (" + why + "). " +
             std::to_string(unsaved_.size()) + " unsaved change(s) are kept in memory and saved on the next write.");
    return true;
}

/// The store's thread found the file damaged. Its queued writes are the main thread's to commit again, into a new
/// file made from memory once the damaged one is set aside.
void PreferenceStore::takeOverFromWriter() {
    // The store's thread stops first: a wake-up given before its failure may have set it serving again.
    connection_.reset();
    std::string why;
    {
        std::unique_lock lock(queue_->mutex);
        queue_->takeBack(unsaved_, lock);
        queue_->damaged = false;
        why = std::exchange(queue_->failure, {});
        queue_->reported.clear();
    }
    forcedAside_ = why;
}

void PreferenceStore::tellPlayer(const char* notice) {
    if (told_.insert(notice).second) notices_.emplace_back(notice);
}

void PreferenceStore::setStepHook(std::function<void(Step)> hook) {
    stepHook() = std::move(hook);
}

std::vector<std::string> PreferenceStore::takePlayerNotices() {
    return std::exchange(notices_, {});
}

bool PreferenceStore::commitUnsaved(std::string& why, bool& damaged) {
    Connection& c = *connection_;
    try {
        c.begin->run();
        try {
            for (const std::string& key : unsaved_) {
                const Value& value = values_.find(key)->second;
                c.upsert->bindText(1, key);
                if (const int* i = std::get_if<int>(&value)) {
                    c.upsert->bindInt(2, *i);
                } else {
                    c.upsert->bindText(2, std::get<std::string>(value));
                }
                c.upsert->run();
            }
            c.commit->run();
        } catch (const SqlFailure&) {
            if (!sqlite3_get_autocommit(c.db)) {
                try {
                    c.rollback->run();
                } catch (const SqlFailure&) {
                    // The connection is dropped below; SQLite rolls back whatever is left when it closes.
                }
            }
            throw;
        }
    } catch (const SqlFailure& f) {
        why = f.message;
        damaged = isDamage(f.code);
        // A fresh connection on the next write reloads the file, so nothing half-known is kept.
        connection_.reset();
        return false;
    }
    unsaved_.clear();
    return true;
}

bool PreferenceStore::connect() {
    connection_.reset();
    std::error_code ec;
    fs::create_directories(dataDir_, ec);
    if (ec) {
        logError("Preferences: cannot make the data folder " + inQuotes(dataDir_) + " (" + ec.message() +
                 "). Progress is kept in memory and saved as soon as the folder can be written.");
        return false;
    }
    const fs::path file = dataDir_ / kFileName;
    if (!queue_) openQueue();
    // Once a file was read in this run, memory holds the whole progress: a file found bad from then on is
    // replaced by one made from memory, never by fresh progress.
    const bool rebuildFromMemory = memoryFromFile_;
    std::string why = forcedAside_;
    std::map<std::string, Value, std::less<>> loaded;
    Outcome outcome = forcedAside_.empty() ? openFile(file, loaded, why) : Outcome::Damaged;
    if (outcome == Outcome::Damaged && !fs::exists(file, ec)) {
        forcedAside_.clear();  // it is gone already: start a fresh one
        why.clear();
        outcome = openFile(file, loaded, why);
    }
    bool salvagedAny = false;
    if (outcome == Outcome::Damaged) {
        std::string moveWhy;
        const fs::path movedTo = moveAside(file, moveWhy);
        if (movedTo.empty()) {
            logError("Preferences: " + inQuotes(file) + " cannot be read as saved progress (" + why +
                     ") and could not be moved aside (" + moveWhy +
                     "). It is left untouched; progress is kept in memory only for now.");
            return false;
        }
        forcedAside_.clear();
        tellPlayer(kNoticeSetAside);
        // What the damaged file still holds is better than nothing: a new file starts from it.
        auto salvaged = rebuildFromMemory ? decltype(values_){} : salvage(movedTo);
        logError("Preferences: " + inQuotes(file) + " cannot be read as saved progress (" + why +
                 "). It was moved aside, untouched, to " + inQuotes(movedTo) +
                 (rebuildFromMemory  ? "; a new file is made from the progress the game holds in memory."
                  : salvaged.empty() ? "; the game starts with fresh progress."
                                     : "; a new file is made from the " + std::to_string(salvaged.size()) +
                                           " value(s) it still holds that could be read."));
        if (rebuildFromMemory)
            for (const auto& [key, value] : values_) unsaved_.insert(key);
        for (auto& [key, value] : salvaged) {
            values_[key] = std::move(value);
            unsaved_.insert(key);
        }
        loaded.clear();
        why.clear();
        salvagedAny = !salvaged.empty();
        outcome = openFile(file, loaded, why);
    }
    if (outcome == Outcome::Ready || outcome == Outcome::ReadOnly) {
        if (!memoryFromFile_ && !loaded.empty() && !unsaved_.empty()) {
            // The file could not be read when the game started, so these changes were worked out from fresh
            // progress (cash 0, level 1 open); laid over the saved progress they would undo it.
            logError("Preferences: " + inQuotes(file) + " can be read again; its saved progress is restored and " +
                     std::to_string(unsaved_.size()) +
                     " change(s) made while it could not be read are dropped, as they were based on empty progress.");
            unsaved_.clear();
        }
        // Writes that have not reached the file yet are newer than what it holds, and this run's are newer than
        // those a queue kept from the last one.
        const bool restoring = !memoryFromFile_ && !restored_.empty();
        const std::set<std::string, std::less<>> thisRun = unsaved_;
        if (!memoryFromFile_) restoreFromQueue(loaded);
        for (const std::string& key : thisRun) loaded[key] = values_.find(key)->second;
        values_ = std::move(loaded);
        memoryFromFile_ = true;
        salvagedAny = salvagedAny || restoring;
    }
    if (outcome == Outcome::Ready) {
        logInfo("Preferences: keeping progress in " + inQuotes(file) + ".");
        if (salvagedAny) {
            // Kept at once: the damaged file is aside now, so a run stopped before its next write would lose them.
            std::string saveWhy;
            bool damaged = false;
            // The queue is emptied once this commit is in: it waits for the disk, so that a power cut after that
            // cannot lose what the queue held.
            sqlite3_exec(connection_->db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            const bool committed = commitUnsaved(saveWhy, damaged);
            if (connection_) sqlite3_exec(connection_->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            if (!committed) {
                logError("Preferences: the values read back could not be saved yet (" + saveWhy +
                         "); they are kept in memory.");
                return false;
            }
            finishQueue();
        }
        return true;
    }
    if (outcome == Outcome::ReadOnly) {
        logError("Preferences: " + inQuotes(file) + " can be read but not written (" + why +
                 "). Its progress is loaded; changes are kept in memory and saved as soon as it can be written.");
    } else {
        logError("Preferences: cannot use " + inQuotes(file) + " (" + why +
                 "). Progress is kept in memory and saved as soon as the file can be written.");
    }
    return false;
}

/// Takes the queue file beside the store and reads back what a game that stopped left in it. Without it the store
/// still saves every write, committing each on the main thread.
void PreferenceStore::openQueue() {
    if constexpr (!kOwnThread) return;
    const fs::path path = dataDir_ / (std::string(kFileName) + WriteQueue::kSuffix);
    auto queue = std::make_unique<Queue>();
    std::string why;
    bool heldElsewhere = false;
    if (!queue->file.open(path, why, heldElsewhere)) {
        if (why != queueTrouble_)
            logInfo("Preferences: " + inQuotes(path) + " is not used (" + why + "); " +
                    (heldElsewhere ? "this copy of the game commits" : "the game commits") +
                    " every write itself, and a write may now and then take as long as the disk.");
        queueTrouble_ = why;
        return;
    }
    queueTrouble_.clear();
    restored_.clear();
    std::string readWhy;
    const WriteQueue::Contents contents = queue->file.read(readWhy);
    std::size_t writes = 0;
    for (const auto& record : contents.records) {
        writes += record.size();
        for (const auto& [key, value] : record) restored_.emplace_back(key, value);
    }
    const std::string where = inQuotes(path);
    if (!readWhy.empty()) {
        logError("Preferences: " + where + " could not be read to its end (" + readWhy + "); the " +
                 std::to_string(contents.records.size()) + " record(s) read before that are kept.");
    } else if (contents.damaged) {
        // Kept as it is for a look, beside the store; what comes after the damage cannot be told from noise.
        const fs::path copy = path.string() + ".unreadable-" + utcStamp();
        std::error_code ec;
        fs::copy_file(path, copy, fs::copy_options::skip_existing, ec);
        logError("Preferences: " + where + " is damaged: " + contents.problem + ". The " +
                 std::to_string(contents.records.size()) + " record(s) before it are kept; the " +
                 std::to_string(queue->file.size() - contents.goodBytes) + " byte(s) from there on are dropped" +
                 (ec ? " (a copy could not be kept: " + ec.message() + ")."
                     : "; a copy is kept in " + inQuotes(copy) + "."));
    } else if (!contents.problem.empty()) {
        logInfo("Preferences: in " + where + ", " + contents.problem +
                " by the game stopping while it was written: that write was never reported saved and is dropped.");
    }
    if (!contents.records.empty())
        logInfo("Preferences: " + std::to_string(writes) + " write(s) kept in " + where +
                " when the game last stopped are laid over " + inQuotes(dataDir_ / kFileName) + ".");
    // Later records must follow the last whole one, not a part of one.
    if (contents.goodBytes < queue->file.size() && !queue->file.truncate(contents.goodBytes, why)) {
        logError("Preferences: " + where + " cannot be cut back to its last whole record (" + why +
                 "); the game commits every write itself.");
        return;
    }
    queue->state.start(contents.records.empty() ? Phase::Direct : Phase::QueueFirst);
    queue_ = std::move(queue);
}

/// Lays the writes read back from the queue over what the file holds, as unsaved changes.
void PreferenceStore::restoreFromQueue(std::map<std::string, Value, std::less<>>& loaded) {
    for (auto& [key, value] : restored_) {
        loaded[key] = std::move(value);
        unsaved_.insert(key);
    }
    restored_.clear();
}

/// The file has everything the queue held: it starts empty again.
void PreferenceStore::finishQueue() {
    if (!queue_ || queue_->state.now() != Phase::QueueFirst) return;
    std::string why;
    std::unique_lock lock(queue_->mutex);
    if (queue_->file.truncate(0, why)) {
        queue_->state.move(Phase::Direct, lock);
    } else {
        logError("Preferences: " + inQuotes(queue_->file.path()) + " could not be emptied (" + why +
                 "); it is marked as saved instead.");
        if (queue_->file.appendMark(why)) queue_->state.move(Phase::Direct, lock);
    }
}

/// Checks that the file is the game's own store (or an empty file) and reads its values into `loaded`. Ready when
/// they are loaded (`fresh`: the file holds nothing yet), Damaged with `why` when the file is not saved progress
/// the game can read. Nothing here writes to the file. Throws SqlFailure when SQLite cannot read it at all.
PreferenceStore::Outcome PreferenceStore::readProgress(Connection& c, std::map<std::string, Value, std::less<>>& loaded,
                                                       std::string& why, bool& fresh) {
    sqlite3* db = c.db;
    const int applicationId = pragmaInt(db, "PRAGMA application_id");
    fresh = false;
    if (applicationId == 0) {
        if (pragmaInt(db, "SELECT count(*) FROM sqlite_schema") != 0) {
            why = "it is a database of another program";
            return Outcome::Damaged;
        }
        fresh = true;  // new, or made by a run that stopped before its first commit
        return Outcome::Ready;
    }
    if (applicationId != kApplicationId) {
        why = "it is a database of another program";
        return Outcome::Damaged;
    }
    if (const int version = pragmaInt(db, "PRAGMA user_version"); version != kSchemaVersion) {
        why = "it was written by another version of the game (layout " + std::to_string(version) + ")";
        return Outcome::Damaged;
    }
    Statement check(db, "PRAGMA integrity_check(1)");
    const std::string verdict = check.step() ? check.columnText(0) : "no answer";
    check.reset();
    if (verdict != "ok") {
        why = "integrity check: " + oneLine(verdict);
        return Outcome::Damaged;
    }
    Statement rows(db, "SELECT key, value FROM prefs");
    while (rows.step()) {
        if (rows.columnType(0) != SQLITE_TEXT) {
            why = "a key that is not text";
            return Outcome::Damaged;
        }
        std::string key = rows.columnText(0);
        const int type = rows.columnType(1);
        if (type == SQLITE_INTEGER) {
            const std::int64_t v = rows.columnInt(1);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                why = "the value of \"" + key + "\" is out of range";
                return Outcome::Damaged;
            }
            loaded[std::move(key)] = static_cast<int>(v);
        } else if (type == SQLITE_TEXT) {
            loaded[std::move(key)] = rows.columnText(1);
        } else {
            why = "the value of \"" + key + "\" is neither a number nor a text";
            return Outcome::Damaged;
        }
    }
    rows.reset();
    return Outcome::Ready;
}

/// A folder the game may not write keeps SQLite from making the files it reads a write-ahead-logged store
/// with. When the store was closed cleanly (no log beside it) the file alone holds everything, so it is read
/// as a file that nobody changes. Ready when that worked: the values are in `loaded`.
PreferenceStore::Outcome PreferenceStore::readUnwritable(const fs::path& file,
                                                         std::map<std::string, Value, std::less<>>& loaded,
                                                         std::string& why) {
    std::error_code ec;
    if (fs::exists(file.string() + "-wal", ec)) return Outcome::Unavailable;
    const std::string uri = immutableUri(file);
    Connection c;
    c.file = file;
    const int rc = sqlite3_open_v2(uri.c_str(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
    try {
        bool fresh = false;
        std::string damage;
        if (readProgress(c, loaded, damage, fresh) == Outcome::Damaged) {
            loaded.clear();
            why = damage;
            return Outcome::Damaged;
        }
    } catch (const SqlFailure& f) {
        loaded.clear();
        if (isDamage(f.code)) {
            why = f.message;
            return Outcome::Damaged;
        }
        return Outcome::Unavailable;
    }
    return Outcome::Ready;
}

PreferenceStore::Outcome PreferenceStore::openFile(const fs::path& file,
                                                   std::map<std::string, Value, std::less<>>& loaded,
                                                   std::string& why) {
    auto c = std::make_unique<Connection>();
    c->file = file;
    std::error_code ec;
    const bool existed = fs::exists(file, ec);
    if (existed && !writable(file)) {
        // Opened for writing, SQLite would make read-only companions beside it; read it as it stands instead.
        const Outcome read = readUnwritable(file, loaded, why);
        if (read == Outcome::Ready)
            why = writable(file.parent_path()) ? "the file is read-only" : "it or its folder is read-only";
        return read == Outcome::Ready ? Outcome::ReadOnly : read;
    }
    if (existed && !companionsWritable(file, why)) return Outcome::Unavailable;
    const int flags = SQLITE_OPEN_READWRITE | (existed ? 0 : SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(file.c_str(), &c->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        why = c->db ? sqlite3_errmsg(c->db) : sqlite3_errstr(rc);
        return isDamage(rc) ? Outcome::Damaged : Outcome::Unavailable;
    }
    try {
        if (sqlite3_busy_timeout(c->db, kBusyTimeoutMs) != SQLITE_OK) fail(c->db, SQLITE_ERROR, "busy timeout");
        bool fresh = false;
        try {
            // Nothing writes to the file until it has proved to be the game's own (or empty).
            if (readProgress(*c, loaded, why, fresh) == Outcome::Damaged) return Outcome::Damaged;
        } catch (const SqlFailure& f) {
            const int primary = f.code & 0xff;
            if (existed && (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN)) {
                loaded.clear();
                std::string damage;
                const Outcome read = readUnwritable(file, loaded, damage);
                if (read == Outcome::Ready) {
                    why = "it or its folder is read-only";
                    return Outcome::ReadOnly;
                }
                if (read == Outcome::Damaged) {
                    why = damage;
                    return Outcome::Damaged;
                }
            }
            throw;
        }
        if (sqlite3_db_readonly(c->db, "main") == 1) {
            why = "the file is read-only";
            return Outcome::ReadOnly;
        }
        // Write-ahead log with synchronous=NORMAL: a commit is a write() into the log and returns without an
        // fsync. Once write() returns the data is the kernel's, so a killed or crashed game loses nothing it
        // was told was saved, and the file is always consistent. A power cut or kernel crash can lose the
        // commits made since the log was last synced (at each checkpoint, about every thousand commits; the
        // kernel itself writes dirty data out within about half a minute), rolling back to an earlier, whole
        // state; it never corrupts the file. FULL would fsync on every write, which costs milliseconds on
        // phone storage and would drop frames.
        bool logged = false;  // the file already kept a write-ahead log (every file the game wrote does)
        {
            Statement was(c->db, "PRAGMA journal_mode");
            logged = was.step() && was.columnText(0) == "wal";
            was.reset();
            Statement mode(c->db, "PRAGMA journal_mode=WAL");
            const std::string journal = mode.step() ? mode.columnText(0) : "";
            mode.reset();
            if (journal != "wal") fail(c->db, SQLITE_ERROR, "the file cannot use a write-ahead log (" + journal + ")");
        }
        execOrFail(c->db, "PRAGMA synchronous=NORMAL");
        // The only writes that wait for the disk are the copies of the log back into the file, one every thousand
        // or so commits, and the commit after each that starts the log over (it syncs the log's header): both run
        // on the store's own thread (see BackgroundWriter), never inside a commit of the game's. Each run starts
        // with an empty log. A file that kept no log until now (copied back from a backup, written by another
        // tool) has an empty one already, and SQLite refuses a truncating checkpoint ("database table is locked")
        // just after the integrity check of such a file.
        if (logged) execOrFail(c->db, "PRAGMA wal_checkpoint(TRUNCATE)");
        if constexpr (!kOwnThread) {
            // A browser page has one thread and its files live in memory: a checkpoint inside the commit is a
            // copy, not a sync, and keeps the log that goes to the browser's storage after every commit short.
            execOrFail(c->db, "PRAGMA wal_autocheckpoint=64");
        } else {
            execOrFail(c->db, "PRAGMA wal_autocheckpoint=0");
            c->writer = std::make_unique<BackgroundWriter>(file, queue_.get());
            sqlite3_wal_hook(
                c->db,
                [](void* connection, sqlite3* db, const char*, int pages) {
                    static_cast<Connection*>(connection)->logPages = pages;
                    if (pages >= kLogPagesLimit)
                        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                    return SQLITE_OK;
                },
                c.get());
        }
        if (fresh) {
            // One transaction: a run stopped half-way leaves a file that still counts as new.
            const std::string setup =
                "BEGIN IMMEDIATE;"
                "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT "
                "ROWID;"
                "PRAGMA application_id=" +
                std::to_string(kApplicationId) +
                ";"
                "PRAGMA user_version=" +
                std::to_string(kSchemaVersion) +
                ";"
                "COMMIT;";
            execOrFail(c->db, setup.c_str());
        } else if (kOwnThread) {
            // The first commit into a log syncs the log's header (and the folder, for a new log file) so that a
            // power cut cannot mix the frames of an older log into the new one. An empty log file holds no older
            // frames, so that first commit may skip the syncs; made here, with nothing in it, it keeps them out of
            // the game's first write and out of the start-up. With frames left in the log (another program
            // kept it from being emptied), or the lock held elsewhere, the first write does it, with the syncs.
            std::error_code sizeEc;
            if (sqlite3_exec(c->db, "PRAGMA synchronous=OFF; BEGIN IMMEDIATE", nullptr, nullptr, nullptr) ==
                    SQLITE_OK &&
                fs::file_size(file.string() + "-wal", sizeEc) == 0 && !sizeEc) {
                const std::string touch = "PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
                sqlite3_exec(c->db, touch.c_str(), nullptr, nullptr, nullptr);
            }
            if (!sqlite3_get_autocommit(c->db)) execOrFail(c->db, "ROLLBACK");
            execOrFail(c->db, "PRAGMA synchronous=NORMAL");
        }
        c->begin = std::make_unique<Statement>(c->db, "BEGIN IMMEDIATE");
        c->commit = std::make_unique<Statement>(c->db, "COMMIT");
        c->rollback = std::make_unique<Statement>(c->db, "ROLLBACK");
        c->upsert = std::make_unique<Statement>(
            c->db,
            "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    } catch (const SqlFailure& f) {
        why = f.message;  // closing the connection rolls back anything left open
        loaded.clear();
        return isDamage(f.code) ? Outcome::Damaged : Outcome::Unavailable;
    }
    connection_ = std::move(c);
    return Outcome::Ready;
}

}  // namespace sky
