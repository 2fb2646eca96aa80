/*
 * Stores pixels row by row from the top with no padding, 4 bytes each or 1 for grey, so the buffer
 * holds width * height * channels bytes. Reading, writing, growing and saving all rely on that
 * layout. Coordinates are checked against the image, so a stray read gives zeros and a stray write
 * does nothing. Writing a pixel leaves the version alone; the caller calls touch() once its edits
 * are done.
 */
#include "platform/render/Bitmap.h"

#include <atomic>

// The library's own code is not held to our warning flags.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/engine/Log.h"

namespace sky {

std::uint64_t Bitmap::nextId() {
    // Atomic, so images made on several threads still get different ids. Counting starts at 1.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

Bitmap::Bitmap(int width, int height, glm::u8vec4 fill)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = fill.r;
        pixels_[i + 1] = fill.g;
        pixels_[i + 2] = fill.b;
        pixels_[i + 3] = fill.a;
    }
}

Bitmap Bitmap::grey(int width, int height, std::uint8_t fill) {
    Bitmap b;
    b.width_ = width > 0 ? width : 0;
    b.height_ = height > 0 ? height : 0;
    b.channels_ = 1;
    // Both sides are widened before multiplying, so a large image's byte count does not overflow
    // int.
    b.pixels_.assign(static_cast<std::size_t>(b.width_) * static_cast<std::size_t>(b.height_), fill);
    return b;
}

void Bitmap::growTo(int height) {
    // A request that adds no rows leaves the version as it was, so nothing is marked as changed.
    if (height <= height_ || width_ <= 0) return;
    // Rows run from the top, so the rows kept stay where they are and the new ones follow them.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height) *
                   static_cast<std::size_t>(channels_));
    height_ = height;
    touch();
}

glm::u8vec4 Bitmap::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // In an image 10 wide, pixel (3, 2) is number 23: byte 92 in RGBA, byte 23 in grey.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
        static_cast<std::size_t>(channels_);
    if (channels_ == 1) return glm::u8vec4(pixels_[i]);
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

void Bitmap::set(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
        static_cast<std::size_t>(channels_);
    pixels_[i] = c.r;
    if (channels_ == 1) return;
    pixels_[i + 1] = c.g;
    pixels_[i + 2] = c.b;
    pixels_[i + 3] = c.a;
}

bool Bitmap::writePng(const std::string& path) const {
    if (empty()) {
        logError(path + ": nothing to write, the image is empty");
        return false;
    }
    // Unsigned, because as negative chars the bytes of UTF-8 names would count as below 0x20 and
    // be refused.
    for (const unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) {
            // A NUL would cut the name short at the system call and write over whatever file it then names.
            logError("A picture's file name must not hold control characters (NUL, newline...); nothing written");
            return false;
        }
    }
    if (!stbi_write_png(path.c_str(), width_, height_, channels_, pixels_.data(), width_ * channels_)) {
        logError(path + ": the PNG could not be written (is the folder there and writable?)");
        return false;
    }
    return true;
}

}  // namespace sky
