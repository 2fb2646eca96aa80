#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sky {

class BackgroundWriter;

/// The engine's persistent key-value store of 32-bit integers and strings (`engine.service<PreferenceStore>()`).
///
/// Reads come from memory. Every write is visible to later reads at once and is on disk before the write returns
/// (it survives the game being killed), so the game never saves or flushes. A key that was never written reads
/// 0 or "".
///
/// A write is committed to the SQLite file on the main thread, which takes a write() and no wait for the disk. Now
/// and then (about every thousand commits) the file's log is copied back into it; while a thread of the store's
/// own does that and starts the log over (the steps that wait for the disk), writes are appended to a small queue
/// file beside it instead ("prefs.sqlite-queue", see WriteQueue) and that thread commits them. A queue left behind
/// by a game that stopped is laid over the file at the next start.
/// A key holds one value: writing an integer over a string (or the other way) replaces it, and reading it as the
/// other kind gives 0 or "".
///
/// Without a data folder the store lives in memory only (tests). With one, it keeps its values in
/// `<folder>/prefs.sqlite`. A file that is damaged or was not written by the game is moved aside, never
/// overwritten, and the game starts with fresh progress; a file that cannot be written keeps the game going on
/// what memory holds, and the store tries again on the next write. Main thread only.
class PreferenceStore {
public:
    using Value = std::variant<int, std::string>;

    static constexpr const char* kFileName = "prefs.sqlite";
    /// The longest key and the longest text value the store takes, in bytes: far beyond what the game saves,
    /// short of what would make every save slow or fill the phone's storage.
    static constexpr std::size_t kMaxKeyBytes = 256;
    static constexpr std::size_t kMaxTextBytes = 64 * 1024;

    /// Why a write of that key (and text) would be refused, or empty when it would be taken.
    static std::string refusal(std::string_view key, std::string_view text = {});

    /// In memory, unless the app chose a data folder with useDataDir(): then that folder's file is opened.
    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// The app, at start-up: the folder that stores made from now on keep their file in (empty: in memory).
    static void useDataDir(std::filesystem::path dataDir);
    static const std::filesystem::path& dataDirInUse();

    /// Keeps the store in `dataDir/prefs.sqlite` (the folder is made if missing). What memory held before is
    /// replaced by what the file holds. True when the file is open for writing; otherwise the log says why and
    /// the store goes on in memory, trying the file again on the next write.
    bool open(const std::filesystem::path& dataDir);
    /// Lets go of the file; the values stay readable and later writes stay in memory.
    void close();

    int getInt(std::string_view key) const;
    /// Writes a value. An empty key, a key over kMaxKeyBytes or a text over kMaxTextBytes is refused with a log
    /// line and changes nothing (false).
    bool setInt(std::string_view key, int value);
    std::string getString(std::string_view key) const;
    bool setString(std::string_view key, std::string_view value);
    /// Every key with its value, in key order.
    std::vector<std::pair<std::string, Value>> all() const;

    /// Writes made while a Batch lives are visible at once and committed in one transaction when the outermost
    /// Batch ends, so a step that writes two keys (pay for a kite, then own it) is never half saved.
    class Batch {
    public:
        explicit Batch(PreferenceStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PreferenceStore& store_;
    };

    /// The file in use (empty when the store lives in memory).
    std::filesystem::path filePath() const;
    /// A file is open for writing and holds every write made so far.
    bool saved() const { return connection_ != nullptr && unsaved_.empty(); }
    /// Writes held in memory that the file does not have yet.
    std::size_t unsavedCount() const { return unsaved_.size(); }

    /// What the player should be told about their saved progress, in the game's own words, each at most once a
    /// run ("Your progress could not be saved", "A damaged save was set aside"); taking them empties the list.
    /// The device shows them as toasts.
    std::vector<std::string> takePlayerNotices();
    static constexpr const char* kNoticeUnsaved = "Your progress could not be saved";
    static constexpr const char* kNoticeSetAside = "A damaged save was set aside";

    /// The steps of saving, each named after what has just been done, on the thread that does it.
    enum class Step : std::uint8_t {
        // the main thread
        QueuedFirst,       ///< a write went into the queue file ahead of its commit (records after the last mark)
        Committed,         ///< a commit into the database
        Marked,            ///< a mark after that commit: the queue file holds nothing the database lacks
        AskedForCopyBack,  ///< the store's thread is asked to copy the log back; writes are queued from now on
        Queued,            ///< a write was appended to the queue for the store's thread to commit
        TookBack,          ///< what the store's thread handed back is this write's to commit
        // the store's own thread
        Waiting,          ///< about to wait for work
        Woken,            ///< woken for work
        CopiedBack,       ///< the log was copied back into the database (as far as it could be)
        TookBatch,        ///< took what was queued, to commit it
        CommittedQueued,  ///< committed it (the first commit after a copy-back starts the log over)
        HandedBack,       ///< handed committing back to the main thread
        MarkReserved,     ///< kept room at the end of the queue file for a mark after its commits (not written yet)
        MarkAppended,     ///< marked the queue file after its commits
        MarkSynced,       ///< that mark is on disk
        Emptying,         ///< about to empty the queue file (it holds nothing after its mark)
        Cut,              ///< cut the file back to nothing
        Emptied,          ///< done emptying; the main thread commits again
    };
    /// Tests only: called at each Step on the thread that takes it, with no lock of the store's held, so that a
    /// test can hold one thread there while the other goes on, or end the process there as a kill would. Set it
    /// while no store is open; an empty function clears it.
    static void setStepHook(std::function<void(Step)> hook);

private:
    friend class BackgroundWriter;
    struct Connection;
    struct Queue;
    enum class Outcome { Ready, ReadOnly, Damaged, Unavailable };

    void write(std::string_view key, Value value);
    void save();
    bool saveToQueue();
    void takeOverFromWriter();
    void openQueue();
    void restoreFromQueue(std::map<std::string, Value, std::less<>>& loaded);
    void finishQueue();
    bool connect();
    Outcome openFile(const std::filesystem::path& file, std::map<std::string, Value, std::less<>>& loaded,
                     std::string& why);
    bool commitUnsaved(std::string& why, bool& damaged);
    static Outcome readProgress(Connection& c, std::map<std::string, Value, std::less<>>& loaded, std::string& why,
                                bool& fresh);
    static Outcome readUnwritable(const std::filesystem::path& file, std::map<std::string, Value, std::less<>>& loaded,
                                  std::string& why);

    std::map<std::string, Value, std::less<>> values_;
    std::set<std::string, std::less<>> unsaved_;
    std::filesystem::path dataDir_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Queue> queue_;  ///< null without a data folder, or when the queue file cannot be had
    std::string queueTrouble_;      ///< why the queue file could not be had, as last logged
    /// Writes read back from the queue at open, laid over the file once it has been read (oldest first).
    std::vector<std::pair<std::string, Value>> restored_;
    std::string forcedAside_;  ///< why the file must be moved aside before it is used again
    int batchDepth_ = 0;
    bool failing_ = false;
    bool memoryFromFile_ = false;  ///< memory started from what the file held (or the file held nothing)
    void tellPlayer(const char* notice);
    std::vector<std::string> notices_;
    std::set<std::string, std::less<>> told_;
};

}  // namespace sky
