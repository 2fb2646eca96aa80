#pragma once
#include <functional>
#include <vector>

#include "platform/ui/Graphic.h"

namespace sky {

/// A bar with a value in [minValue, maxValue], filled left to right. With a handle and interactable
/// it can be dragged; without a handle it is a progress bar. Its value is always limited to its range,
/// however the range or the value is changed (a range given backwards counts from the smaller end).
class Slider : public Graphic, public UiPointerTarget {
public:
    Slider() { color = {0.10f, 0.13f, 0.24f, 0.85f}; }

    float minValue = 0;
    float maxValue = 1;
    /// Values snap to whole numbers.
    bool wholeNumbers = false;
    bool interactable = true;
    bool showHandle = true;
    glm::vec4 fillColor{0.30f, 0.85f, 0.45f, 1};
    glm::vec4 handleColor{1, 1, 1, 1};

    /// Limited to the range (and snapped with wholeNumbers); not a number leaves it as it was.
    void setValue(float v);
    /// The value, limited to the range as it is now.
    float value() const { return limited(value_); }
    /// The value as a fraction of the range, in [0, 1].
    float normalizedValue() const;
    void setNormalizedValue(float f);
    /// Called with the new value whenever it changes through setValue or a drag.
    void addListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }

    void draw(Painter& painter, const UiDrawState& state) override;

    bool acceptsPointer() const override;
    void pointerPressed(int id, glm::vec2 p) override { pointerDragged(id, p); }
    void pointerDragged(int id, glm::vec2 p) override;

    static void describe(Describe<Slider>& d);

private:
    float limited(float v) const;
    float value_ = 0;
    std::vector<std::function<void(float)>> listeners_;
};

}  // namespace sky
