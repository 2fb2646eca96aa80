#pragma once
#include <algorithm>
#include <glm/common.hpp>
#include <glm/vec2.hpp>

namespace sky {

/// An axis-aligned rectangle: corner (x, y) and size. Which corner depends on the space: the retained
/// interface and overlays measure from the bottom-left of the screen, the immediate-mode gui from the top-left.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Rect() = default;
    Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    static Rect fromMinMax(glm::vec2 a, glm::vec2 b) { return {a.x, a.y, b.x - a.x, b.y - a.y}; }

    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool empty() const { return !(width > 0 && height > 0); }
    /// Grown on every side by d (shrunk for negative d).
    Rect inflated(float d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
    Rect offset(glm::vec2 d) const { return {x + d.x, y + d.y, width, height}; }
    Rect intersect(const Rect& o) const {
        const glm::vec2 a{std::max(x, o.x), std::max(y, o.y)};
        const glm::vec2 b{std::min(x + width, o.x + o.width), std::min(y + height, o.y + o.height)};
        return fromMinMax(a, glm::max(a, b));
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace sky
