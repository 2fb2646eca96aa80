/*
 * Moves GL program binaries between a file, a map in memory and the driver. The constructor makes
 * the cache current, then reads and decodes the file into the map; load turns an entry into a
 * linked program by its source key, and keep puts a newly linked program's binary into the map.
 * Both mark the map dirty when they change it, and endFrame then has save encode the whole map and
 * replace the file. The limits keep applies are those decode checks, so the two must change
 * together.
 */
#include "platform/render/ProgramCache.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/engine/Log.h"

namespace sky {

namespace {

// The newest cache; each one remembers in previous_ what stood here before it.
ProgramCache* gCurrent = nullptr;

/// The file opens with these bytes, then a format version; a file of another version is not read.
constexpr char kMagic[8] = {'S', 'K', 'Y', 'P', 'R', 'O', 'G', 'S'};
// Raise this whenever encode's layout changes, so that decode turns older files away by number
// instead of misreading them.
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxDriverBytes = 1024;
/// The longest file read: every program at its largest would be far beyond this, and no real one comes near.
constexpr std::uintmax_t kMaxFileBytes = 32u << 20;

/// FNV-1a over bytes, 64 bits: tells a file damaged on disk from a sound one, and sources apart.
struct Fnv {
    // The start value and the multiplier are part of the file format: with either changed, every
    // checksum already written stops matching and every key differs.
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
};

// Low byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

/// Reads little-endian values from a file's bytes, never past their end.
struct Reader {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
    // Subtracting from the size, not adding to the position, keeps a huge n from wrapping round;
    // it relies on at never passing the end.
    bool has(std::size_t n) const { return n <= bytes.size() - at; }
    // Checks nothing itself, so ask has(n) first; n is at most 8, the bytes of the result.
    std::uint64_t take(int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
        at += static_cast<std::size_t>(n);
        return v;
    }
};

// glGetString gives null on an error, which a std::string must not be built from.
std::string glString(GLenum what) {
    const GLubyte* s = glGetString(what);
    return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

ProgramCache::ProgramCache(std::filesystem::path file) : file_(std::move(file)), previous_(gCurrent) {
    gCurrent = this;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    enabled_ = gl::check("asking for program binary formats") && formats > 0;
    if (!enabled_ || file_.empty()) return;
    driver_ = driverName();
    std::error_code ec;
    // With an error code exists answers false when the path cannot be examined, so that case too
    // starts as an empty cache.
    if (!std::filesystem::exists(file_, ec)) return;
    const std::string name = file_.string();
    const std::uintmax_t size = std::filesystem::file_size(file_, ec);
    // Asked before the buffer is allocated, so an oversized file costs no memory.
    if (ec || size > kMaxFileBytes) {
        logInfo(name + ": not read (" + (ec ? ec.message() : std::to_string(size) + " bytes is too long") +
                "); the shaders are built from their sources");
        return;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(file_, std::ios::binary);
    // Also fails when the file did not open or has become shorter than the size asked for. An
    // empty file gets through here and is refused by decode.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        logInfo(name + ": could not be read; the shaders are built from their sources");
        return;
    }
    std::vector<Entry> read;
    std::string error;
    if (!decode(bytes, driver_, read, error)) {
        logInfo(name + ": " + error + "; the kept programs are let go and the shaders built from their sources");
        return;
    }
    // Should a file hold the same key twice, the later program wins.
    for (Entry& e : read) entries_[e.key] = std::move(e);
}

ProgramCache::~ProgramCache() {
    // Nothing is written here; programs kept since the last save go with the cache.
    if (gCurrent == this) gCurrent = previous_;
}

ProgramCache* ProgramCache::current() {
    return gCurrent;
}

// The version strings are part of the name, so a driver update that changes them makes the old
// file count as another driver's.
std::string ProgramCache::driverName() {
    return glString(GL_VENDOR) + "|" + glString(GL_RENDERER) + "|" + glString(GL_VERSION) + "|" +
           glString(GL_SHADING_LANGUAGE_VERSION);
}

std::uint64_t ProgramCache::keyOf(std::string_view vertexSource, std::string_view fragmentSource) {
    Fnv f;
    // The lengths go in first to mark where one stage ends: without them "ab" with "c" would hash
    // the same bytes as "a" with "bc".
    const std::uint64_t sizes[2] = {vertexSource.size(), fragmentSource.size()};
    f.add(sizes, sizeof sizes);
    f.add(vertexSource.data(), vertexSource.size());
    f.add(fragmentSource.data(), fragmentSource.size());
    return f.h;
}

GLuint ProgramCache::load(std::uint64_t key, std::string_view name) {
    if (!enabled_) return 0;
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    const Entry& e = it->second;
    GLuint p = glCreateProgram();
    // The format must be the one glGetProgramBinary reported with these bytes. The link status
    // read next tells whether the driver took them.
    glProgramBinary(p, e.format, e.binary.data(), static_cast<GLsizei>(e.binary.size()));
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // A refusal may also raise a GL error; it is part of the refusal, not a fault of the frame.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (ok == GL_TRUE) {
        ++hits_;
        return p;
    }
    glDeleteProgram(p);
    logInfo((file_.empty() ? std::string() : file_.string() + ": ") + std::string(name) +
            ": the driver refused the kept program; it is built from its sources again");
    // With the entry gone, the caller can keep a rebuilt program under the same key, and the dirty
    // mark gets the file rewritten even if none is.
    entries_.erase(it);
    dirty_ = true;
    return 0;
}

void ProgramCache::prepare(GLuint program) const {
    // The hint counts from the next link on, so it has to be set before glLinkProgram.
    if (enabled_) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}

void ProgramCache::keep(std::uint64_t key, GLuint program) {
    // A full cache takes nothing more, not even a new binary for a key it holds.
    if (!enabled_ || entries_.size() >= kMaxPrograms) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || static_cast<std::uint32_t>(length) > kMaxProgramBytes) {
        gl::check("asking for a program's binary");
        return;
    }
    Entry e;
    e.key = key;
    e.binary.resize(static_cast<std::size_t>(length));
    GLsizei got = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &got, &format, e.binary.data());
    // An empty binary must not be kept: decode refuses a length of 0, and with it the whole file.
    if (!gl::check("reading a program's binary") || got <= 0) return;
    // The driver may write fewer bytes than it announced; the rest is cut off.
    e.binary.resize(static_cast<std::size_t>(got));
    e.format = format;
    entries_[key] = std::move(e);
    dirty_ = true;
}

bool ProgramCache::save() {
    if (!dirty_ || file_.empty()) return true;
    // Cleared before the attempt, so a disk that cannot be written is not tried again each frame,
    // only after the next change.
    dirty_ = false;
    std::vector<Entry> all;
    all.reserve(entries_.size());
    for (const auto& [key, e] : entries_) all.push_back(e);
    const std::vector<std::uint8_t> bytes = encode(driver_, all);
    // Written beside and moved over the old file, so that a run stopped halfway leaves a whole file or none.
    std::error_code ec;
    // The error is not looked at here: without the folder, opening the file below fails and is
    // reported there.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    std::filesystem::path part = file_;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed by hand so that an error in flushing the last bytes shows in the stream's state
        // before the rename.
        out.close();
        if (!out) {
            logInfo(part.string() + ": could not be written; the shaders are built from their sources next time");
            std::filesystem::remove(part, ec);
            return false;
        }
    }
    std::filesystem::rename(part, file_, ec);
    if (ec) {
        logInfo(file_.string() + ": could not be replaced (" + ec.message() +
                "); the shaders are built from their sources next time");
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

void ProgramCache::endFrame(Engine&) {
    if (dirty_) save();
}

// Layout: magic, version, name length, name, count, then key, format, length and bytes for each
// program, and the checksum last. A 10-byte name and one 100-byte program make 8 + 4 + 4 + 10 + 4
// + 16 + 100 + 8 = 154 bytes.
std::vector<std::uint8_t> ProgramCache::encode(std::string_view driver, const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    putU32(out, kVersion);
    putU32(out, static_cast<std::uint32_t>(driver.size()));
    out.insert(out.end(), driver.begin(), driver.end());
    putU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        putU64(out, e.key);
        putU32(out, e.format);
        putU32(out, static_cast<std::uint32_t>(e.binary.size()));
        out.insert(out.end(), e.binary.begin(), e.binary.end());
    }
    Fnv sum;
    sum.add(out.data(), out.size());
    putU64(out, sum.h);
    return out;
}

bool ProgramCache::decode(const std::vector<std::uint8_t>& bytes, std::string_view driver, std::vector<Entry>& entries,
                          std::string& error) {
    entries.clear();
    Reader r{bytes};
    // Reports the position the reader has reached and empties the list, so no caller sees half a
    // file's programs.
    auto fail = [&](std::string what) {
        error = "at byte " + std::to_string(r.at) + ": " + std::move(what);
        entries.clear();
        return false;
    };
    if (!r.has(sizeof kMagic) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a file of kept programs");
    r.at += sizeof kMagic;
    if (!r.has(4)) return fail("ends before its version");
    const auto version = static_cast<std::uint32_t>(r.take(4));
    // Tested ahead of the checksum, since another version may lay out all that follows
    // differently.
    if (version != kVersion) return fail("version " + std::to_string(version) + ", not " + std::to_string(kVersion));
    // The checksum covers everything before it: a file cut short or changed on disk stops here.
    if (bytes.size() < r.at + 8) return fail("ends before its checksum");
    Fnv sum;
    sum.add(bytes.data(), bytes.size() - 8);
    Reader tail{bytes, bytes.size() - 8};
    if (tail.take(8) != sum.h) return fail("the checksum does not match (the file is damaged)");
    const std::size_t end = bytes.size() - 8;
    // Stops at the checksum, not at the end of the file as Reader::has does, so no program can
    // claim the checksum's bytes.
    auto has = [&](std::size_t n) { return n <= end - r.at; };
    if (!has(4)) return fail("ends before the driver's name");
    const auto driverBytes = static_cast<std::size_t>(r.take(4));
    if (driverBytes > kMaxDriverBytes || !has(driverBytes))
        return fail("a driver name of " + std::to_string(driverBytes) + " bytes");
    const std::string_view madeBy(reinterpret_cast<const char*>(bytes.data() + r.at), driverBytes);
    if (madeBy != driver) return fail("made by another GL driver (" + std::string(madeBy) + ")");
    r.at += driverBytes;
    if (!has(4)) return fail("ends before the count of programs");
    const auto count = static_cast<std::size_t>(r.take(4));
    if (count > kMaxPrograms)
        return fail(std::to_string(count) + " programs, more than " + std::to_string(kMaxPrograms));
    for (std::size_t i = 0; i < count; ++i) {
        // Key, format and length: 8 + 4 + 4 bytes.
        if (!has(16)) return fail("program " + std::to_string(i) + " is cut short");
        Entry e;
        e.key = r.take(8);
        e.format = static_cast<std::uint32_t>(r.take(4));
        const auto length = static_cast<std::uint32_t>(r.take(4));
        if (length == 0 || length > kMaxProgramBytes)
            return fail("program " + std::to_string(i) + " claims " + std::to_string(length) + " bytes");
        if (!has(length)) return fail("program " + std::to_string(i) + " is cut short");
        e.binary.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(r.at + length));
        r.at += length;
        entries.push_back(std::move(e));
    }
    // The count and lengths must account for every byte: in the 154-byte example the last program
    // ends at 146, just where the checksum starts.
    if (r.at != end) return fail("has " + std::to_string(end - r.at) + " bytes after its last program");
    return true;
}

}  // namespace sky
