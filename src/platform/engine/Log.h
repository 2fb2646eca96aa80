#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

/// One line of the game's log.
struct LogLine {
    std::string text;
    bool error = false;
};

/// The game's log: every line goes to stderr and into an in-memory record that tests and the
/// automation driver read. Safe to write from any thread; lines keep the order of their writes.
/// The record keeps the most recent lines only (a long fight writes a line a frame), but indices
/// keep counting from the start, so `since(i)` stays meaningful after old lines are let go.
class Log {
public:
    static Log& get();

    void info(std::string_view text);
    void error(std::string_view text);

    /// Number of lines written so far (the index the next line will get).
    std::size_t size() const;
    /// Lines from `from` on (an index into everything written since the last clear()); lines already
    /// let go are skipped.
    std::vector<LogLine> since(std::size_t from) const;
    /// Index of the oldest line still held.
    std::size_t oldest() const;
    /// How many lines the record holds at most before letting the oldest half go.
    void setCapacity(std::size_t lines);
    /// True when some line from `from` on has exactly this text.
    bool contains(std::string_view text, std::size_t from = 0) const;
    /// How many lines from `from` on have exactly this text.
    std::size_t count(std::string_view text, std::size_t from = 0) const;
    void clear();

    /// Turns the copy to stderr on or off (tests that write thousands of lines keep it off).
    void setEcho(bool echo);

private:
    void write(std::string_view text, bool error);
    mutable std::mutex mutex_;
    std::size_t first(std::size_t from) const { return from > base_ ? from - base_ : 0; }
    std::vector<LogLine> lines_;
    std::size_t base_ = 0;  ///< index of lines_[0]
    std::size_t capacity_ = 200'000;
    bool echo_ = true;
};

/// A message with each NUL byte written out as \0. Error messages are read back as C strings (`what()`), which
/// a NUL byte carried by a command or a data file (a name, a key) would otherwise cut short.
std::string withNulShown(std::string_view text);

inline void logInfo(std::string_view text) {
    Log::get().info(text);
}
inline void logError(std::string_view text) {
    Log::get().error(text);
}

}  // namespace sky
