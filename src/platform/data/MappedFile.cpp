/*
 * Gives the bytes of one file either as a private read-only mapping or, where mapping is not built
 * in or did not succeed, as a copy in read_. The constructor tries the mapping first and falls
 * through to the copy. data_ and size_ describe whichever of the two holds the bytes, and mapped_
 * records which, so that release() knows whether there is a mapping to undo.
 */
#include "platform/data/MappedFile.h"

#include <utility>

#include "platform/data/AssetPath.h"

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define SKY_MAPS_FILES 1
#endif

namespace sky {

MappedFile::MappedFile(const std::filesystem::path& file) {
#if defined(SKY_MAPS_FILES)
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    // A folder or a device opens too; only a regular file's size says what there is to map.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            data_ = static_cast<const std::uint8_t*>(at);
            size_ = size;
            mapped_ = true;
        }
    }
    ::close(fd);  // the mapping keeps the file
    if (mapped_) return;
#endif
    if (!readFileBytes(file, read_) || read_.empty()) {
        read_.clear();
        return;
    }
    data_ = read_.data();
    size_ = read_.size();
}

MappedFile::~MappedFile() {
    release();
}

MappedFile::MappedFile(MappedFile&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)),
      size_(std::exchange(o.size_, 0)),
      mapped_(std::exchange(o.mapped_, false)),
      read_(std::move(o.read_)) {
    // A copy now lives in this object's vector, so the pointer is taken from there again.
    if (!mapped_ && size_) data_ = read_.data();
}

MappedFile& MappedFile::operator=(MappedFile&& o) noexcept {
    if (this != &o) {
        // Undone first, since data_ and size_ are the only record of the mapping held so far.
        release();
        data_ = std::exchange(o.data_, nullptr);
        size_ = std::exchange(o.size_, 0);
        mapped_ = std::exchange(o.mapped_, false);
        read_ = std::move(o.read_);
        if (!mapped_ && size_) data_ = read_.data();
    }
    return *this;
}

void MappedFile::release() {
#if defined(SKY_MAPS_FILES)
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
#endif
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
    read_.clear();
}

}  // namespace sky
