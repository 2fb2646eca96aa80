#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace sky {

template <class T>
class Describe;
class Animator;
class Text;

/// A popping text: plays its animation once and removes itself when the animation's first clip ends.
class FloatingText : public Component {
public:
    Ref<Animator> animator;    ///< plays the pop; the text sits on the same object
    Ref<Text> pointPopuptext;  ///< the text on the animator's object, found each time it is shown

    /// Puts text into the text on the animator's object.
    void SetText(const std::string& text);

    static void describe(Describe<FloatingText>& d);

protected:
    void shown() override;
};

}  // namespace sky
