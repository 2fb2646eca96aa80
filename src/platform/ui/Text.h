#pragma once
#include <string>

#include "platform/ui/Graphic.h"

namespace sky {

/// Words in the interface, DejaVu Sans, laid out in the object's rectangle.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    /// Size in reference units (scaled with the canvas).
    float fontSize = 36;
    TextAlign alignment = TextAlign::MiddleCenter;
    FontStyle fontStyle = FontStyle::Regular;
    /// An outline or a drop shadow keeps it readable over the sky.
    TextEffect effect = TextEffect::None;
    glm::vec4 effectColor{0, 0, 0, 0.75f};
    /// Outline thickness or shadow drop, reference units.
    float effectSize = 3;
    bool wrap = true;

    void draw(Painter& painter, const UiDrawState& state) override;
    /// The look this text draws with at a scale (screen pixels per reference unit).
    TextLook look(float scale, glm::vec4 tint = {1, 1, 1, 1}) const;

    static void describe(Describe<Text>& d);
};

}  // namespace sky
