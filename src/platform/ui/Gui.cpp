/*
 * Runs an immediate-mode interface in passes between beginPass() and endPass(). Pointer events are
 * stored in top-left coordinates, and a release becomes a click that waits for a button() call to
 * claim it; endPass() drops whatever is left. Controls are drawn at once through the painter,
 * which takes a bottom-left origin, while their rectangles are collected so that covers() and
 * buttons() can answer from the last finished pass.
 */
#include "platform/ui/Gui.h"

#include <algorithm>

#include "platform/ui/Graphic.h"

namespace sky {

namespace {
/// Gui rectangles may come with a negative size; they mean the same area.
Rect normalised(Rect r) {
    // The edge moves before the sign flips: x 100 with width -40 becomes x 60 with width 40.
    if (r.width < 0) r.x += r.width, r.width = -r.width;
    if (r.height < 0) r.y += r.height, r.height = -r.height;
    return r;
}
}  // namespace

void Gui::beginPass(Painter& painter, glm::vec2 screen) {
    painter_ = &painter;
    screen_ = screen;
    drawing_.clear();
    drawingButtons_.clear();
}

void Gui::endPass() {
    // Swapped in only now, so queries made during a pass still see the complete previous one.
    drawn_ = std::move(drawing_);
    drawing_.clear();
    drawnButtons_ = std::move(drawingButtons_);
    drawingButtons_.clear();
    clicks_.clear();
    painter_ = nullptr;
}

bool Gui::covers(glm::vec2 p) const {
    const glm::vec2 tl = toTopLeft(p);
    return std::any_of(drawn_.begin(), drawn_.end(), [&](const Rect& r) { return r.contains(tl); });
}

bool Gui::button(Rect rect, const std::string& text) {
    rect = normalised(rect);
    drawing_.push_back(rect);
    drawingButtons_.push_back({rect, text, fontSize});
    bool clicked = false;
    // Press and release must both lie inside. Marking the click used keeps a later overlapping
    // button from taking it too, so the first one drawn wins.
    for (Click& c : clicks_)
        if (!c.used && rect.contains(c.down) && rect.contains(c.up)) {
            c.used = true;
            clicked = true;
        }
    // A pointer dragged off the button stops it looking pressed, and dragging back restores it.
    const bool held = std::any_of(held_.begin(), held_.end(), [&](const auto& h) {
        return rect.contains(h.second.down) && rect.contains(h.second.now);
    });
    // Without a painter the button is still recorded and still answers clicks.
    if (!painter_) return clicked;
    Painter& p = *painter_;
    const Rect r = toScreen(rect);
    const float radius = std::min(r.height * 0.3f, 18.0f);
    const float lip = std::clamp(r.height * 0.08f, 2.0f, 6.0f);
    const glm::vec4 base{0.16f, 0.42f, 0.86f, 1};
    p.roundedRect(r.offset({0, held ? -1.0f : -3.0f}), radius, {0, 0, 0, 0.3f}, {0, 0, 0, 0.3f}, held ? 4.0f : 8.0f);
    p.roundedRect(r, radius, darken(base, 0.4f));
    // y points up here, so adding the lip raises the face: at height 60 it is 4.8 pixels, or 1.2
    // while held.
    const Rect face{r.x, r.y + (held ? lip * 0.25f : lip), r.width, r.height - lip};
    p.roundedRect(face, radius, held ? darken(base, 0.12f) : lighten(base, 0.25f), held ? darken(base, 0.25f) : base);
    p.roundedRect({face.x + 3, face.center().y, face.width - 6, face.height * 0.5f - 3}, std::max(0.0f, radius - 3),
                  {1, 1, 1, held ? 0.06f : 0.22f}, {1, 1, 1, 0.02f});
    TextLook look;
    look.size = static_cast<float>(std::max(fontSize, 1));
    look.style = FontStyle::Bold;
    look.effect = TextEffect::Shadow;
    look.effectColor = {0, 0, 0, 0.5f};
    look.effectSize = 2;
    look.wrap = false;
    p.text(text, face, look);
    return clicked;
}

void Gui::label(Rect rect, const std::string& text) {
    if (!painter_) return;
    TextLook look;
    look.size = static_cast<float>(std::max(fontSize, 1));
    look.align = TextAlign::UpperLeft;
    look.effect = TextEffect::Shadow;
    look.effectColor = {0, 0, 0, 0.6f};
    look.effectSize = 2;
    // Labels are not added to drawing_, so covers() ignores them.
    painter_->text(text, toScreen(normalised(rect)), look);
}

void Gui::box(Rect rect, const std::string& title) {
    rect = normalised(rect);
    drawing_.push_back(rect);
    if (!painter_) return;
    const Rect r = toScreen(rect);
    painter_->roundedRect(r.offset({0, -4}), 16, {0, 0, 0, 0.3f}, {0, 0, 0, 0.3f}, 12);
    painter_->roundedRect(r, 16, {0.12f, 0.15f, 0.28f, 0.92f}, {0.07f, 0.09f, 0.18f, 0.92f});
    if (!title.empty()) {
        TextLook look;
        look.size = static_cast<float>(std::max(fontSize, 1));
        look.style = FontStyle::Bold;
        look.align = TextAlign::UpperCenter;
        look.effect = TextEffect::Shadow;
        look.effectColor = {0, 0, 0, 0.5f};
        painter_->text(title, r.inflated(-10), look);
    }
}

void Gui::pointerDown(int id, glm::vec2 p) {
    held_[id] = {toTopLeft(p), toTopLeft(p)};
}

void Gui::pointerMove(int id, glm::vec2 p) {
    if (auto it = held_.find(id); it != held_.end()) it->second.now = toTopLeft(p);
}

void Gui::pointerUp(int id, glm::vec2 p) {
    // A release whose press was cancelled or never seen makes no click.
    auto it = held_.find(id);
    if (it == held_.end()) return;
    clicks_.push_back({it->second.down, toTopLeft(p)});
    held_.erase(it);
}

void Gui::pointerCancel(int id) {
    held_.erase(id);
}

}  // namespace sky
