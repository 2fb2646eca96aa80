#include "platform/prefs/WriteQueue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/prefs/PreferenceStore.h"

namespace sky {

namespace {

/// The first bytes of every record ("SkyQ" read as a little-endian number): a record boundary that spoilt bytes
/// rarely imitate.
constexpr std::uint32_t kRecordMarker = 0x51796B53;
enum class Kind : std::uint8_t { Writes = 1, Mark = 2 };
enum class Type : std::uint8_t { Int = 1, Text = 2 };

/// CRC-32 (the polynomial of zip and PNG): catches every burst of spoilt bytes up to 32 bits long.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t getU32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

void putU32At(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

/// Fills in the header of the record whose header starts at `start` and whose payload runs to the end of `out`.
void finishFrame(std::string& out, std::size_t start) {
    const std::string_view payload = std::string_view(out).substr(start + WriteQueue::kHeaderBytes);
    putU32At(out, start, kRecordMarker);
    putU32At(out, start + 4, static_cast<std::uint32_t>(payload.size()));
    putU32At(out, start + 8, crc32(payload));
}

/// Adds the record of `writes` to the end of `out`, with no string made on the way.
void encodeInto(std::string& out, const WriteQueue::Writes& writes) {
    const std::size_t start = out.size();
    out.append(WriteQueue::kHeaderBytes, '\0');
    out.push_back(static_cast<char>(Kind::Writes));
    putU32(out, static_cast<std::uint32_t>(writes.size()));
    for (const auto& [key, value] : writes) {
        const int* i = std::get_if<int>(&value);
        out.push_back(static_cast<char>(i ? Type::Int : Type::Text));
        putU32(out, static_cast<std::uint32_t>(key.size()));
        out += key;
        if (i) {
            putU32(out, static_cast<std::uint32_t>(*i));
        } else {
            const std::string& text = std::get<std::string>(value);
            putU32(out, static_cast<std::uint32_t>(text.size()));
            out += text;
        }
    }
    finishFrame(out, start);
}

/// The bytes of a mark, which are the same every time.
const std::string& markRecord() {
    static const std::string mark = [] {
        std::string out(WriteQueue::kHeaderBytes, '\0');
        out.push_back(static_cast<char>(Kind::Mark));
        finishFrame(out, 0);
        return out;
    }();
    return mark;
}

/// Reads a payload's writes; false with `why` when it is not what encode() makes.
bool decode(std::string_view p, WriteQueue::Writes& out, bool& mark, std::string& why) {
    std::size_t at = 0;
    auto take = [&](std::size_t n) { return p.size() - at >= n; };
    if (!take(1)) {
        why = "an empty record";
        return false;
    }
    const auto kind = static_cast<Kind>(static_cast<unsigned char>(p[at++]));
    if (kind == Kind::Mark) {
        mark = true;
        if (at != p.size()) why = "a mark with bytes after it";
        return at == p.size();
    }
    if (kind != Kind::Writes || !take(4)) {
        why = "a record of an unknown kind";
        return false;
    }
    const std::uint32_t count = getU32(p, at);
    at += 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!take(5)) {
            why = "write " + std::to_string(i + 1) + " of " + std::to_string(count) + " is missing";
            return false;
        }
        const auto type = static_cast<Type>(static_cast<unsigned char>(p[at]));
        const std::uint32_t keyBytes = getU32(p, at + 1);
        at += 5;
        if (keyBytes == 0 || keyBytes > PreferenceStore::kMaxKeyBytes || !take(keyBytes + 4u)) {
            why = "write " + std::to_string(i + 1) + " has a key of " + std::to_string(keyBytes) + " bytes";
            return false;
        }
        std::string key(p.substr(at, keyBytes));
        at += keyBytes;
        const std::uint32_t number = getU32(p, at);
        at += 4;
        if (type == Type::Int) {
            out.emplace_back(std::move(key), static_cast<int>(number));
        } else if (type == Type::Text && number <= PreferenceStore::kMaxTextBytes && take(number)) {
            out.emplace_back(std::move(key), std::string(p.substr(at, number)));
            at += number;
        } else {
            why = "the value of \"" + key + "\" is neither a number nor a whole text";
            return false;
        }
    }
    if (at != p.size()) {
        why = std::to_string(p.size() - at) + " byte(s) after the last write";
        return false;
    }
    return true;
}

std::string systemError(const char* doing) {
    return std::string(doing) + ": " + std::strerror(errno);
}

}  // namespace

WriteQueue::~WriteQueue() {
    close(false);
}

std::string WriteQueue::encode(const Writes& writes) {
    std::string out;
    encodeInto(out, writes);
    return out;
}

std::string WriteQueue::encodeMark() {
    return markRecord();
}

std::size_t WriteQueue::markBytes() {
    return markRecord().size();
}

WriteQueue::Contents WriteQueue::parse(std::string_view bytes) {
    Contents c;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t left = bytes.size() - at;
        const std::string where = "byte " + std::to_string(at);
        if (left < kHeaderBytes) {
            // A kill in the middle of an append leaves the start of a record and nothing after it.
            std::string marker;
            putU32(marker, kRecordMarker);
            const bool torn =
                bytes.substr(at, std::min<std::size_t>(left, 4)) == marker.substr(0, std::min<std::size_t>(left, 4));
            c.problem = torn ? "the record at " + where + " was cut short (" + std::to_string(left) + " of at least " +
                                   std::to_string(kHeaderBytes) + " bytes)"
                             : where + " is not the start of a record";
            c.damaged = !torn;
            break;
        }
        if (getU32(bytes, at) != kRecordMarker) {
            c.problem = where + " is not the start of a record";
            c.damaged = true;
            break;
        }
        const std::uint32_t length = getU32(bytes, at + 4);
        if (length > kMaxRecordBytes) {
            c.problem = "the record at " + where + " claims " + std::to_string(length) + " bytes";
            c.damaged = true;
            break;
        }
        if (length > left - kHeaderBytes) {
            c.problem = "the record at " + where + " was cut short (" + std::to_string(left) + " of " +
                        std::to_string(kHeaderBytes + length) + " bytes)";
            break;
        }
        const std::string_view payload = bytes.substr(at + kHeaderBytes, length);
        if (crc32(payload) != getU32(bytes, at + 8)) {
            c.problem = "the record at " + where + " does not match its checksum";
            c.damaged = true;
            break;
        }
        Writes writes;
        bool mark = false;
        std::string why;
        if (!decode(payload, writes, mark, why)) {
            c.problem = "the record at " + where + " holds " + why;
            c.damaged = true;
            break;
        }
        if (mark) {
            c.records.clear();  // everything before a mark is in the database
        } else {
            c.records.push_back(std::move(writes));
        }
        at += kHeaderBytes + length;
        c.goodBytes = at;
    }
    return c;
}

bool WriteQueue::open(const std::filesystem::path& path, std::string& why, bool& heldElsewhere) {
    close(false);
    heldElsewhere = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = systemError("opening it");
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere = errno == EWOULDBLOCK;
        why = heldElsewhere ? "another copy of the game holds it" : systemError("locking it");
        ::close(fd);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = systemError("reading its size");
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

WriteQueue::Contents WriteQueue::read(std::string& why) const {
    std::string bytes(size_, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? systemError("reading it") : "it ended early";
            bytes.resize(done);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return parse(bytes);
}

bool WriteQueue::writeAt(std::string_view bytes, std::uint64_t at, std::size_t& done, std::string& why) const {
    done = 0;
    if (fd_ < 0) {
        why = "it is not open";
        return false;
    }
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? systemError("appending to it") : "appending to it: nothing was written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteQueue::appendPrepared(std::string& why) {
    // A reserved mark that may not be in the file yet is written again in front of the record, at its own place.
    const std::uint64_t at = markPending_ ? markAt_ : size_;
    const std::string_view bytes = std::string_view(encoded_).substr(markPending_ ? 0 : markBytes());
    std::size_t done = 0;
    if (!writeAt(bytes, at, done, why)) {
        // A part of a record would hide every later one: the file is cut back to its last whole record. The room
        // of a reserved mark stays; the mark's own write fills it, or gives it back if it fails.
        if (at + done > size_ && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0)
            why += "; " + systemError("cutting off the part written");
        return false;
    }
    size_ = at + bytes.size();
    markPending_ = false;
    return true;
}

void WriteQueue::prepare(const Writes& writes) {
    encoded_ = markRecord();
    encodeInto(encoded_, writes);
}

bool WriteQueue::append(const Writes& writes, std::string& why) {
    prepare(writes);
    return appendPrepared(why);
}

bool WriteQueue::appendMark(std::string& why) {
    encoded_ = markRecord() + markRecord();  // (two marks where a reserved one is written again: harmless)
    return appendPrepared(why);
}

std::uint64_t WriteQueue::reserveMark() {
    markAt_ = size_;
    size_ += markBytes();
    markPending_ = true;
    return markAt_;
}

bool WriteQueue::writeMark(std::uint64_t at, std::string& why) const {
    std::size_t done = 0;
    return writeAt(markRecord(), at, done, why);
}

bool WriteQueue::markWritten(bool wrote, std::string& why) {
    if (!markPending_) return true;  // an append wrote it in front of its record
    markPending_ = false;
    if (wrote) return true;
    // Nothing follows it: the file ends where it did before, without whatever part of the mark went in.
    size_ = markAt_;
    if (::ftruncate(fd_, static_cast<off_t>(markAt_)) != 0) why += "; " + systemError("cutting off the part written");
    return false;
}

bool WriteQueue::sync(std::string& why) {
    if (fd_ >= 0 && ::fdatasync(fd_) == 0) return true;
    why = systemError("syncing it");
    return false;
}

bool WriteQueue::cut(std::uint64_t bytes, std::string& why) {
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(bytes)) != 0) {
        why = systemError("cutting it short");
        return false;
    }
    size_ = bytes;
    return true;
}

bool WriteQueue::truncate(std::uint64_t bytes, std::string& why) {
    return cut(bytes, why) && sync(why);
}

void WriteQueue::close(bool remove) {
    if (fd_ < 0) return;
    if (remove) ::unlink(path_.c_str());  // still locked: no other store can have it open for writing
    ::close(fd_);
    fd_ = -1;
    size_ = 0;
    markPending_ = false;
}

}  // namespace sky
