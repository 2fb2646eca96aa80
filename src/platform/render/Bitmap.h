#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace sky {

/// An RGBA8 image in memory, rows from the top: textures made in code and captured frames. A grey image holds one
/// byte a pixel instead (a glyph atlas's distance field): at() reads it as (v, v, v, v), set() keeps the red.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, glm::u8vec4 fill = {0, 0, 0, 255});
    /// A copy is another image: it gets its own id, so the GL copies of the two never mix.
    Bitmap(const Bitmap& o) : width_(o.width_), height_(o.height_), channels_(o.channels_), pixels_(o.pixels_) {}
    Bitmap& operator=(const Bitmap& o) {
        if (this != &o) {
            width_ = o.width_;
            height_ = o.height_;
            channels_ = o.channels_;
            pixels_ = o.pixels_;
            id_ = nextId();
        }
        return *this;
    }
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;
    /// A grey image of one byte a pixel, a quarter of an RGBA one's memory; GL draws it as red only.
    static Bitmap grey(int width, int height, std::uint8_t fill = 0);
    /// Makes the image this many rows tall (no shorter than it is) with rows of zero bytes added at the bottom,
    /// keeping its pixels and its id: a texture made from it is replaced, not left beside a new one.
    void growTo(int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    /// Bytes a pixel: 4 (RGBA) or 1 (grey).
    int channels() const { return channels_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    /// The pixel at column x, row y counted from the top.
    glm::u8vec4 at(int x, int y) const;
    void set(int x, int y, glm::u8vec4 c);

    /// Writes a PNG; false with an error line naming the file when it cannot be written.
    bool writePng(const std::string& path) const;

    /// Moves on whenever the pixels change, so that the GL copy follows (call touch() after editing).
    std::uint64_t version() const { return version_; }
    void touch() { ++version_; }
    /// Unique for the life of the program (GL caches key on it, not on the address).
    std::uint64_t id() const { return id_; }

private:
    int width_ = 0, height_ = 0;
    int channels_ = 4;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
    std::uint64_t id_ = nextId();
    static std::uint64_t nextId();
};

}  // namespace sky
