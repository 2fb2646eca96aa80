#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Gl.h"

namespace sky {

/// Linked GL programs kept in a file between runs (program binaries), so that a start after the first one
/// hands the driver its programs ready-made instead of waking its GLSL compiler: on software GL that compiler
/// costs every start several MiB and the first program alone about 10 ms.
///
/// Shader::build asks the cache that is current (the one made last and still alive). A missing file is an empty
/// cache; a damaged file, one from another GL driver, or a kept program the driver refuses is let go with a log
/// line, and the programs are built from their sources again and kept anew. Nothing is kept where the driver
/// offers no binary format (WebGL). The file is written at the end of a frame in which programs were kept.
/// Only for use while a GL context is current.
class ProgramCache : public EngineSystem {
public:
    static constexpr const char* kFileName = "programs.bin";
    static constexpr std::size_t kMaxPrograms = 64;
    static constexpr std::uint32_t kMaxProgramBytes = 4u << 20;  ///< far beyond any program of the game

    /// One kept program: the key of its sources and the driver's binary of it.
    struct Entry {
        std::uint64_t key = 0;
        std::uint32_t format = 0;
        std::vector<std::uint8_t> binary;
    };

    /// Reads `file` (empty path: kept in memory only, for this run).
    explicit ProgramCache(std::filesystem::path file);
    ~ProgramCache() override;
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    /// The cache Shader::build uses, or null.
    static ProgramCache* current();

    /// The key of a program's full stage sources (version line included).
    static std::uint64_t keyOf(std::string_view vertexSource, std::string_view fragmentSource);
    /// A linked program made from the kept binary, or 0 when none is kept or the driver refuses it (then the
    /// entry goes, with a log line naming `name`).
    GLuint load(std::uint64_t key, std::string_view name);
    /// Before linking a program that will be kept: asks the driver to make its binary retrievable.
    void prepare(GLuint program) const;
    /// Keeps a linked program's binary under `key`; written out at the end of the frame.
    void keep(std::uint64_t key, GLuint program);
    /// Writes the file now when anything was kept since it was read; false (with a log line) when it cannot.
    bool save();

    bool enabled() const { return enabled_; }
    std::size_t size() const { return entries_.size(); }
    int hits() const { return hits_; }

    void endFrame(Engine& engine) override;

    /// The file's bytes for these programs, made by the driver named `driver`.
    static std::vector<std::uint8_t> encode(std::string_view driver, const std::vector<Entry>& entries);
    /// The programs of a file's bytes; false with what is wrong and where in `error` (entries then empty).
    static bool decode(const std::vector<std::uint8_t>& bytes, std::string_view driver, std::vector<Entry>& entries,
                       std::string& error);
    /// The current context's driver, as written in the file: a binary is only good for the driver that made it.
    static std::string driverName();

private:
    std::filesystem::path file_;
    std::string driver_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    bool enabled_ = false;
    bool dirty_ = false;
    int hits_ = 0;
    ProgramCache* previous_ = nullptr;
};

}  // namespace sky
