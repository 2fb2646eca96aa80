#include "platform/ui/Image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/data/AssetPath.h"
#include "platform/engine/Log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
// No picture of the game is a PNM file, and stb 2.27 reads 16-bit ones past the end of its own buffer.
#define STBI_NO_PNM
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace sky {

namespace {

/// What stb said of the last picture it could not read; some of its paths give up without a word.
std::string failureReason() {
    const char* reason = stbi_failure_reason();
    return reason && *reason ? reason : "the picture's data is damaged";
}

/// Walks a PNG's chunks up to its end mark. stb sets aside what a chunk claims before it reads it, so a chunk
/// that claims more than the file holds is refused (false, with `error`). A PNG's empty image-data chunks are
/// allowed but hold nothing, and stb copies them from a buffer it has not made yet (a null one): `copy` gets the
/// file without them when there are any. Other files pass untouched.
bool checkPng(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& copy, std::string& error) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return true;
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + 8);
    bool dropped = false;
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length =
            static_cast<std::uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
        const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        if (length > bytes.size() - at - 12) {
            error = "a chunk at byte " + std::to_string(at) + " claims " + std::to_string(length) +
                    " bytes, more than the file holds";
            return false;
        }
        if (length == 0 && type == "IDAT")
            dropped = true;
        else
            out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + 12 + length);
        at += 12 + length;
        if (type == "IEND") break;
    }
    if (dropped) {
        out.insert(out.end(), bytes.begin() + at, bytes.end());
        copy = std::move(out);
    }
    return true;
}

/// Walks a JPEG's marker segments for its Huffman tables. A table lists how many codes it has of each length,
/// and stb copies that many into room for 256 without counting them, so a table of more is refused (false, with
/// `error`). stb reads bytes past the end of the file as zeros, and so does this walk. Other files pass.
bool checkJpeg(std::span<const std::uint8_t> bytes, std::string& error) {
    // The start mark, after as many fill bytes (0xFF) as stb skips.
    std::size_t at = 1;
    while (at < bytes.size() && bytes[at] == 0xFF) ++at;
    if (bytes.empty() || bytes[0] != 0xFF || at >= bytes.size() || bytes[at] != 0xD8) return true;
    ++at;
    const auto byte = [&](std::size_t i) -> unsigned { return i < bytes.size() ? bytes[i] : 0u; };
    while (at + 1 < bytes.size()) {
        const unsigned marker = bytes[at + 1];
        // Outside a segment: scan data, fill bytes, escaped 0xFF bytes and the marks that carry no length.
        if (bytes[at] != 0xFF || marker == 0xFF || marker == 0x00 || marker == 0x01 ||
            (marker >= 0xD0 && marker <= 0xD7)) {
            ++at;
            continue;
        }
        if (marker == 0xD9) break;  // the end of the picture
        const std::size_t length = byte(at + 2) << 8 | byte(at + 3);
        if (marker == 0xC4) {
            const std::size_t end = at + 2 + length;
            for (std::size_t table = at + 4; table < end;) {
                std::size_t codes = 0;
                for (std::size_t i = 1; i <= 16; ++i) codes += byte(table + i);
                if (codes > 256) {
                    error = "a Huffman table at byte " + std::to_string(table) + " holds " + std::to_string(codes) +
                            " codes, more than 256";
                    return false;
                }
                table += 17 + codes;
            }
        }
        at += 2 + std::max<std::size_t>(length, 2);
    }
    return true;
}

}  // namespace

std::shared_ptr<const Bitmap> decodePicture(std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = bytes.empty() ? "the file is empty" : "the file is too large";
        return nullptr;
    }
    if (!checkJpeg(bytes, error)) return nullptr;
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &n)) {
        error = failureReason();
        return nullptr;
    }
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide) {
        error = std::to_string(w) + " x " + std::to_string(h) + " pixels; at most " + std::to_string(kMaxPictureSide) +
                " a side";
        return nullptr;
    }
    std::vector<std::uint8_t> png;
    if (!checkPng(bytes, png, error)) return nullptr;
    if (!png.empty()) bytes = png;
    unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!data) {
        error = failureReason();
        return nullptr;
    }
    std::unique_ptr<unsigned char, decltype(&stbi_image_free)> owned(data, &stbi_image_free);
    auto b = std::make_shared<Bitmap>(w, h);
    std::copy(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, b->pixels().begin());
    return b;
}

std::shared_ptr<const Bitmap> loadPicture(const std::string& path) {
    static std::map<std::string, std::shared_ptr<const Bitmap>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::shared_ptr<const Bitmap> result;
    if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos) {
        logError("Picture \"" + path + "\": not a path under the assets folder");
    } else {
        const std::filesystem::path file = assetPath(path);
        std::string error = "the file cannot be opened";
        if (std::vector<std::uint8_t> bytes; readFileBytes(file, bytes)) result = decodePicture(bytes, error);
        if (!result) logError(displayPath(file) + ": the picture cannot be read (" + error + ")");
    }
    cache[path] = result;
    return result;
}

namespace {

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

/// Draws a rounded body with an optional rim: the rim colour fills the shape and the body sits inside it.
void body(Painter& p, const Rect& r, float radius, glm::vec4 top, glm::vec4 bottom, glm::vec4 rim, float rimWidth) {
    if (rimWidth > 0 && rim.a > 0) {
        p.roundedRect(r, radius, rim);
        p.roundedRect(r.inflated(-rimWidth), std::max(0.0f, radius - rimWidth), top, bottom);
    } else {
        p.roundedRect(r, radius, top, bottom);
    }
}

/// The sheen across the top of a rounded face: `share` of its height, `inset` pixels in from its rim. Its corners
/// are no rounder than its own half height allows, and set in from the sides far enough to stay inside the face's
/// corners (which themselves are no rounder than half the face), so a pill's gloss is a smaller pill, never a box.
struct Gloss {
    Rect rect;
    float radius;
};
Gloss glossOver(const Rect& face, float faceRadius, float inset, float share) {
    const float outer = std::clamp(faceRadius, 0.0f, std::min(face.width, face.height) * 0.5f);
    const float height = face.height * share - inset;
    const float wanted = std::max(0.0f, outer - inset);
    const float radius = std::min(wanted, std::max(height, 0.0f) * 0.5f);
    const float side = inset + (wanted - radius);
    return {{face.x + side, face.y + face.height - inset - height, face.width - 2 * side, height}, radius};
}

}  // namespace

void Image::draw(Painter& p, const UiDrawState& st) {
    const Rect& r = st.rect;
    if (r.empty()) return;
    glm::vec4 c = color * st.tint;
    if (st.look == ButtonLook::Disabled) c = greyed(c);
    const float s = st.scale;
    const float radius = style == ImageStyle::Pill ? r.height * 0.5f : std::max(0.0f, finiteOr(cornerRadius, 0) * s);
    const float rimWidth = std::max(0.0f, finiteOr(outlineWidth, 0) * s);
    glm::vec4 rim = outlineColor * st.tint;

    if (!sprite.empty()) {
        if (loaded_ != sprite) {
            loaded_ = sprite;
            picture_ = loadPicture(sprite);
        }
        if (picture_ && !picture_->empty()) {
            Rect box = r;
            if (preserveAspect) {
                const float k = std::min(r.width / static_cast<float>(picture_->width()),
                                         r.height / static_cast<float>(picture_->height()));
                const glm::vec2 size{picture_->width() * k, picture_->height() * k};
                box = {r.center().x - size.x * 0.5f, r.center().y - size.y * 0.5f, size.x, size.y};
            }
            if (st.look == ButtonLook::Pressed) c = darken(c, 0.2f);
            p.image(box, *picture_, c);
            return;
        }
    }

    switch (style) {
        case ImageStyle::Flat:
        case ImageStyle::Pill:
            body(p, r, radius, c, c, rim, rimWidth);
            break;
        case ImageStyle::Panel: {
            const glm::vec4 shadow{0, 0, 0, 0.35f * c.a};
            p.roundedRect(r.offset({0, -6 * s}), radius, shadow, shadow, 18 * s);
            body(p, r, radius, lighten(c, 0.10f), darken(c, 0.10f), rim, rimWidth);
            // A soft sheen along the top edge makes the card read as lit from above.
            const Gloss sheen = glossOver(r, radius, std::max(rimWidth, 2 * s), 0.45f);
            p.roundedRect(sheen.rect, sheen.radius, {1, 1, 1, 0.10f * c.a}, {1, 1, 1, 0});
            break;
        }
        case ImageStyle::Button: {
            const bool pressed = st.look == ButtonLook::Pressed;
            const float lip = 8 * s;
            const float sink = pressed ? lip * 0.75f : 0;
            const glm::vec4 shadow{0, 0, 0, (pressed ? 0.18f : 0.32f) * c.a};
            p.roundedRect(r.offset({0, -(pressed ? 2 : 5) * s}), radius, shadow, shadow, (pressed ? 6 : 12) * s);
            // The darker lip under the face is the button's side; pressing sinks the face onto it.
            p.roundedRect(r, radius, darken(c, 0.38f), darken(c, 0.45f));
            const Rect face{r.x, r.y + lip - sink, r.width, r.height - lip};
            const glm::vec4 top = pressed ? darken(c, 0.08f) : lighten(c, 0.22f);
            const glm::vec4 bottom = pressed ? darken(c, 0.18f) : c;
            body(p, face, radius, top, bottom, rim, rimWidth);
            const Gloss gloss = glossOver(face, radius, std::max(rimWidth, 3 * s), 0.5f);
            p.roundedRect(gloss.rect, gloss.radius, {1, 1, 1, (pressed ? 0.08f : 0.28f) * c.a}, {1, 1, 1, 0.02f * c.a});
            break;
        }
    }
}

void Image::describe(Describe<Image>& d) {
    d.inherit<Graphic>()
        .field("sprite", &Image::sprite)
        .enumField("style", &Image::style,
                   {{"Flat", ImageStyle::Flat},
                    {"Panel", ImageStyle::Panel},
                    {"Button", ImageStyle::Button},
                    {"Pill", ImageStyle::Pill}})
        .field("cornerRadius", &Image::cornerRadius)
        .field("outlineColor", &Image::outlineColor)
        .field("outlineWidth", &Image::outlineWidth)
        .field("preserveAspect", &Image::preserveAspect);
}

void RawImage::setTexture(std::shared_ptr<const Bitmap> bitmap) {
    bitmap_ = std::move(bitmap);
    loaded_ = texture;
}

const Bitmap* RawImage::currentTexture() {
    if (loaded_ != texture) {
        loaded_ = texture;
        bitmap_ = texture.empty() ? nullptr : loadPicture(texture);
    }
    return bitmap_ && !bitmap_->empty() ? bitmap_.get() : nullptr;
}

void RawImage::draw(Painter& p, const UiDrawState& st) {
    if (const Bitmap* b = currentTexture())
        p.image(st.rect, *b, color * st.tint, {uvRect.x, uvRect.y, uvRect.z, uvRect.w});
}

void RawImage::describe(Describe<RawImage>& d) {
    d.inherit<Graphic>().field("texture", &RawImage::texture).field("uvRect", &RawImage::uvRect);
}

SKY_COMPONENT(Image);
SKY_COMPONENT(RawImage);

}  // namespace sky
