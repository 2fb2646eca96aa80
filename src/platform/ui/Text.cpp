/*
 * Turns a text component's fields into the look that the painter draws with, scaling lengths from
 * reference units to screen pixels. Drawing passes the words, the rectangle and that look to the
 * painter, which does the layout.
 */
#include "platform/ui/Text.h"

#include <cmath>

namespace sky {

TextLook Text::look(float scale, glm::vec4 tint) const {
    TextLook l;
    // Zero, negative and non-finite sizes all become 0, so the painter gets no NaN; 36 units at a
    // scale of 1.5 give 54 pixels.
    l.size = std::isfinite(fontSize) && fontSize > 0 ? fontSize * scale : 0;
    l.color = color * tint;
    l.align = alignment;
    l.style = fontStyle;
    l.effect = effect;
    l.effectColor = effectColor;
    // Only the tint's alpha reaches the effect: it fades with the letters but keeps its own
    // colour. The default 0.75 under a tint alpha of 0.85 becomes about 0.64.
    l.effectColor.a *= tint.a;
    l.effectSize = std::isfinite(effectSize) && effectSize > 0 ? effectSize * scale : 0;
    l.wrap = wrap;
    return l;
}

void Text::draw(Painter& painter, const UiDrawState& state) {
    painter.text(text, state.rect, look(state.scale, state.tint));
}

void Text::describe(Describe<Text>& d) {
    d.inherit<Graphic>()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .enumField("alignment", &Text::alignment,
                   {{"UpperLeft", TextAlign::UpperLeft},
                    {"UpperCenter", TextAlign::UpperCenter},
                    {"UpperRight", TextAlign::UpperRight},
                    {"MiddleLeft", TextAlign::MiddleLeft},
                    {"MiddleCenter", TextAlign::MiddleCenter},
                    {"MiddleRight", TextAlign::MiddleRight},
                    {"LowerLeft", TextAlign::LowerLeft},
                    {"LowerCenter", TextAlign::LowerCenter},
                    {"LowerRight", TextAlign::LowerRight}})
        .enumField("fontStyle", &Text::fontStyle, {{"Regular", FontStyle::Regular}, {"Bold", FontStyle::Bold}})
        .enumField("effect", &Text::effect,
                   {{"None", TextEffect::None}, {"Outline", TextEffect::Outline}, {"Shadow", TextEffect::Shadow}})
        .field("effectColor", &Text::effectColor)
        .field("effectSize", &Text::effectSize)
        .field("wrap", &Text::wrap);
}

SKY_COMPONENT(Text);

}  // namespace sky
