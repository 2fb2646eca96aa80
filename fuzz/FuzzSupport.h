// Small helpers the fuzz targets share: a private scratch folder, input written to a file, input split in parts.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Log.h"

namespace sky::fuzz {

/// A scratch folder of this process, made once and emptied by the caller as it needs.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("skycut-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

/// Writes bytes to a file, replacing what it held.
inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The log keeps its lines but stops echoing them: a fuzzer prints millions.
inline void quietLog() {
    static const bool once = [] {
        Log::get().setEcho(false);
        return true;
    }();
    (void)once;
    Log::get().clear();
}

/// A broken promise: says which, with the log lines of this input, and stops the run so the input is kept.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    for (const LogLine& l : Log::get().since(0)) std::fprintf(stderr, "  log: %s\n", l.text.c_str());
    std::abort();
}

/// The input cut at each separator, at most `limit` parts (the rest stays in the last one).
inline std::vector<std::string> split(std::string_view text, char separator, std::size_t limit) {
    std::vector<std::string> parts;
    while (parts.size() + 1 < limit) {
        const std::size_t at = text.find(separator);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.emplace_back(text);
    return parts;
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace sky::fuzz
