#pragma once
#include <cstdint>
#include <unordered_map>

#include "platform/engine/Engine.h"
#include "platform/render/Bitmap.h"
#include "platform/render/Gl.h"

namespace sky {

/// How a bitmap is sampled.
struct TextureOptions {
    bool smooth = true;    ///< linear filtering (false: nearest, for pixel art and glyph atlases drawn 1:1)
    bool repeat = false;   ///< wrap around (false: clamp to the edge)
    bool mipmaps = false;  ///< for textures seen small and far away
    /// Keep only the red channel (a quarter of the memory): for distance fields that hold the same in every one.
    bool redOnly = false;
};

/// GL copies of Bitmaps, made on first use and refreshed whenever the bitmap's version() moves on.
/// Keyed by the bitmap's id(), so a bitmap may move in memory. A texture not asked for during
/// `kIdleFrames` frames is freed (its bitmap may be gone). Row 0 of the bitmap (its top) is at v = 0.
/// Only for use while a GL context is current (Display::hasGl).
class TextureCache : public EngineSystem {
public:
    static constexpr std::uint64_t kIdleFrames = 300;

    ~TextureCache() override;
    /// The GL texture name for the bitmap, 0 for an empty bitmap or when GL refuses.
    GLuint texture(const Bitmap& bitmap, TextureOptions options = {});
    /// Frees the copy of one bitmap now (e.g. before a big bitmap goes away).
    void release(const Bitmap& bitmap);
    std::size_t size() const { return entries_.size(); }

    void endFrame(Engine& engine) override;
    /// Frees every copy: most belonged to the old scene, whose bitmaps are gone, and what the new scene draws
    /// goes up again on first use.
    void sceneUnloaded(Engine& engine) override;

private:
    struct Entry {
        GLuint name = 0;
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
        int width = 0, height = 0;
        TextureOptions options;
    };
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace sky
