// The driver's "ads" command: how the simulated networks answer, and the player's hand on the ad on the screen.
#include <optional>

#include "platform/ads/AdNetworks.h"
#include "platform/drive/DriveCommands.h"

namespace sky::drive {

namespace {

using nlohmann::json;

/// What the simulated networks show and how they are set up, as the "ads" command answers it.
Json adsState(ads::AdNetworks& net) {
    // Stays null while no full-screen ad is up, so a script can tell that apart from an ad with
    // empty fields.
    Json full = nullptr;
    if (const auto f = net.fullScreenAd()) {
        full = {{"network", f->network},
                {"kind", f->kind},
                {"location", f->location},
                {"secondsShown", f->secondsShown},
                {"closeButtonShown", f->closeButtonShown},
                {"videoSecondsLeft", f->videoSecondsLeft},
                {"rewardEarned", f->rewardEarned}};
    }
    Json banners = Json::array();
    for (const auto& b : net.bannersOnScreen())
        banners.push_back({{"kind", ads::kindName(b.kind)},
                           {"width", b.size.width},
                           {"height", b.size.height},
                           {"position", ads::positionName(b.position)}});
    return {{"fullScreen", full},
            {"banners", banners},
            {"pendingAnswers", net.pendingAnswers()},
            {"settings", Json::parse(net.settings().toJson().dump())}};
}

// Changes a setting or performs an action first and reads the state last, so the answer shows the
// effect. With neither given, it just reports.
Json cmdAds(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "ads");
    ads::AdNetworks& net = s.engine().service<ads::AdNetworks>();
    // Any one of the four marks the command as a setting, so a lone "value" goes down the setting
    // path instead of passing as a plain query.
    const bool setting = a.has("kind") || a.has("field") || a.has("value") || a.has("preset");
    if (setting && a.has("action"))
        a.fail("give a setting (\"kind\" with \"field\" and \"value\", or \"preset\") or an \"action\", not both");
    if (setting) {
        const std::string kind = a.text("kind");
        std::optional<std::string> why;
        if (a.has("preset")) {
            if (a.has("field") || a.has("value")) a.fail("give \"preset\" or \"field\" with \"value\", not both");
            // The networks take a value as JSON text, so dump adds the quotes: the preset slow is
            // passed as "slow".
            why = net.set(kind, "preset", json(a.text("preset")).dump());
        } else {
            const std::string field = a.text("field");
            // The raw value keeps its JSON type: 0.5 goes on as a number, and a string keeps its
            // quotes.
            why = net.set(kind, field, a.raw("value").dump());
        }
        if (why) a.fail(*why);
    } else if (a.has("action")) {
        const std::string action = a.text("action");
        std::string why;
        bool done = false;
        if (action == "watch")
            done = net.watchToEnd(&why);
        else if (action == "close")
            done = net.closeFullScreenAd(&why);
        else if (action == "click")
            done = net.clickFullScreenAd(&why);
        else if (action == "clickBanner")
            done = net.clickBanner(ads::AdKind::Banner, &why);
        else if (action == "clickRectangle")
            done = net.clickBanner(ads::AdKind::Rectangle, &why);
        else
            a.fail("unknown action \"" + action + "\" (watch, close, click, clickBanner, clickRectangle)");
        // The networks fill in why when they refuse, which gives a message such as "close: no
        // full-screen ad is on the screen".
        if (!done) a.fail(action + ": " + why);
    }
    // An action's events are still queued at this point: the screen has changed, but the game's
    // handlers have yet to run.
    return adsState(net);
}

}  // namespace

SKY_DRIVE_COMMAND("ads", cmdAds);

}  // namespace sky::drive
