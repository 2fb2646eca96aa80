#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"

namespace sky::test {

/// A folder of its own under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "skycut-prefs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/// A second, independent connection to a store file: what another process would see on disk.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& file, int flags = SQLITE_OPEN_READWRITE) {
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("open: ") + sqlite3_errmsg(db_));
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    /// Every row of a query, each column as text (NULL as "<null>"); a failed statement as {"error: ..."}.
    std::vector<std::vector<std::string>> query(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            return {{std::string("error: ") + sqlite3_errmsg(db_)}};
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                row.emplace_back(t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : "<null>");
            }
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) rows = {{std::string("error: ") + sqlite3_errmsg(db_)}};
        sqlite3_finalize(s);
        return rows;
    }
    /// The first column of the first row, or nothing.
    std::optional<std::string> one(const std::string& sql) {
        auto rows = query(sql);
        if (rows.empty() || rows[0].empty()) return std::nullopt;
        return rows[0][0];
    }
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

/// True when one line logged since `from`, an error or not as `error` says, holds every one of these pieces.
inline bool loggedLine(std::size_t from, bool error, std::initializer_list<std::string> pieces) {
    for (const LogLine& line : Log::get().since(from)) {
        if (line.error != error) continue;
        bool all = true;
        for (const std::string& p : pieces) all = all && line.text.find(p) != std::string::npos;
        if (all) return true;
    }
    return false;
}

/// A store test: a folder of its own, and a log that keeps its lines to itself.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::get().clear();
        Log::get().setEcho(false);
    }
    void TearDown() override { Log::get().setEcho(true); }
    std::filesystem::path file() const { return dir_.path() / PreferenceStore::kFileName; }
    TempDir dir_;
};

}  // namespace sky::test
