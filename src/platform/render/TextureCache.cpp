/*
 * Keeps one GL texture for each bitmap id and uploads again only when the bitmap's version or the
 * options asked for have changed. texture() stamps an entry with the current frame, and endFrame()
 * advances that count and drops entries left unused for too long. release() and sceneUnloaded()
 * drop them sooner. Names handed out belong to the cache, so callers should ask again each frame
 * and not store them.
 */
#include "platform/render/TextureCache.h"

#include <vector>

#include "platform/engine/Log.h"

namespace sky {

TextureCache::~TextureCache() {
    for (auto& [id, e] : entries_) glDeleteTextures(1, &e.name);
}

GLuint TextureCache::texture(const Bitmap& bitmap, TextureOptions options) {
    if (bitmap.empty()) return 0;
    // A grey bitmap goes up as it is held, red only; an RGBA one asked for red only gives its red bytes.
    if (bitmap.channels() == 1) options.redOnly = true;
    Entry& e = entries_[bitmap.id()];
    e.lastUsed = frame_;
    const bool optionsChanged = e.options.smooth != options.smooth || e.options.repeat != options.repeat ||
                                e.options.mipmaps != options.mipmaps || e.options.redOnly != options.redOnly;
    // This path binds nothing, while an upload leaves the texture bound, so callers must bind the
    // returned name themselves.
    if (e.name && e.version == bitmap.version() && !optionsChanged) return e.name;

    if (!e.name) glGenTextures(1, &e.name);
    glBindTexture(GL_TEXTURE_2D, e.name);
    // Rows are packed without padding. At GL's default alignment of 4, a red-only row 5 pixels
    // wide would be read as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const void* pixels = bitmap.pixels().data();
    std::vector<std::uint8_t> red;
    if (options.redOnly && bitmap.channels() == 4) {
        red.resize(bitmap.pixels().size() / 4);
        for (std::size_t i = 0; i < red.size(); ++i) red[i] = bitmap.pixels()[i * 4];
        pixels = red.data();
    }
    const GLenum format = options.redOnly ? GL_RED : GL_RGBA;
    // The storage is reused only if size and format both still fit; a change of redOnly switches
    // between GL_R8 and GL_RGBA8 and so needs new storage.
    if (e.width == bitmap.width() && e.height == bitmap.height() && e.version != 0 &&
        e.options.redOnly == options.redOnly)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bitmap.width(), bitmap.height(), format, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, options.redOnly ? GL_R8 : GL_RGBA8, bitmap.width(), bitmap.height(), 0, format,
                     GL_UNSIGNED_BYTE, pixels);
    const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, options.smooth ? GL_LINEAR : GL_NEAREST);
    if (options.mipmaps) {
        // Has to follow the upload, since the smaller levels are made from the pixels of level 0.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, options.smooth ? GL_LINEAR : GL_NEAREST);
    }
    e.version = bitmap.version();
    e.width = bitmap.width();
    e.height = bitmap.height();
    e.options = options;
    if (!gl::check("uploading a texture")) {
        glDeleteTextures(1, &e.name);
        // With the entry gone, e no longer refers to anything, and the next call for this bitmap
        // starts afresh.
        entries_.erase(bitmap.id());
        return 0;
    }
    return e.name;
}

void TextureCache::release(const Bitmap& bitmap) {
    auto it = entries_.find(bitmap.id());
    if (it == entries_.end()) return;
    glDeleteTextures(1, &it->second.name);
    entries_.erase(it);
}

void TextureCache::sceneUnloaded(Engine&) {
    if (entries_.empty()) return;
    glFinish();  // queued frames may still sample them; the driver lets a texture go only once they are drawn
    for (auto& [id, e] : entries_) glDeleteTextures(1, &e.name);
    entries_.clear();
}

void TextureCache::endFrame(Engine&) {
    ++frame_;
    // Sweeps on one frame in 60, so an idle texture can outlast kIdleFrames by up to a sweep's
    // interval.
    if (frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kIdleFrames) {
            glDeleteTextures(1, &it->second.name);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace sky
