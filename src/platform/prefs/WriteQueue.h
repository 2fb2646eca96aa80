#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sky {

/// The small file beside the preference store's database ("prefs.sqlite-queue") that takes writes while the
/// database is busy copying its log back, so that a save never waits for the disk on the main thread.
///
/// Each write (a single key, or a whole batch) is one record, appended with one write(): once that returns, the
/// kernel holds it and a killed game keeps it. A record is framed by its length and a checksum, so a record cut
/// short by a kill, or bytes spoilt on the disk, are told apart from whole records when the file is read back.
/// A mark record says that everything before it is in the database; only records after the last mark are
/// replayed at the next start.
///
/// The file is locked while open, so two stores never append to the same queue. Not thread-safe: the store guards
/// it with its own mutex, except for writeMark(), which its own thread calls without the mutex so that an append on
/// the main thread never waits for that thread's write to the disk.
class WriteQueue {
public:
    using Value = std::variant<int, std::string>;
    /// The writes of one record, in the order they were made (a later write of a key wins).
    using Writes = std::vector<std::pair<std::string, Value>>;

    static constexpr const char* kSuffix = "-queue";
    /// The longest record read back, in bytes: a batch of every key at its longest text is far below it, and a
    /// spoilt length field above it is not mistaken for a write still being appended.
    static constexpr std::uint32_t kMaxRecordBytes = 64u << 20;
    /// Bytes before each record's payload: a marker, the payload's length and its checksum.
    static constexpr std::size_t kHeaderBytes = 12;

    /// What reading a queue found.
    struct Contents {
        std::vector<Writes> records;  ///< records after the last mark, oldest first
        std::uint64_t goodBytes = 0;  ///< where the readable part of the file ends
        /// Empty when the file ends on a whole record; otherwise what is wrong at `goodBytes`.
        std::string problem;
        /// True when the bytes at `goodBytes` are spoilt; false when the last record was only cut short (the game
        /// stopped while appending it, so it was never reported saved).
        bool damaged = false;
    };

    WriteQueue() = default;
    ~WriteQueue();
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    /// The bytes of one record holding `writes` (or a mark).
    static std::string encode(const Writes& writes);
    static std::string encodeMark();
    /// Reads records from the start of `bytes` until the end or the first record that is cut short or spoilt.
    static Contents parse(std::string_view bytes);

    /// Opens `path` (making it if missing) and takes its lock. False with `why` when it cannot be opened, or
    /// another store holds it (`heldElsewhere`).
    bool open(const std::filesystem::path& path, std::string& why, bool& heldElsewhere);
    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    /// Everything the file holds now.
    Contents read(std::string& why) const;

    /// Appends one record with one write(). False with `why` (disk full, file too big) when it did not all reach
    /// the file; what did is cut off again, so the file still ends on a whole record.
    bool append(const Writes& writes, std::string& why);
    /// append() in two halves: prepare() makes the record's bytes and needs no lock (only one thread appends);
    /// appendPrepared() writes them, under the store's mutex.
    void prepare(const Writes& writes);
    bool appendPrepared(std::string& why);
    bool appendMark(std::string& why);

    /// Keeps room for a mark at the end of the file and returns where it starts. The caller writes it there with
    /// writeMark() outside the store's mutex, then says how that went with markWritten(). Until then the next
    /// append writes the same mark in front of its own record in one write(), so a record never follows a hole
    /// however the two writes land (a kill between them keeps a file of whole records).
    std::uint64_t reserveMark();
    /// Writes the mark reserveMark() kept room for at `at`. Safe beside append() on another thread: an append that
    /// overlaps it writes the very same bytes there.
    bool writeMark(std::uint64_t at, std::string& why) const;
    /// After writeMark(): true when the file holds the mark (`wrote`, or an append wrote it in front of its
    /// record); false when it does not, and the room kept for it is given back (the file ends where it did).
    bool markWritten(bool wrote, std::string& why);
    /// A mark is reserved and markWritten() has not been called yet.
    bool markPending() const { return markPending_; }
    /// Waits until the disk has what the file holds (for power cuts; a kill needs no sync).
    bool sync(std::string& why);
    /// Cuts the file to `bytes` and syncs it.
    bool truncate(std::uint64_t bytes, std::string& why);
    /// Cuts the file to `bytes` without waiting for the disk.
    bool cut(std::uint64_t bytes, std::string& why);
    std::uint64_t size() const { return size_; }

    /// Lets go of the file; `remove` deletes it first (only when it holds nothing the database lacks).
    void close(bool remove);

    /// Bytes of a mark record.
    static std::size_t markBytes();

private:
    /// Writes `bytes` at `at`, all of them or (false, with `why`) as many as went in before the failure, in `done`.
    bool writeAt(std::string_view bytes, std::uint64_t at, std::size_t& done, std::string& why) const;

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;  ///< where the next record goes (a reserved mark counts as written)
    std::uint64_t markAt_ = 0;
    bool markPending_ = false;  ///< a reserved mark that no append has written in front of its record yet
    /// A mark, then the bytes of the record being appended: the mark goes too when a reserved one may not be in
    /// the file yet. Kept between appends so that a write allocates nothing once the longest record has been seen.
    std::string encoded_;
};

}  // namespace sky
