#pragma once
#include <array>
#include <glm/vec2.hpp>
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Rect.h"

namespace sky {

template <class T>
class Describe;
class AdsPluginScript;

/// The developers' ad test screen: nine plain immediate-mode buttons over whatever scene holds it, each calling
/// one operation of the ad service, so that every kind of ad can be requested, shown and destroyed by hand. The
/// buttons are laid out afresh from the screen's size every time they are drawn, so they follow rotation.
class DemoScene : public Component {
public:
    /// Asks the ad service for a medium rectangle at the bottom left (for a control of the scene to call).
    void ShowRectangleAd();
    /// Takes the medium rectangle off the screen again (for a control of the scene to call): it covers most of the
    /// left column of buttons while it is up.
    void HideRectangleAd();

    static constexpr int kButtons = 9;
    /// Where the buttons go on a screen of that size (pixels, each rectangle's top-left corner from the screen's
    /// top-left) and the font size of their labels.
    struct Layout {
        int fontSize = 0;
        std::array<Rect, kButtons> buttons;
    };
    static Layout layoutFor(glm::vec2 screen);
    /// The label of each button, in the order of Layout::buttons: the verb over the thing.
    static const std::array<std::string, kButtons>& labels();

    static void describe(Describe<DemoScene>& d);

protected:
    void onGui(Gui& gui) override;

private:
    void press(int button, AdsPluginScript& service);
};

}  // namespace sky
