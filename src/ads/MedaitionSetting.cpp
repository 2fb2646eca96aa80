/*
 * Reads the ad identifiers from one JSON asset on first use and hands them out by reference. Each
 * accessor goes through loaded(), which reads the file and parses it once, so the values and the
 * problem text come from the same read. parse() touches no shared state.
 */
#include "ads/MedaitionSetting.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/data/AssetPath.h"
#include "platform/data/ConfigFile.h"
#include "platform/data/ReadContext.h"
#include "platform/engine/Log.h"

namespace sky {

namespace {

struct Loaded {
    MedaitionSetting::Values values;
    std::optional<std::string> problem;
};

// The static local is initialised on the first call, even if several threads arrive together. The
// references the accessors return point into it, and a later change to the file is not noticed.
const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded l;
        const std::filesystem::path file = assetPath("config/ads_mediation.json");
        nlohmann::json j;
        l.problem = readConfigFile(file, j);
        // Parsed only after a clean read, so a read failure keeps its own message and leaves the
        // values empty.
        if (!l.problem) l.values = MedaitionSetting::parse(j, displayPath(file), l.problem);
        if (l.problem) logError("Ad identifiers are missing: " + *l.problem);
        return l;
    }();
    return once;
}

}  // namespace

// A bad field is skipped and the rest are still filled: with 12 for admobApId, only that value
// stays empty. Just the first bad field is reported, so pass `problem` in empty.
MedaitionSetting::Values MedaitionSetting::parse(const nlohmann::json& j, const std::string& source,
                                                 std::optional<std::string>& problem) {
    Values v;
    if (!j.is_object()) {
        problem = source + ": /: expected an object";
        return v;
    }
    // Each name serves as both the JSON key and the path in the message; the pointers lead into
    // `v`.
    const std::pair<const char*, std::string*> fields[] = {{"admobApId", &v.admobApId},
                                                           {"admobBannerAdId", &v.admobBannerAdId},
                                                           {"admobIntertetitalAdId", &v.admobIntertetitalAdId},
                                                           {"admobRewardedAdId", &v.admobRewardedAdId},
                                                           {"admobNativeAdId", &v.admobNativeAdId},
                                                           {"testAdDeviceId", &v.testAdDeviceId}};
    for (const auto& [name, out] : fields) {
        auto it = j.find(name);
        if (it == j.end()) {
            if (!problem) problem = source + ": /" + name + ": missing";
        } else if (!it->is_string()) {
            if (!problem) problem = source + ": /" + name + ": expected a text, got " + ReadContext::show(*it);
        } else {
            *out = it->get<std::string>();
        }
    }
    return v;
}

const std::string& MedaitionSetting::admobApId() {
    return loaded().values.admobApId;
}
const std::string& MedaitionSetting::admobBannerAdId() {
    return loaded().values.admobBannerAdId;
}
const std::string& MedaitionSetting::admobIntertetitalAdId() {
    return loaded().values.admobIntertetitalAdId;
}
const std::string& MedaitionSetting::admobRewardedAdId() {
    return loaded().values.admobRewardedAdId;
}
const std::string& MedaitionSetting::admobNativeAdId() {
    return loaded().values.admobNativeAdId;
}
const std::string& MedaitionSetting::testAdDeviceId() {
    return loaded().values.testAdDeviceId;
}
const std::optional<std::string>& MedaitionSetting::problem() {
    return loaded().problem;
}

}  // namespace sky
