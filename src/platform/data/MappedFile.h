#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace sky {

/// The bytes of a file, read-only, for a reader that looks here and there in a large file and never at most of
/// it (a font, whose outlines are read only for the glyphs the game shows). Where the system can map files the
/// pages are read from the file as they are first looked at, and pages never looked at take no memory; where
/// it cannot (a browser page) the file is read in full.
class MappedFile {
public:
    MappedFile() = default;
    /// Empty when `file` is not a regular file, is empty, or cannot be opened or read.
    explicit MappedFile(const std::filesystem::path& file);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& o) noexcept;
    MappedFile& operator=(MappedFile&& o) noexcept;

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    /// True when the bytes are the system's mapping of the file rather than a copy read into memory.
    bool mapped() const { return mapped_; }

private:
    void release();

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::vector<std::uint8_t> read_;  ///< the copy, where the file is not mapped
};

}  // namespace sky
