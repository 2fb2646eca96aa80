#include "platform/ui/Painter.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {

struct Line {
    std::string text;
    float width;
};

/// Breaks text into lines at '\n' and, when maxWidth > 0, at spaces so that each line fits.
std::vector<Line> breakLines(std::string_view s, Font& font, float size, float maxWidth) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t nl = s.find('\n', start);
        std::string_view para = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (maxWidth <= 0) {
            lines.push_back({std::string(para), font.lineWidth(para, size)});
        } else {
            std::string current;
            std::size_t i = 0;
            while (i <= para.size()) {
                std::size_t sp = para.find(' ', i);
                std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
                std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
                if (!current.empty() && font.lineWidth(candidate, size) > maxWidth) {
                    lines.push_back({current, font.lineWidth(current, size)});
                    current = std::string(word);
                } else {
                    current = std::move(candidate);
                }
                if (sp == std::string_view::npos) break;
                i = sp + 1;
            }
            lines.push_back({current, font.lineWidth(current, size)});
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

/// Pixels: a rounded rectangle whose fully covered middle is smaller than this either way is drawn as one piece.
constexpr float kMinPlainMiddle = 8;

int column(TextAlign a) {
    return static_cast<int>(a) % 3;
}
int row(TextAlign a) {
    return static_cast<int>(a) / 3;
}

}  // namespace

const Bitmap& Painter::white() {
    static const Bitmap pixel(1, 1, {255, 255, 255, 255});
    return pixel;
}

void Painter::clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    texts_.clear();
    opacity = 1;
}

void Painter::quad(const Bitmap& t, glm::vec2 a, glm::vec2 b, glm::vec2 uva, glm::vec2 uvb, glm::vec4 colA,
                   glm::vec4 colB, glm::vec4 shapeA, glm::vec4 shapeB, glm::vec4 params) {
    // a is the bottom-left corner, b the top-right; colA is the top colour, colB the bottom one.
    colA.a *= opacity;
    colB.a *= opacity;
    if (colA.a <= 0.001f && colB.a <= 0.001f) return;
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.push_back({{a.x, a.y}, {uva.x, uvb.y}, colB, {shapeA.x, shapeA.y, shapeA.z, shapeA.w}, params});
    vertices_.push_back({{b.x, a.y}, {uvb.x, uvb.y}, colB, {shapeB.x, shapeA.y, shapeA.z, shapeA.w}, params});
    vertices_.push_back({{b.x, b.y}, {uvb.x, uva.y}, colA, {shapeB.x, shapeB.y, shapeA.z, shapeA.w}, params});
    vertices_.push_back({{a.x, b.y}, {uva.x, uva.y}, colA, {shapeA.x, shapeB.y, shapeA.z, shapeA.w}, params});
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + k);
    // Anything drawn with the white pixel is a plain colour: a shader of its own reads no texture.
    DrawKind kind = params.x > 0.5f ? DrawKind::Text : DrawKind::Image;
    if (&t == &white()) kind = params.x > 1.5f ? DrawKind::Shape : DrawKind::Fill;
    if (batches_.empty() || batches_.back().texture != &t || batches_.back().kind != kind)
        batches_.push_back({&t, static_cast<std::uint32_t>(indices_.size() - 6), 0, kind});
    batches_.back().indexCount += 6;
}

void Painter::fillRect(const Rect& r, glm::vec4 color) {
    quad(white(), r.min(), r.max(), {0, 0}, {1, 1}, color, color, {}, {}, {0, 0, 0, 0});
}

void Painter::roundedRect(const Rect& r, float radius, glm::vec4 top, glm::vec4 bottom, float softness) {
    if (r.empty()) return;
    softness = std::max(softness, 0.5f);
    radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) * 0.5f);
    const Rect q = r.inflated(softness);
    const glm::vec2 half = r.size() * 0.5f;
    const glm::vec2 c = r.center();
    // One piece of the quad over q, with the colour and the offset from the centre it has there.
    auto piece = [&](glm::vec2 a, glm::vec2 b, bool inside) {
        auto colourAt = [&](float y) { return glm::mix(bottom, top, (y - q.y) / q.height); };
        quad(white(), a, b, {0, 0}, {1, 1}, colourAt(b.y), colourAt(a.y), {a.x - c.x, a.y - c.y, half.x, half.y},
             {b.x - c.x, b.y - c.y, half.x, half.y}, inside ? glm::vec4(0) : glm::vec4(2, radius, softness, 0));
    };
    // Square corners on whole pixels with an edge no softer than a pixel: every pixel centre lies half a pixel or
    // more inside or outside, where the edge is fully in or out, so a plain fill draws the very same pixels.
    const auto whole = [](float v) { return v == std::round(v); };
    if (radius <= 0 && softness <= 1 && whole(r.x) && whole(r.y) && whole(r.x + r.width) && whole(r.y + r.height)) {
        piece(r.min(), r.max(), true);
        return;
    }
    // A rectangle set in from every edge by where a corner's arc crosses its diagonal, and half the softness
    // more, is fully covered (for a circle, the square inside it): that middle is drawn as a plain fill, and only
    // the rim around it works out the rounded shape per pixel.
    constexpr float kArcAtDiagonal = 1 - 0.70710678f;
    const Rect middle = r.inflated(-(radius * kArcAtDiagonal + softness * 0.5f));
    if (middle.width < kMinPlainMiddle || middle.height < kMinPlainMiddle) {
        piece(q.min(), q.max(), false);
        return;
    }
    const glm::vec2 m0 = middle.min(), m1 = middle.max(), q0 = q.min(), q1 = q.max();
    piece({q0.x, m1.y}, q1, false);            // the top, corners and all
    piece(q0, {q1.x, m0.y}, false);            // the bottom
    piece({q0.x, m0.y}, {m0.x, m1.y}, false);  // the left side
    piece({m1.x, m0.y}, {q1.x, m1.y}, false);  // the right side
    piece(m0, m1, true);
}

void Painter::ring(glm::vec2 center, float radius, float thickness, glm::vec4 color) {
    const Rect r{center.x - radius, center.y - radius, 2 * radius, 2 * radius};
    const Rect q = r.inflated(1);
    quad(white(), q.min(), q.max(), {0, 0}, {1, 1}, color, color, {-radius - 1, -radius - 1, radius, radius},
         {radius + 1, radius + 1, radius, radius}, {2, radius, 1, thickness});
}

void Painter::image(const Rect& r, const Bitmap& texture, glm::vec4 tint, const Rect& uv) {
    // Texture rows run from the top, so the top of the rectangle takes the uv rectangle's top (v = y).
    quad(texture, r.min(), r.max(), {uv.x, 1 - (uv.y + uv.height)}, {uv.x + uv.width, 1 - uv.y}, tint, tint, {}, {},
         {0, 0, 0, 0});
}

glm::vec2 Painter::measure(std::string_view utf8, const TextLook& look, float maxWidth) {
    Font& font = Font::get(look.style);
    const auto lines = breakLines(utf8, font, look.size, look.wrap ? maxWidth : 0);
    float w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    const float lh = font.lineHeight() * look.size / Font::kBasePx * look.lineSpacing;
    return {w, lh * static_cast<float>(lines.size())};
}

void Painter::glyphs(std::string_view utf8, const Rect& box, const TextLook& look, glm::vec2 offset, glm::vec4 color,
                     float edge, float softness) {
    Font& font = Font::get(look.style);
    if (!font.ok()) return;
    const float k = look.size / Font::kBasePx;
    const auto lines = breakLines(utf8, font, look.size, look.wrap ? box.width : 0);
    const float lh = font.lineHeight() * k * look.lineSpacing;
    const float total = lh * static_cast<float>(lines.size());
    // The first baseline, so that the block sits at the top, middle or bottom of the box.
    float top = box.y + box.height;
    if (row(look.align) == 1)
        top = box.y + (box.height + total) * 0.5f;
    else if (row(look.align) == 2)
        top = box.y + total;
    float baseline = top - font.ascent() * k - (lh - font.lineHeight() * k) * 0.5f;
    for (const Line& line : lines) {
        float x = box.x;
        if (column(look.align) == 1)
            x = box.x + (box.width - line.width) * 0.5f;
        else if (column(look.align) == 2)
            x = box.x + box.width - line.width;
        std::uint32_t prev = 0;
        float pen = std::round(x + offset.x);
        const float by = std::round(baseline + offset.y);
        for (std::uint32_t cp : decodeUtf8(line.text)) {
            if (prev) pen += font.kerning(prev, cp) * k;
            const Glyph& g = font.glyph(cp);
            if (g.visible)
                quad(font.atlasToDraw(), {pen + g.x0 * k, by + g.y0 * k}, {pen + g.x1 * k, by + g.y1 * k}, {g.u0, g.v0},
                     {g.u1, g.v1}, color, color, {}, {}, {1, edge, softness, 0});
            pen += g.advance * k;
            prev = cp;
        }
        baseline -= lh;
    }
}

void Painter::text(std::string_view utf8, const Rect& box, const TextLook& look) {
    if (utf8.empty() || look.size <= 0) return;
    texts_.push_back({std::string(utf8), box, look.color, look.size});
    if (!glyphQuads) return;
    const float k = look.size / Font::kBasePx;
    if (look.effect == TextEffect::Outline && look.effectSize > 0) {
        const float basePx = std::min(look.effectSize / k, 7.0f);
        glyphs(utf8, box, look, {0, 0}, look.effectColor, Font::kEdge - basePx * Font::kPerPixel, 1);
    } else if (look.effect == TextEffect::Shadow && look.effectSize > 0) {
        glyphs(utf8, box, look, {look.effectSize * 0.5f, -look.effectSize}, look.effectColor,
               Font::kEdge - std::min(1.5f / k, 4.0f) * Font::kPerPixel, 3);
    }
    glyphs(utf8, box, look, {0, 0}, look.color, Font::kEdge, 1);
}

}  // namespace sky
