/*
 * Keeps recent lines in memory and translates between two indices: the caller's, which counts from
 * the last clear(), and the place in lines_, which is base_ lower. Both writers go through
 * write(), which trims, appends and echoes under one lock, so stderr gets the lines in the
 * record's order. Readers hand out copies or numbers, never a view into lines_.
 */
#include "platform/engine/Log.h"

#include <algorithm>
#include <cstdio>

namespace sky {

Log& Log::get() {
    static Log log;
    return log;
}

void Log::info(std::string_view text) {
    write(text, false);
}
void Log::error(std::string_view text) {
    write(text, true);
}

void Log::write(std::string_view text, bool error) {
    std::lock_guard lock(mutex_);
    if (lines_.size() >= capacity_) {
        const std::size_t drop = std::max<std::size_t>(1, lines_.size() / 2);
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
        base_ += drop;
    }
    lines_.push_back({std::string(text), error});
    if (echo_) {
        std::fprintf(stderr, "%s%.*s\n", error ? "[error] " : "", static_cast<int>(text.size()), text.data());
    }
}

std::size_t Log::size() const {
    std::lock_guard lock(mutex_);
    return base_ + lines_.size();
}

std::size_t Log::oldest() const {
    std::lock_guard lock(mutex_);
    return base_;
}

void Log::setCapacity(std::size_t lines) {
    std::lock_guard lock(mutex_);
    capacity_ = std::max<std::size_t>(1, lines);
}

std::vector<LogLine> Log::since(std::size_t from) const {
    std::lock_guard lock(mutex_);
    const std::size_t i = first(from);
    if (i >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(i), lines_.end()};
}

bool Log::contains(std::string_view text, std::size_t from) const {
    // Takes no lock here, since count() locks and mutex_ is not recursive.
    return count(text, from) > 0;
}

std::size_t Log::count(std::string_view text, std::size_t from) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (std::size_t i = first(from); i < lines_.size(); ++i) n += lines_[i].text == text;
    return n;
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    // Indices start over, so one saved earlier no longer names the same line.
    base_ = 0;
}

void Log::setEcho(bool echo) {
    std::lock_guard lock(mutex_);
    echo_ = echo;
}

std::string withNulShown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == '\0')
            out += "\\0";
        else
            out += ch;
    }
    return out;
}

}  // namespace sky
