#pragma once
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdTypes.h"
#include "platform/input/PointerHandler.h"

namespace sky {
class Bitmap;
}

namespace sky::ads {

class AdNetworks;

/// A rectangle in screen pixels, measured from the top-left corner.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

/// Where a banner view of that size sits at that anchor on a screen of w × h pixels, scaled for the display
/// (one density-independent pixel is min(w, h) / 360 screen pixels).
PixelRect bannerRect(AdSize size, AdPosition position, int screenWidth, int screenHeight);
/// The close button of a full-screen ad: a square in the top-right corner.
PixelRect closeButtonRect(int screenWidth, int screenHeight);

/// One thing the ad overlay draws: a filled box, or a line of text centred in its box.
struct OverlayItem {
    enum class Kind { Box, Text, Image };
    Kind kind = Kind::Box;
    PixelRect rect;
    glm::vec4 color{1};
    std::string text;               ///< Text: the words
    float textSize = 0;             ///< Text: pixel height
    const Bitmap* image = nullptr;  ///< Image: the picture
};

/// What the networks' creatives look like on a screen of that size right now, back to front: every banner
/// view that shows an ad, then the full-screen ad (which covers everything). Every creative says it is a
/// test ad. Plain data, so that it can be checked without a GL context and drawn by whatever 2D painter
/// the renderer offers.
std::vector<OverlayItem> layoutAds(const AdNetworks& networks, int screenWidth, int screenHeight);

/// Takes the pointers the ads own: every pointer while a full-screen ad shows (its close button closes it
/// once shown, a tap elsewhere is a click on the ad), and taps on a banner view.
class AdPointerHandler : public PointerHandler {
public:
    explicit AdPointerHandler(AdNetworks& networks) : networks_(networks) {}
    bool pointerDown(int id, glm::vec2 p) override;
    void pointerUp(int id, glm::vec2 p) override;
    /// Above every interface element.
    static constexpr int kPriority = 1000000;

private:
    AdNetworks& networks_;
    int downId_ = -1000;
    bool downOnClose_ = false;
    bool downOnFullScreen_ = false;
    int downOnBanner_ = -1;  ///< AdKind of the banner view pressed, -1 for none
};

}  // namespace sky::ads
