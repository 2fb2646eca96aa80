/*
 * Turns the state of the simulated ad networks into boxes and text to draw, and turns presses on
 * those creatives back into calls on AdNetworks. Layout and input share bannerRect and
 * closeButtonRect, so what is drawn and what can be tapped stay in the same place. Rectangles are
 * in pixels with rows counted from the top, scaled by the screen's shorter side. A tap needs
 * pointerDown first, which remembers what was hit, and then pointerUp with the same id, which acts
 * on it.
 */
#include "platform/ads/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/AdNetworks.h"

namespace sky::ads {

namespace {

constexpr glm::vec4 kBadge{1.0f, 0.78f, 0.1f, 1};  // the yellow "Test Ad" badge
constexpr glm::vec4 kInk{0.08f, 0.08f, 0.1f, 1};
constexpr glm::vec4 kWhite{1, 1, 1, 1};

// Pixels per layout unit, taking the shorter side as 360 units: 1280 x 720 gives 2. The floor of 1
// keeps the scale above zero for an empty screen.
float density(int w, int h) {
    return std::max(1, std::min(w, h)) / 360.0f;
}

void box(std::vector<OverlayItem>& out, PixelRect r, glm::vec4 color) {
    out.push_back({OverlayItem::Kind::Box, r, color, {}, 0, nullptr});
}
void text(std::vector<OverlayItem>& out, PixelRect r, std::string words, float size, glm::vec4 color) {
    out.push_back({OverlayItem::Kind::Text, r, color, std::move(words), size, nullptr});
}
/// The badge every creative carries in its top-left corner.
void badge(std::vector<OverlayItem>& out, PixelRect in, float dp) {
    const PixelRect r{in.x + 2 * dp, in.y + 2 * dp, 44 * dp, 14 * dp};
    box(out, r, kBadge);
    text(out, r, "Test Ad", 10 * dp, kInk);
}

// Rounds up, so a countdown reads "1" until its time is really over: 3.2 gives "4" and negative
// values give "0". The tiny subtraction stops floating-point noise just above a whole number from
// adding a second.
std::string seconds(double s) {
    return std::to_string(static_cast<int>(std::ceil(std::max(0.0, s) - 1e-9)));
}

}  // namespace

PixelRect bannerRect(AdSize size, AdPosition position, int screenWidth, int screenHeight) {
    const float scale = density(screenWidth, screenHeight);
    PixelRect r{0, 0, size.width * scale, size.height * scale};
    // The largest x and y that keep the banner on the screen; half of either centres it. On 1280 x
    // 720 a 320 x 50 size becomes 640 x 100, so Bottom lands at x 320, y 620.
    const float right = screenWidth - r.w, bottom = screenHeight - r.h;
    switch (position) {
        case AdPosition::Top:
            r.x = right / 2;
            break;
        case AdPosition::Bottom:
            r.x = right / 2, r.y = bottom;
            break;
        case AdPosition::TopLeft:
            break;
        case AdPosition::TopRight:
            r.x = right;
            break;
        case AdPosition::BottomLeft:
            r.y = bottom;
            break;
        case AdPosition::BottomRight:
            r.x = right, r.y = bottom;
            break;
        case AdPosition::Center:
            r.x = right / 2, r.y = bottom / 2;
            break;
    }
    return r;
}

PixelRect closeButtonRect(int screenWidth, int screenHeight) {
    const float dp = density(screenWidth, screenHeight);
    const float side = 36 * dp;
    return {screenWidth - side - 8 * dp, 8 * dp, side, side};
}

// Items are appended back to front: each box before its text, banners oldest first, then the
// full-screen ad.
std::vector<OverlayItem> layoutAds(const AdNetworks& networks, int w, int h) {
    std::vector<OverlayItem> out;
    const float dp = density(w, h);
    for (const auto& b : networks.bannersOnScreen()) {
        const PixelRect r = bannerRect(b.size, b.position, w, h);
        const bool rect = b.kind == AdKind::Rectangle;
        box(out, r, kInk);
        // Inset by one unit on each side, so the dark box beneath stays visible as a border.
        box(out, {r.x + dp, r.y + dp, r.w - 2 * dp, r.h - 2 * dp},
            rect ? glm::vec4{0.2f, 0.45f, 0.3f, 1} : glm::vec4{0.18f, 0.3f, 0.55f, 1});
        badge(out, r, dp);
        text(out, {r.x, r.y + (rect ? r.h * 0.35f : 0), r.w, rect ? r.h * 0.3f : r.h},
             rect ? "Test medium rectangle 300 x 250" : "Test banner 320 x 50", (rect ? 16 : 13) * dp, kWhite);
    }
    if (const auto f = networks.fullScreenAd()) {
        const PixelRect all{0, 0, static_cast<float>(w), static_cast<float>(h)};
        const bool rewarded = f->kind == "rewarded";
        box(out, all, rewarded ? glm::vec4{0.12f, 0.08f, 0.2f, 1} : glm::vec4{0.08f, 0.12f, 0.18f, 1});
        badge(out, all, dp * 1.6f);
        const std::string network = f->network == "primary" ? "" : " (" + f->location + ")";
        text(out, {0, h * 0.38f, all.w, 40 * dp},
             rewarded ? "Test rewarded video" + network : "Test interstitial" + network, 28 * dp, kWhite);
        if (rewarded)
            text(out, {0, h * 0.38f + 48 * dp, all.w, 24 * dp},
                 f->rewardEarned ? "Reward earned" : "Reward in " + seconds(f->videoSecondsLeft) + " s", 18 * dp,
                 kBadge);
        const PixelRect close = closeButtonRect(w, h);
        // Applies only between the close button appearing and the reward being earned.
        if (rewarded && f->closeButtonShown && !f->rewardEarned)
            text(out, {0, h * 0.38f + 80 * dp, all.w, 18 * dp}, "Closing now earns no reward", 13 * dp,
                 glm::vec4{1, 1, 1, 0.7f});
        if (f->closeButtonShown) {
            box(out, close, glm::vec4{1, 1, 1, 0.9f});
            text(out, close, "X", 22 * dp, kInk);
        } else {
            // Until the button appears, its place holds the countdown to it: a delay of 5 with 1.2
            // seconds shown reads "4".
            const double wait = networks.fullScreenCloseDelay() - f->secondsShown;
            text(out, close, seconds(wait), 18 * dp, glm::vec4{1, 1, 1, 0.7f});
        }
    }
    return out;
}

// Returns true when an ad takes the press. Each new press overwrites the remembered one, so with
// two fingers only the later one can complete a tap.
bool AdPointerHandler::pointerDown(int id, glm::vec2 p) {
    const float x = p.x, y = networks_.screenHeight() - p.y;  // the layout counts rows from the top
    downId_ = id;
    downOnClose_ = downOnFullScreen_ = false;
    downOnBanner_ = -1;
    if (networks_.takesInput()) {
        downOnFullScreen_ = true;
        downOnClose_ = closeButtonRect(networks_.screenWidth(), networks_.screenHeight()).contains(x, y);
        return true;  // nothing under a full-screen ad is reached
    }
    const auto banners = networks_.bannersOnScreen();
    // Newest first, the reverse of the drawing order, so where banners overlap the one listed last
    // gets the press.
    for (auto it = banners.rbegin(); it != banners.rend(); ++it)
        if (bannerRect(it->size, it->position, networks_.screenWidth(), networks_.screenHeight()).contains(x, y)) {
            downOnBanner_ = static_cast<int>(it->kind);
            return true;
        }
    return false;
}

void AdPointerHandler::pointerUp(int id, glm::vec2 p) {
    if (id != downId_) return;
    downId_ = -1000;
    const float x = p.x, y = networks_.screenHeight() - p.y;
    if (downOnFullScreen_ && networks_.takesInput()) {
        const bool onClose = closeButtonRect(networks_.screenWidth(), networks_.screenHeight()).contains(x, y);
        // Press and release must agree: both on the button closes, both off it clicks the ad, and
        // sliding from one to the other does nothing.
        if (downOnClose_ && onClose)
            networks_.closeFullScreenAd();  // refused until the button shows
        else if (!downOnClose_ && !onClose)
            networks_.clickFullScreenAd();
        return;
    }
    if (downOnBanner_ >= 0) {
        const AdKind kind = static_cast<AdKind>(downOnBanner_);
        // Matches by kind rather than by ad id, and stops at the first hit so one tap gives at
        // most one click.
        for (const auto& b : networks_.bannersOnScreen())
            if (b.kind == kind &&
                bannerRect(b.size, b.position, networks_.screenWidth(), networks_.screenHeight()).contains(x, y)) {
                networks_.clickBanner(kind);
                break;
            }
    }
}

}  // namespace sky::ads
