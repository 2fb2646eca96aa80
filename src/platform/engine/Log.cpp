#include "platform/engine/Log.h"

#include <cstdio>

namespace sky {

Log& Log::get() {
    static Log log;
    return log;
}

void Log::info(std::string_view text) { write(text, false); }
void Log::error(std::string_view text) { write(text, true); }

void Log::write(std::string_view text, bool error) {
    std::lock_guard lock(mutex_);
    lines_.push_back({std::string(text), error});
    if (echo_) {
        std::fprintf(stderr, "%s%.*s\n", error ? "[error] " : "", static_cast<int>(text.size()), text.data());
    }
}

std::size_t Log::size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

std::vector<LogLine> Log::since(std::size_t from) const {
    std::lock_guard lock(mutex_);
    if (from >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}

bool Log::contains(std::string_view text, std::size_t from) const { return count(text, from) > 0; }

std::size_t Log::count(std::string_view text, std::size_t from) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (std::size_t i = from; i < lines_.size(); ++i) n += lines_[i].text == text;
    return n;
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void Log::setEcho(bool echo) {
    std::lock_guard lock(mutex_);
    echo_ = echo;
}

}  // namespace sky
