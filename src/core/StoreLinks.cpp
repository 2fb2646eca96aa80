/*
 * Loads the two store links from a JSON configuration file, checks them and opens them on request.
 * values() reads the file on first use and keeps the result, parse() does the checking, and both
 * open methods go through one helper that refuses an empty link. A bad link therefore ends as a
 * log line and a button that opens nothing.
 */
#include "core/StoreLinks.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/data/AssetPath.h"
#include "platform/data/ConfigFile.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sky {

namespace {

bool isFullHttpsLink(const std::string& s) {
    // The prefix is 8 characters long, so a string of that size has nothing after it.
    if (s.rfind("https://", 0) != 0 || s.size() <= 8) return false;
    // Unsigned, so that bytes above 0x7f do not turn negative and fail the comparison with 0x20.
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7f) return false;  // no spaces or control characters inside a link
    return true;
}

bool open(Engine& engine, const std::string& link, const char* which) {
    if (link.empty()) {
        logInfo(std::string("No store link for the ") + which + "; nothing opened");
        return false;
    }
    return engine.service<Device>().openUrl(link);
}

}  // namespace

StoreLinks::Values StoreLinks::parse(const nlohmann::json& j, const std::string& source,
                                     std::optional<std::string>& problem) {
    Values v;
    if (!j.is_object()) {
        problem = source + ": /: expected an object";
        return v;
    }
    const std::pair<const char*, std::string*> fields[] = {{"gamePage", &v.gamePage},
                                                           {"publisherPage", &v.publisherPage}};
    // Each link is judged on its own: a missing gamePage still lets a good publisherPage through.
    // Only the first problem is kept.
    for (const auto& [name, out] : fields) {
        auto it = j.find(name);
        if (it == j.end()) {
            if (!problem) problem = source + ": /" + name + ": missing";
        } else if (!it->is_string() || !isFullHttpsLink(it->get<std::string>())) {
            if (!problem) problem = source + ": /" + name + ": expected a full https link";
        } else {
            *out = it->get<std::string>();
        }
    }
    return v;
}

const StoreLinks::Values& StoreLinks::values() {
    // A function-local static is initialised once, even with several threads calling, so later
    // edits to the file have no effect until the game restarts.
    static const Values once = [] {
        Values v;
        std::optional<std::string> problem;
        const std::filesystem::path file = assetPath("config/store_links.json");
        nlohmann::json j;
        problem = readConfigFile(file, j);
        if (!problem) v = parse(j, displayPath(file), problem);
        if (problem) logInfo("Store links: " + *problem);
        return v;
    }();
    return once;
}

bool StoreLinks::openGamePage(Engine& engine) {
    return open(engine, values().gamePage, "game's page");
}

bool StoreLinks::openPublisherPage(Engine& engine) {
    return open(engine, values().publisherPage, "publisher's page");
}

}  // namespace sky
